// The help content: sections, academy chapters, keyboard commands and topics.

#include "core/help_content/help_catalog_content.h"

#include "core/database/search_query.h"

namespace korvel {

namespace {

using std::chrono::seconds;

// The four block builders fill HelpBlock by position: type, body, label. A plain text block has no
// label, so it passes nullopt rather than an empty string. Bodies keep the Command sign as
// written: searchText() converts "⌘K" to "Ctrl+K" itself, so a body with "Ctrl" typed by hand
// would only make the catalog uneven.
HelpBlock text(const QString& body) { return {HelpBlockType::text, body, std::nullopt}; }
// Differs from text() in the type alone. searchText() reads bodies whatever their type, so whether
// a tip can be found depends on the list that holds it: a tip in quickBlocks is searched, the one
// in the underTheHoodBlocks of suggestions-learning is not.
HelpBlock tip(const QString& body) { return {HelpBlockType::tip, body, std::nullopt}; }
// The type does not move a block: it stays where its list puts it. In clipboard-history the
// warning comes second, after the text on monitoring that it qualifies, so keep such pairs in
// order when adding blocks.
HelpBlock warning(const QString& body) { return {HelpBlockType::warning, body, std::nullopt}; }
// Takes the label first, although HelpBlock stores the body before the label, so the two arguments
// change places here. Both are QStrings, so a call with them swapped still compiles. Labels are
// not part of searchText(): in orientation-navigation the words "Fast path" are not searched,
// while the body "Use ⌘K when you want to jump" is.
HelpBlock shortcut(const QString& label, const QString& body) { return {HelpBlockType::shortcut, body, label}; }

// The order of the sections decides the result of a blank search, which walks them from the top
// and keeps a shared topic at its first listing. The topic lists hold 39 ids for 30 topics, so
// nine repeats are skipped. For example, import-bulk-categorization is named by academy, importing
// and organizing, and comes out fourth, from its place in academy. Moving a section therefore also
// moves the topics it shares with later ones.
QList<HelpSection> sections() {
  // Fields are given by position: id, title, summary, icon, topic ids, tour ids, featured. The two
  // id lists stand side by side and have the same type, so swapping them compiles and turns the
  // tour into the article list. Each tour here is a selection from its section's topics in the
  // same order: importing lists six and tours five, without import-overview. tourForSection() does
  // not test this; it resolves whatever ids the tour list names. A tour topic may lack an anchor,
  // as organizing-folders does.
  return {
      {"academy", "Guided Academy", "A chapter-based path through the Korvel mental model and core workflows.", "map",
       {"orientation-mental-model", "orientation-navigation", "import-drop-zone", "import-bulk-categorization",
        "retrieval-history", "suggestions-trust", "settings-onboarding", "power-workflows"},
       {"orientation-navigation", "import-drop-zone", "retrieval-history", "suggestions-trust", "settings-onboarding"},
       true},
      {"importing", "Importing Files",
       "Single-file, multi-file, folder targeting, persisted choices, and ingestion feedback.", "download",
       {"import-overview", "import-drop-zone", "import-file-list", "import-bulk-categorization",
        "import-selection-persistence", "import-confirmation"},
       {"import-drop-zone", "import-file-list", "import-bulk-categorization", "import-selection-persistence",
        "import-confirmation"},
       true},
      {"organizing", "Organizing Imported Content", "Folders, bulk categorization, and collection-aware imports.",
       "folder", {"organizing-folders", "import-bulk-categorization"}, {"organizing-folders"}, false},
      {"clipboard", "Using Clipboard Capture", "How history, selected items, and capture behavior work together.",
       "clipboard", {"clipboard-history", "retrieval-history"}, {"clipboard-history", "retrieval-history"}, false},
      {"retrieval", "Searching and Rediscovering", "History, Discovery, Folder Library, and the command palette.",
       "search", {"retrieval-overview", "retrieval-history", "retrieval-discovery", "retrieval-folder-library"},
       {"retrieval-history", "retrieval-discovery", "retrieval-folder-library"}, true},
      {"suggestions", "Understanding Suggestions", "Why nudges appear, how to trust them, and when to override them.",
       "lightbulb", {"suggestions-trust", "suggestions-actions", "suggestions-learning"},
       {"suggestions-trust", "suggestions-actions"}, true},
      {"performance", "Performance and Memory", "What happens during ingestion and how to keep large batches smooth.",
       "speedometer", {"performance-memory", "performance-ingestion-pipeline", "performance-engine"},
       {"performance-memory"}, true},
      {"shortcuts", "Keyboard Shortcuts", "Searchable shortcut reference and power-user paths.", "shortcuts",
       {"shortcuts-reference", "shortcuts-power-user"}, {"shortcuts-reference"}, false},
      {"settings", "Settings and Customization", "Restart onboarding, tune defaults, and adjust system behavior.",
       "settings", {"settings-onboarding", "settings-import-defaults", "settings-halvex-dna"},
       {"settings-onboarding", "settings-import-defaults"}, false},
      {"synthesis", "Brief Studio", "Compose, review, and export synthesis documents from captured material.",
       "document", {"synthesis-overview"}, {"synthesis-overview"}, false},
      {"troubleshooting", "Troubleshooting Import Issues",
       "Recover from slow imports, noisy suggestions, permissions, and heavy batches.", "wrench",
       {"troubleshooting-imports", "performance-memory", "suggestions-trust"}, {"troubleshooting-imports"}, false},
      {"whats-new", "What Changed Recently",
       "Multi-file import, bulk categorization, selection persistence, and help upgrades.", "sparkles",
       {"whats-new-multi-file-import", "whats-new-help-system"}, {"whats-new-multi-file-import"}, false},
  };
}

// Chapter order, then id order within a chapter, is the order of academyTopics(). The chapters
// name 2, 6, 4, 3, 4 and 3 topics, 22 in all, with no id twice, which matters because
// academyTopics() does not drop repeats. All 22 are in academy or both mode, so all of them come
// back. Adding settings-import-defaults to a chapter would change nothing there until its mode is
// changed, since section mode is filtered out.
QList<HelpChapter> chapters() {
  // Chapter ids and section ids are separate sets, even where they are spelled alike. "retrieval"
  // and "suggestions" exist in both, but the chapter "import" has no section of that name, so
  // passing it to section() throws; the section is "importing". A chapter may also cross sections:
  // settings-performance takes topics whose home sections are settings, shortcuts and performance.
  return {
      {"orientation", "Orientation", "What Korvel stores and how to think about importing, triaging, and retrieving.",
       {"orientation-mental-model", "orientation-navigation"}},
      {"import", "Import Workflow", "Single-file and multi-file import, with multi-file categorization as the hero flow.",
       {"import-overview", "import-drop-zone", "import-file-list", "import-bulk-categorization",
        "import-selection-persistence", "import-confirmation"}},
      {"retrieval", "Retrieval Workflow", "History, discovery, clipboard history, and folders as the retrieval layer.",
       {"retrieval-overview", "retrieval-history", "retrieval-discovery", "retrieval-folder-library"}},
      {"suggestions", "Suggestions and Nudges", "Why suggestions appear and how to use them without giving up control.",
       {"suggestions-trust", "suggestions-actions", "suggestions-learning"}},
      {"settings-performance", "Settings and Performance", "Onboarding, import defaults, shortcuts, memory, and background work.",
       {"settings-onboarding", "shortcuts-reference", "performance-memory", "performance-ingestion-pipeline"}},
      {"advanced", "Advanced Workflows", "Power paths, technical ingestion details, and batch-first habits.",
       {"power-workflows", "performance-engine", "settings-halvex-dna"}},
  };
}

// Topics refer to a command by its title in relatedShortcuts, so a title works as a key: renaming
// "Open Settings" means changing the topics that name it too. search() does not read this list. A
// command can be found only through the words of a topic, as "Palette from Anywhere" is through
// the related shortcuts of shortcuts-reference.
QList<HelpCommand> commands() {
  // Each key is an entry of its own because displayKeyCap() compares the whole string with the
  // Command sign. {"⌘", "K"} gives the caps "Ctrl" and "K"; a single entry "⌘K" would not match
  // and would keep the sign. "Super" and "Shift" pass through unchanged. The last field is a
  // section id and has to match one from sections(): Folder Library points to organizing, although
  // the topic retrieval-folder-library belongs to retrieval.
  return {
      {"Command Palette", {"⌘", "K"}, "Open the fastest launcher for navigation and commands.", "shortcuts"},
      {"Clipboard History", {"⌘", "1"}, "Return to captured and imported items.", "clipboard"},
      {"Search Discovery", {"⌘", "2"}, "Jump to web and context discovery.", "retrieval"},
      {"Folder Library", {"⌘", "3"}, "Open collections and folder organization.", "organizing"},
      {"Brief Studio", {"⌘", "4"}, "Open your briefs and their sections.", "synthesis"},
      {"Review", {"⌘", "R"}, "Open the themes and insights Korvel found in your library.", "suggestions"},
      {"Toggle Sidebar", {"⌘", "S"}, "Show or hide the list/sidebar area.", "shortcuts"},
      {"Open Settings", {"⌘", ","}, "Adjust capture, import, appearance, and system behavior.", "settings"},
      {"Import Content", {"⌘", "I"}, "Open the import flow from the app menu.", "importing"},
      {"Undo", {"⌘", "Z"}, "Undo supported destructive actions such as delete.", "shortcuts"},
      {"Palette from Anywhere", {"Super", "K"},
       "Bring Korvel forward with the command palette while you work in another program (X11 sessions).",
       "shortcuts"},
      {"Instant Capture", {"Super", "Shift", "V"},
       "Bring Korvel forward with instant capture while you work in another program (X11 sessions).", "shortcuts"},
  };
}

// The first eight topics of the catalog: two for orientation, then the import steps from overview
// to confirmation. Their order here affects only searches with a query, which go through the topic
// map. Section and chapter listings follow their own id lists, so reordering a tour or a chapter
// is done there, not here. The split into four functions has no meaning to readers of the catalog,
// because buildKorvelHelpCatalog() puts all groups into one map.
QList<HelpTopic> orientationAndImportTopics() {
  // Designated initializers have to follow the order in which HelpTopic declares its fields;
  // .gotcha before .tryItNow would not compile. Fields left out keep their defaults, so
  // import-overview has no anchor and no target view. Long texts are adjacent literals that the
  // compiler joins as they stand, so each piece needs its own space at the break. Search does not
  // read whyThisMatters, tryItNow or gotcha: "subset" appears in the gotcha of import-drop-zone,
  // and searching for it does not find that topic.
  return {
      {.id = "orientation-mental-model",
       .title = "Korvel Mental Model",
       .mode = HelpMode::both,
       .quickBlocks = {text("Korvel is a private capture and retrieval workspace. It stores copied or imported material, "
                            "enriches it in the background, and helps you find useful context later."),
                       tip("Think of import as adding raw material, triage as deciding what matters, and retrieval as "
                           "rediscovering the right item when you need it.")},
       .readTime = seconds(60),
       .sectionId = "academy",
       .relatedShortcuts = {"Command Palette", "Clipboard History"},
       .articleSections =
           {{"What this section is", {text("This is the high-level map for how Korvel behaves after capture or import.")}},
            {"Why you would use it",
             {text("Understanding the model makes the import, folder, suggestion, and discovery tools feel connected "
                   "instead of separate.")}},
            {"Next step", {text("Open the guided navigation step to see the major areas in the product.")}}}},
      {.id = "orientation-navigation",
       .title = "Main Navigation and Toolbar",
       .mode = HelpMode::academy,
       .anchorId = "global-toolbar",
       .quickBlocks = {text("The toolbar is where you import content, see background processing, open help, and reach "
                            "settings. The left navigation chooses the larger work area."),
                       shortcut("Fast path", "Use ⌘K when you want to jump without hunting through panels.")},
       .readTime = seconds(120),
       .sectionId = "academy",
       .relatedShortcuts = {"Command Palette", "Import Content", "Open Settings"},
       .whyThisMatters = "Most workflows start or recover here: import, settings, help, and the visible processing "
                         "indicator live in this area.",
       .tryItNow = "Open the command palette or hover the import button.",
       .gotcha = "Do not treat History as the only destination. Discovery and Folders are retrieval tools too."},
      {.id = "import-overview",
       .title = "Import Workflow Overview",
       .mode = HelpMode::both,
       .quickBlocks = {text("Importing brings files, folders, links and pasted text into Korvel. Each item becomes a clip "
                            "that is enriched in the background."),
                       tip("Start with a small batch to see how items are tagged before bringing in a whole project.")},
       .readTime = seconds(60),
       .sectionId = "importing",
       .relatedShortcuts = {"Import Content"},
       .articleSections =
           {{"What this section is",
             {text("This section covers every way to bring material into Korvel from outside the clipboard.")}},
            {"What happens next",
             {text("Imported items appear in History right away; text extraction, summaries and tags follow in the "
                   "background.")}},
            {"Shortcut or pro tip",
             {shortcut("Import Content", "Press ⌘I to open the import flow from anywhere in the app.")}}}},
      {.id = "import-drop-zone",
       .title = "Drop or Import Content",
       .mode = HelpMode::both,
       .anchorId = "toolbar-import-button",
       .quickBlocks = {text("Use the import button or drag files into the window. If Korvel is set to ask, dropping "
                            "multiple files opens the review dialog before anything is committed.")},
       .readTime = seconds(60),
       .sectionId = "importing",
       .relatedShortcuts = {"Import Content"},
       .whyThisMatters = "Import is the beginning of most reusable Korvel material, especially for research batches "
                         "and assets.",
       .tryItNow = "Open the import menu, or drag a small group of files into the app.",
       .gotcha = "Dropping a huge folder when you only need a subset can create unnecessary background work."},
      {.id = "import-file-list",
       .title = "Review the File List",
       .mode = HelpMode::both,
       .anchorId = "multi-file-list",
       .quickBlocks = {text("The review dialog lists every dropped file with its name and type, so you can check the "
                            "batch before anything is stored.")},
       .readTime = seconds(60),
       .sectionId = "importing",
       .whyThisMatters = "Checking the list first keeps unwanted files out of your library.",
       .tryItNow = "Drop two or three files and look through the list before importing.",
       .gotcha = "Files you take out of the list are not imported; drop them again if you change your mind."},
      {.id = "import-bulk-categorization",
       .title = "Bulk Categorization",
       .mode = HelpMode::both,
       .anchorId = "multi-file-bulk-actions",
       .quickBlocks = {text("Bulk actions send every file of the batch to the same place at once: the Inbox or one of "
                            "your folders."),
                       tip("Pick the destination for the whole batch first, then adjust the few files that belong "
                           "elsewhere.")},
       .readTime = seconds(60),
       .sectionId = "importing",
       .whyThisMatters = "Sorting a batch in one step saves you from filing each item by hand later.",
       .tryItNow = "Choose one folder for all files from the bulk action bar.",
       .gotcha = "A bulk choice replaces the destinations you picked for single files before it.",
       .powerUserBlocks = {shortcut("Power path", "Use folders for stable projects, Inbox for unsorted intake, then "
                                                  "triage later.")}},
      {.id = "import-selection-persistence",
       .title = "Remember Import Behavior",
       .mode = HelpMode::both,
       .anchorId = "multi-file-remember-choice",
       .quickBlocks = {text("Tick the remember option to make your choice the default for later drops, so the review "
                            "dialog no longer asks."),
                       warning("A remembered choice applies to every later drop until you change it in Settings.")},
       .readTime = seconds(60),
       .sectionId = "importing",
       .relatedSettings = {"External drop behavior"},
       .whyThisMatters = "Remembering the choice turns a repeated decision into a single one.",
       .tryItNow = "Import a batch with the remember option ticked, then drop another file.",
       .gotcha = "If drops stop asking where to go, the remembered choice is the reason; change it in Settings."},
      {.id = "import-confirmation",
       .title = "Confirm and Watch Processing",
       .mode = HelpMode::both,
       .anchorId = "multi-file-import-action",
       .quickBlocks = {text("Importing all files commits the batch. A progress dialog follows each file while it is "
                            "stored and processed.")},
       .readTime = seconds(60),
       .sectionId = "importing",
       .whyThisMatters = "Confirming once starts the whole batch and shows you what succeeded.",
       .tryItNow = "Start the import and watch the progress dialog.",
       .gotcha = "Closing the progress dialog does not stop the import; the work goes on in the background."},
  };
}

// Nine topics that come after the orientation and import group in the map. The group is wider than
// one section: organizing-folders and clipboard-history have home sections of their own. Setting
// sectionId does not list a topic in that section, because topicsForSection() reads the section's
// topicIds. A new topic therefore needs both; with sectionId alone it would turn up in searches
// with a query, but not in the section or in a blank search.
QList<HelpTopic> retrievalAndSuggestionTopics() {
  // The second text block of retrieval-history takes its wording from the search code's constant,
  // so the help follows when that constant changes, and its words become searchable with the
  // topic. Bodies under powerUserBlocks and underTheHoodBlocks are left out of searchText().
  // "feedback" stands only in the under-the-hood tip of suggestions-learning, so searching for
  // that word does not find the topic; a word that readers should be able to search for belongs in
  // quickBlocks or articleSections.
  return {
      {.id = "retrieval-overview",
       .title = "Retrieval Overview",
       .mode = HelpMode::both,
       .quickBlocks = {text("Retrieval is how you find material again: History lists everything by time, Discovery "
                            "works from the keywords of your clips, and folders keep projects together."),
                       tip("When you know roughly what you need, the command palette is often the fastest way to "
                           "jump straight to it.")},
       .readTime = seconds(60),
       .sectionId = "retrieval",
       .relatedShortcuts = {"Clipboard History", "Search Discovery", "Folder Library"}},
      {.id = "retrieval-history",
       .title = "History Item List",
       .mode = HelpMode::both,
       .anchorId = "history-list",
       .quickBlocks = {text("The history list shows captured and imported items, newest first. Select an item to see "
                            "its details, summary and tags."),
                       text(QString::fromUtf8(search::kSearchSyntaxHelp))},
       .readTime = seconds(60),
       .sectionId = "retrieval",
       .relatedShortcuts = {"Clipboard History", "Toggle Sidebar"},
       .whyThisMatters = "History is the complete record of what you captured, so it is the safest place to look first.",
       .tryItNow = "Select an item in the list, then search for a word from it.",
       .gotcha = "Deleted items are archived and no longer appear in the list.",
       .targetView = ViewType::clipboard},
      {.id = "retrieval-discovery",
       .title = "Discovery and Search",
       .mode = HelpMode::both,
       .anchorId = "discovery-workbench",
       .quickBlocks = {text("Discovery builds queries from the keywords of your own clips and finds related sites that "
                            "your library already references.")},
       .readTime = seconds(60),
       .sectionId = "retrieval",
       .relatedShortcuts = {"Search Discovery"},
       .whyThisMatters = "Discovery surfaces connections you did not search for directly.",
       .tryItNow = "Open Discovery and run a search from the suggested keywords.",
       .gotcha = "Results come from links in your own clips; nothing is looked up on the web.",
       .targetView = ViewType::discovery},
      {.id = "retrieval-folder-library",
       .title = "Folder Library",
       .mode = HelpMode::both,
       .anchorId = "folder-library-view",
       .quickBlocks = {text("The folder library keeps saved searches and clips grouped by project, so related material "
                            "stays in one place.")},
       .readTime = seconds(60),
       .sectionId = "retrieval",
       .relatedShortcuts = {"Folder Library"},
       .whyThisMatters = "Folders give long-running work a stable home.",
       .tryItNow = "Open a folder and look through its saved searches and clips.",
       .targetView = ViewType::folders},
      {.id = "organizing-folders",
       .title = "Folders and Collections",
       .mode = HelpMode::section,
       .quickBlocks = {text("Folders group clips and saved searches by project. Create one from the navigation rail "
                            "and drag clips onto it."),
                       tip("Keep folder names short so they read well in the rail and in the import dialog.")},
       .readTime = seconds(60),
       .sectionId = "organizing",
       .relatedShortcuts = {"Folder Library"},
       .targetView = ViewType::folders},
      {.id = "clipboard-history",
       .title = "Clipboard Capture",
       .mode = HelpMode::both,
       .anchorId = "history-search-panel",
       .quickBlocks = {text("While clipboard monitoring is on, Korvel captures what you copy and adds it to History. "
                            "Use the search area to filter it."),
                       warning("Turning monitoring off stops new captures until you switch it back on from the toolbar "
                               "or Settings.")},
       .readTime = seconds(60),
       .sectionId = "clipboard",
       .relatedShortcuts = {"Clipboard History"},
       .targetView = ViewType::clipboard},
      {.id = "suggestions-trust",
       .title = "Why Suggestions Appear",
       .mode = HelpMode::both,
       .anchorId = "suggestions-view",
       .quickBlocks = {text("Suggestions appear when Korvel finds clusters, repeats or gaps in your recent material. "
                            "Each one names the clips it is based on."),
                       tip("Treat a suggestion as a prompt to look closer, not as a decision already made.")},
       .readTime = seconds(120),
       .sectionId = "suggestions",
       .whyThisMatters = "Knowing why a suggestion appears helps you decide quickly whether it is useful.",
       .tryItNow = "Open the review screen and read the reason given with a suggestion.",
       .gotcha = "A suggestion only sees what you captured; missing material leads to weaker suggestions.",
       .targetView = ViewType::triage},
      {.id = "suggestions-actions",
       .title = "Accept, Ignore, or Override",
       .mode = HelpMode::both,
       .quickBlocks = {text("Act on a suggestion to follow it, dismiss it to hide it, or open its clips to decide for "
                            "yourself.")},
       .readTime = seconds(60),
       .sectionId = "suggestions",
       .powerUserBlocks = {tip("Dismissing the same kind of suggestion again and again teaches Korvel to show it less "
                               "often.")}},
      {.id = "suggestions-learning",
       .title = "What the System Learns",
       .mode = HelpMode::both,
       .quickBlocks = {text("Korvel learns from what you act on and dismiss. The learning stays on this computer and "
                            "can be reset in Settings.")},
       .readTime = seconds(60),
       .sectionId = "suggestions",
       .underTheHoodBlocks = {tip("Feedback adjusts the weight of each kind of suggestion, and the watchwords and noise "
                                  "terms of your research profile shape which keywords count.")}},
  };
}

// Nine topics on settings, briefs, shortcuts and performance. The shortcut blocks of
// shortcuts-reference repeat in prose the keys that commands() holds as data, such as "⌘4" for
// Brief Studio and "Super+Shift+V" for Instant Capture. Nothing links the two, so a changed key
// has to be edited in both places. The topic's eight related shortcuts cover the same commands by
// title.
QList<HelpTopic> settingsAndPerformanceTopics() {
  // Related settings are plain strings that are searched along with the topic. A search for
  // "watchwords" finds settings-halvex-dna through them, but not suggestions-learning, where the
  // word stands only under the hood. In shortcuts-reference, "⌘, opens settings." becomes "Ctrl+,
  // opens settings.", since the comma counts as the character after the sign. The article sections
  // of performance-memory are searched with both their titles and their bodies, so "back-to-back"
  // finds it through its warning.
  return {
      {.id = "settings-onboarding",
       .title = "Restart Welcome and Tune Behavior",
       .mode = HelpMode::both,
       .anchorId = "toolbar-settings-button",
       .quickBlocks = {text("Settings is where you restart the welcome intro, change the theme, and tune capture and "
                            "import behavior.")},
       .readTime = seconds(60),
       .sectionId = "settings",
       .relatedShortcuts = {"Open Settings"},
       .whyThisMatters = "Running the welcome intro again lets you reshape your first notebook and permissions.",
       .tryItNow = "Open Settings from the toolbar and look through its sections.",
       .gotcha = "Restarting the welcome intro deletes no clips.",
       .targetView = ViewType::settings},
      {.id = "settings-import-defaults",
       .title = "Import Defaults",
       .mode = HelpMode::section,
       .quickBlocks = {text("The external drop behavior decides whether dropped files ask for a destination, go "
                            "straight to the Inbox, or go to the selected folder."),
                       tip("Keep asking while your projects are still taking shape; switch once your routine is "
                           "settled.")},
       .readTime = seconds(60),
       .sectionId = "settings",
       .relatedSettings = {"External drop behavior"}},
      {.id = "settings-halvex-dna",
       .title = "Research Profile and Halvex DNA",
       .mode = HelpMode::both,
       .quickBlocks = {text("Your research profile names the domain you work in and the terms to amplify or play down "
                            "when Korvel maps keywords.")},
       .readTime = seconds(60),
       .sectionId = "settings",
       .relatedSettings = {"Research profile domain", "Watchwords", "Noise terms"},
       .underTheHoodBlocks = {text("The profile feeds Halvex DNA, the keyword map built from your clips, and learns a "
                                   "compression bias from how you use it.")}},
      {.id = "synthesis-overview",
       .title = "Brief Studio",
       .mode = HelpMode::section,
       .anchorId = "brief-studio-composer",
       .quickBlocks = {text("Brief Studio turns selected clips into structured briefs with sections you can edit, "
                            "reorder and export as HTML or PDF."),
                       tip("Start from a template, then drag clips from the library pane into its sections.")},
       .readTime = seconds(60),
       .sectionId = "synthesis",
       .relatedShortcuts = {"Search Discovery", "Clipboard History"},
       .whyThisMatters = "A brief gathers scattered material into one document you can share.",
       .tryItNow = "Create a brief and drag a clip into its first section.",
       .targetView = ViewType::briefStudio},
      {.id = "shortcuts-reference",
       .title = "Keyboard Shortcuts",
       .mode = HelpMode::both,
       .quickBlocks = {text("Shortcuts are the fastest way to move between capture, retrieval, folders, settings, and "
                            "command search."),
                       shortcut("Command Palette", "⌘K opens the global launcher."),
                       shortcut("History", "⌘1 returns to captured and imported items."),
                       shortcut("Discovery", "⌘2 opens search and rediscovery."),
                       shortcut("Folders", "⌘3 opens the folder library."),
                       shortcut("Brief Studio", "⌘4 opens your briefs."),
                       shortcut("Settings", "⌘, opens settings."),
                       shortcut("From any program", "Super+K opens the command palette and Super+Shift+V instant "
                                                    "capture while another program has the focus (X11 sessions).")},
       .readTime = seconds(60),
       .sectionId = "shortcuts",
       .relatedShortcuts = {"Command Palette", "Clipboard History", "Search Discovery", "Folder Library",
                            "Brief Studio", "Open Settings", "Palette from Anywhere", "Instant Capture"}},
      {.id = "shortcuts-power-user",
       .title = "Power User Shortcut Habits",
       .mode = HelpMode::section,
       .quickBlocks = {text("Keep one hand on the keyboard: the command palette reaches every view, and the number "
                            "shortcuts open your first folders."),
                       tip("Learn two shortcuts a week; they stick better than a whole list at once.")},
       .readTime = seconds(60),
       .sectionId = "shortcuts"},
      {.id = "performance-memory",
       .title = "Performance and Memory",
       .mode = HelpMode::both,
       .quickBlocks = {text("Large imports are processed in the background, one task after another, so the interface "
                            "stays responsive."),
                       tip("Split very large imports into a few batches to see results sooner.")},
       .readTime = seconds(120),
       .sectionId = "performance",
       .articleSections =
           {{"What this section is",
             {text("This section explains how Korvel keeps memory use and background work in check.")}},
            {"What happens next",
             {text("Items are stored first; extraction, summaries and tags then run in the queue as capacity allows.")}},
            {"Common mistake / gotcha",
             {warning("Starting several large batches back-to-back can make the queue feel slow even if the UI is "
                      "still responsive.")}}}},
      {.id = "performance-ingestion-pipeline",
       .title = "Ingestion Pipeline and Workload Queue",
       .mode = HelpMode::both,
       .quickBlocks = {text("Every new item passes through a pipeline of stages: type detection, duplicate checks, "
                            "storage, then enrichment."),
                       tip("An item shows up in History as soon as it is stored; enrichment fills in the rest later.")},
       .readTime = seconds(120),
       .sectionId = "performance",
       .underTheHoodBlocks = {text("Queue-based processing keeps expensive work coordinated and gives later "
                                   "engine-assisted stages a clean boundary away from the interface path.")}},
      {.id = "performance-engine",
       .title = "Engine-Backed Processing",
       .mode = HelpMode::both,
       .quickBlocks = {text("Engine-backed processing brings faster parsing, more predictable throughput for large "
                            "batches, and less stutter in the interface, because expensive work leaves its main "
                            "path.")},
       .readTime = seconds(60),
       .sectionId = "performance",
       .underTheHoodBlocks = {text("It runs in layers: an interface-side coordinator, queue-backed ingestion, native "
                                   "parsing helpers, and suggestion generation after enrichment.")}},
  };
}

// The last four topics of the map. power-workflows belongs to the academy section and opens the
// advanced chapter, yet it is stored last. academyTopics() therefore returns it before
// performance-engine, while a search for "batches", which matches both, returns performance-engine
// first. Move a topic between groups only if that search order should change; its listings in
// sections and chapters stay the same.
QList<HelpTopic> troubleshootingAndNewsTopics() {
  // Section mode keeps the first three topics out of academyTopics() and has no other effect on
  // the catalog's methods: topicsForSection() and search() ignore the mode, so "spotlight" still
  // finds whats-new-help-system. The troubleshooting section fills up with topics from elsewhere,
  // performance-memory and suggestions-trust, which keep their own home sections; edit their text
  // in the other groups and every listing shows the change.
  return {
      {.id = "troubleshooting-imports",
       .title = "Troubleshooting Import Issues",
       .mode = HelpMode::section,
       .quickBlocks = {text("If an import seems stuck, check the processing indicator in the toolbar and the folder "
                            "permissions in Settings."),
                       warning("Files in folders without granted access cannot be read; grant access again when a "
                               "folder has moved.")},
       .readTime = seconds(120),
       .sectionId = "troubleshooting"},
      {.id = "whats-new-multi-file-import",
       .title = "New Multi-File Import Controls",
       .mode = HelpMode::section,
       .quickBlocks = {text("Dropping several files now opens a review dialog with the file list, bulk destinations and "
                            "a choice you can remember.")},
       .readTime = seconds(60),
       .sectionId = "whats-new"},
      {.id = "whats-new-help-system",
       .title = "Help Center and Guided Academy",
       .mode = HelpMode::section,
       .quickBlocks = {text("The Help Center now opens with articles, tours, and shortcuts in one place. Use Start "
                            "Academy for a guided path, or open a section when you only need help with the screen you "
                            "are on."),
                       tip("When a tour is running, the spotlight follows the real interface. If a step changes "
                           "screens, wait a moment for the highlight to land.")},
       .readTime = seconds(60),
       .sectionId = "whats-new"},
      {.id = "power-workflows",
       .title = "Advanced and Power Workflows",
       .mode = HelpMode::academy,
       .quickBlocks = {text("Seasoned users import in batches, send unsorted material to the Inbox, and file it into "
                            "folders during a weekly review."),
                       tip("Combine the command palette with the folder shortcuts to move between projects without "
                           "the mouse.")},
       .readTime = seconds(60),
       .sectionId = "academy",
       .relatedShortcuts = {"Command Palette", "Import Content", "Folder Library"}},
  };
}

}  // namespace

// Puts the parts together into one catalog; korvelHelpCatalog() calls it to initialize its static
// and hands out that one result. Ids are not matched against each other here. A section or chapter
// that names an unknown topic builds without complaint, and topic() throws std::invalid_argument
// when that list is first resolved. After adding or renaming an id, run through the section
// listings, the tours and the academy list to find such a mismatch.
HelpCatalog buildKorvelHelpCatalog() {
  // Starts empty, and the four public members are filled one by one. Their order is free, since
  // none of the builder functions reads the catalog or calls another one; links between the parts
  // are plain id strings that are resolved on lookup.
  HelpCatalog catalog;
  // section() scans this list from the start and returns the first match, so a second section with
  // the same id would never be reached by id, though a blank search would still walk its topics.
  catalog.sections = sections();
  // Chapters have no lookup by id in the catalog; academyTopics() just walks them. Their ids may
  // therefore equal section ids without a clash.
  catalog.chapters = chapters();
  // Stored as a list in the order written, without an index by title. The loop below builds all
  // four topic groups before it stores the first topic, then copies each topic under its own id.
  // Taking the key from t.id keeps key and topic in step. Ids have to be unique across all the
  // groups, not just within one, because topic() can return only one topic per id.
  catalog.commands = commands();
  // Topic groups in catalog order.
  for (const QList<HelpTopic>& group : {orientationAndImportTopics(), retrievalAndSuggestionTopics(),
                                        settingsAndPerformanceTopics(), troubleshootingAndNewsTopics()})
    for (const HelpTopic& t : group) catalog.topics.set(t.id, t);
  // Handing the catalog out by value is fine at this point because nothing points into it yet. The
  // pointers that search() and the listing methods return are taken later, from the static in
  // korvelHelpCatalog(), which stays in place. Code that keeps pointers to topics should take them
  // from there, not from a local catalog built here.
  return catalog;
}

}  // namespace korvel

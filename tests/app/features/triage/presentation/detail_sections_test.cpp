// The clip detail sections: header (badges, actions, folders), link card,
// quick summary, analytical details with the reprocess control, related
// clips and source material.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QTest>

#include "core/services/platform_util.h"
#include "core/state/app_state.h"
#include "core/state/clips_state.h"
#include "core/state/folder_state.h"
#include "core/theme/korvel_snack_bar.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/create_folder_dialog.h"
#include "core/widgets/elided_label.h"
#include "detail_fixture.h"
#include "features/triage/presentation/providers/clip_providers.h"
#include "features/triage/presentation/providers/reprocess_controller.h"
#include "features/triage/presentation/widgets/accordion_section.h"
#include "features/triage/presentation/widgets/analytical_details_section.h"
#include "features/triage/presentation/widgets/clip_header_section.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/quick_summary_section.h"
#include "features/triage/presentation/widgets/triage_widgets.h"
#include "features/triage/presentation/widgets/url_preview_section.h"
#include "support/local_http_server.h"

namespace korvel::test {
namespace {

// Records what would open in the browser.
class OpenedUrls {
 public:
  // The constructor swaps in an opener that only records the address, and keeps the one
  // setUrlOpener hands back. Returning true tells the caller that the page opened, so no failure
  // path runs in the code under test.
  OpenedUrls() {
    previous_ = PlatformUtil::setUrlOpener([this](const QUrl& url) {
      urls << url;
      return true;
    });
  }
  // The installed opener holds a pointer to this object, so it has to be taken out again before
  // the object is gone. Otherwise the next opened address would be written into a dead list,
  // possibly in a later test.
  ~OpenedUrls() { PlatformUtil::setUrlOpener(previous_); }
  // Addresses in the order they were asked for, unchanged.
  QList<QUrl> urls;

 private:
  PlatformUtil::UrlOpener previous_;
};

using DetailSectionsTest = DetailFixture;

TEST_F(DetailSectionsTest, BadgesShowCapitalsAndButtonsFollowTheKind) {
  // The badge upper-cases its own text, so callers may pass the words in any case. This one is
  // made and deleted by hand because it has no part in the header checked next.
  auto* badge = new HeaderBadge("web article", false, &window);
  EXPECT_EQ(badge->text(), "WEB ARTICLE");
  delete badge;

  // A payload of nothing but white space has no words for a title. The header then falls back to
  // "Clipboard Note" and marks it muted, while the payload itself stays as it was stored.
  const ClipEvent note = text("t1", "  \n  ");
  auto* header = put(new ClipHeaderSection(*container, note, &window));
  EXPECT_EQ(header->badgeTexts(), (QStringList{"UNTAGGED", "TEXT", "TEXT SNIPPET"}));
  EXPECT_EQ(header->title(), "Clipboard Note");
  EXPECT_TRUE(header->findChild<QWidget*>("clipTitle")->property("muted").toBool());
  EXPECT_TRUE(header->findChildren<PrimaryActionButton*>().isEmpty()) << "text cannot be opened";
  ASSERT_EQ(buttons(header, "COPY SOURCE").size(), 1);

  // The copy takes the raw payload and not the title or a trimmed text, so the spaces and the line
  // break must come back exactly. The clipboard is read straight after the click, so the copy has
  // to happen within it.
  buttons(header, "COPY SOURCE")[0]->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "  \n  ");
  ASSERT_TRUE(currentSnackBar(&window));
  EXPECT_EQ(currentSnackBar(&window)->message(), "Source copied to clipboard");

  // Each case pairs a clip's type and payload with the label and icon its open button must have.
  // The PDF test reads the path's ending without regard to case or query: "paper.PDF?x=1" counts
  // as a PDF, while "report.docx" gets the general label and the "url" icon.
  struct Case {
    const char* type;
    const char* payload;
    const char* label;
    const char* icon;
  };
  for (const Case& c : {Case{"url", "https://example.org/paper.PDF?x=1", "OPEN PDF", "file"},
                        Case{"url", "https://example.org/page", "OPEN IN NATIVE APP", "url"},
                        Case{"filePath", "/home/me/report.pdf", "OPEN PDF", "file"},
                        Case{"filePath", "/home/me/report.docx", "OPEN IN NATIVE APP", "url"},
                        Case{"imagePath", "/home/me/a.png", "OPEN IN NATIVE APP", "url"}}) {
    // The payload also serves as the clip's id and as its hash, which keeps the rows of this loop
    // distinct without a counter.
    ClipEventsCompanion row = ClipEventsCompanion::insert(c.payload, "created", c.type, c.payload, c.payload);
    // A tag of its own takes the first badge, where a clip without one shows "UNTAGGED". The badge
    // keeps the "#" and upper-cases the rest.
    row.tag = QStringLiteral("#research");
    auto* shownHeader = put(new ClipHeaderSection(*container, store(row), &window));
    const auto open = shownHeader->findChildren<PrimaryActionButton*>();
    ASSERT_EQ(open.size(), 1) << c.payload;
    EXPECT_EQ(open[0]->text(), c.label);
    EXPECT_EQ(open[0]->iconKey(), c.icon);
    EXPECT_EQ(shownHeader->badgeTexts().first(), "#RESEARCH");
  }
  // The recorder is needed from here on, because the click below is the only one in this test that
  // opens something.
  OpenedUrls opened;
  // The clip points at a real, empty file in the test's own directory, so the click has an
  // existing path to open.
  const QString path = env.root() + "/notes.txt";
  QFile notes(path);
  ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
  notes.close();
  auto* file = put(new ClipHeaderSection(
      *container, store(ClipEventsCompanion::insert("f", "created", "filePath", path, "hf")), &window));
  EXPECT_EQ(file->badgeTexts(), (QStringList{"UNTAGGED", "FILE", "TEXT DOCUMENT"}));
  file->findChild<PrimaryActionButton*>()->click();
  ASSERT_EQ(opened.urls.size(), 1);
  // The path must arrive as a file URL. Converting it back with toLocalFile gives the stored path
  // again, which a plain string turned into a URL without a scheme would not.
  EXPECT_EQ(opened.urls[0].toLocalFile(), path);
  // A file of no known kind says "FILE" once.
  auto* unknown = put(new ClipHeaderSection(
      *container, store(ClipEventsCompanion::insert("u", "created", "filePath", "/home/me/blob.q9z", "hu")), &window));
  // When the ending tells nothing about the content, the third badge is left out, where notes.txt
  // above had "TEXT DOCUMENT".
  EXPECT_EQ(unknown->badgeTexts(), (QStringList{"UNTAGGED", "FILE"}));
}

// A copied text whose code reads as a language is named for it, in the
// header and among the analytical details.
TEST_F(DetailSectionsTest, CopiedCodeIsNamedForItsLanguage) {
  // The opening tag, the variables and the method call make this text readable as PHP. The badge
  // says only "CODE SNIPPET", so the test does not depend on which language was found.
  const ClipEvent php = text("t2", "<?php\n$total = $cart->sum('price');\necho number_format($total, 2);\n");
  auto* phpHeader = put(new ClipHeaderSection(*container, php, &window));
  // The badges are polled because they may change after the header is built. Until the text is
  // known to be code they need not hold the final value, and a single check right after put()
  // could fail.
  EXPECT_TRUE(waitUntil([&] { return phpHeader->badgeTexts() == QStringList{"UNTAGGED", "TEXT", "CODE SNIPPET"}; }))
      << phpHeader->badgeTexts().join(' ').toStdString();
  auto* details = put(new AnalyticalDetailsSection(*container, php, &window));
  // Sections start collapsed, so this one is opened before its rows are read.
  details->accordion()->setExpanded(true);
  EXPECT_TRUE(waitUntil([&] {
    // The rows are looked up afresh on every poll. Pointers kept from an earlier pass could be
    // stale if the section rebuilt its rows when the subtype became known.
    for (const DetailInfoRow* row : details->findChildren<DetailInfoRow*>())
      if (row->label() == "Subtype" && row->value() == "code snippet") return true;
    return false;
  }));
}

// One clip goes through the whole life of its folder links: none, three, two, three again, and at
// last one link whose folder is gone. The button's text, the chips and the dialog's ticks must
// follow each step without the header being built again.
TEST_F(DetailSectionsTest, FoldersAreCountedTickedAndChippedLive) {
  const ClipEvent clip = text("c1", "Folder me");
  auto& folders = collectionsProvider(*container);
  // The folder list loads asynchronously. Waiting for data first means that the empty dialog below
  // shows a known empty list and not one still loading.
  ASSERT_TRUE(waitUntil([&] { return folders.state().hasData(); }));
  auto* header = put(new ClipHeaderSection(*container, clip, &window));
  auto* selector = header->findChild<FolderSelector*>();
  // The button appears only after a while, so the test waits for it before reading its text or
  // opening the dialog.
  ASSERT_TRUE(waitUntil([&] { return selector->button()->isVisible(); }));
  EXPECT_EQ(selector->button()->text(), "ADD TO FOLDER");
  EXPECT_EQ(selector->button()->iconKey(), "folders");
  // The call returns while the dialog is still open, which lets the test inspect it and press its
  // buttons.
  FolderSelectionDialog* empty = selector->openDialog();
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->findChild<QLabel*>("noFolders")->text(), "No folders created yet.");
  EXPECT_TRUE(empty->rows().isEmpty());
  empty->findChild<QPushButton*>("folderDialogDone")->click();

  // The colour is written as ARGB: in 0xFFE91E63 the first byte FF is full opacity, and E9, 1E, 63
  // are the red, green and blue checked on the chip below.
  const qint64 a = folder("Alpha", 0xFFE91E63);
  const qint64 b = folder("Beta & Co");
  const qint64 c = folder("Gamma");
  ASSERT_TRUE(waitUntil([&] { return folders.state().value() && folders.state().value()->size() == 3; }));
  // The links are written straight to the database and not through the dialog, so the header can
  // learn of them only by watching the stored data.
  for (qint64 id : {a, b, c}) await(db().addClipToCollection("c1", id));
  auto* belongs = header->findChild<BelongsToFolders*>();
  // The count on the button and the chips are waited for together, since one may be updated before
  // the other.
  ASSERT_TRUE(waitUntil([&] { return selector->button()->text() == "INDEXED IN 3" && belongs->chips().size() == 3; }));
  EXPECT_EQ(selector->button()->iconKey(), "folders_open");
  EXPECT_TRUE(belongs->isVisible());
  EXPECT_EQ(belongs->chips()[0]->folder().name, "Alpha");
  EXPECT_EQ(belongs->chips()[0]->color(), QColor(0xE9, 0x1E, 0x63));

  // A tick toggles the link; the dialog stays open and everything follows.
  FolderSelectionDialog* dialog = selector->openDialog();
  // The dialog's rows follow the order of the folders by name here, so row 1 is Beta. The clicks
  // below rely on that.
  ASSERT_EQ(dialog->rows().size(), 3);
  EXPECT_TRUE(dialog->isTicked(b));
  // The "&" of a name is shown, not taken for a shortcut mark.
  EXPECT_EQ(dialog->rows()[1]->text(), "Beta && Co");
  // Qt reads a single ampersand in a button's text as the mark of a shortcut letter, and a doubled
  // one as a literal ampersand. The escaped text must therefore yield no mnemonic.
  EXPECT_TRUE(QKeySequence::mnemonic(dialog->rows()[1]->text()).isEmpty());
  dialog->rows()[1]->click();
  // Unticking Beta removes one of three links, so the button goes to 2. The tick and the count
  // both come from stored data and are polled, as the click only starts the change.
  ASSERT_TRUE(waitUntil([&] { return !dialog->isTicked(b) && selector->button()->text() == "INDEXED IN 2"; }));
  EXPECT_TRUE(dialog->isVisible());
  ASSERT_TRUE(waitUntil([&] { return belongs->chips().size() == 2; }));
  // The same row is clicked again to prove that the toggle works both ways within one opening of
  // the dialog.
  dialog->rows()[1]->click();
  ASSERT_TRUE(waitUntil([&] { return dialog->isTicked(b) && belongs->chips().size() == 3; }));
  dialog->accept();

  // A link to a deleted folder counts but has no chip.
  // (Folder deletion unlinks first; here the link is left behind on purpose.)
  await(db().run([](DatabaseConnection& connection) {
    // With foreign keys enforced, SQLite could refuse the delete or remove the link along with the
    // folder, and no orphaned link would be left to look at. The setting belongs to the
    // connection, so it is switched back on right after the delete.
    connection.execute("PRAGMA foreign_keys = OFF");
    return 0;
  }));
  await(db().deleteWhere(db().collections(), "id = ?", {c}));
  await(db().run([](DatabaseConnection& connection) {
    connection.execute("PRAGMA foreign_keys = ON");
    return 0;
  }));
  // Three links remain but only two of their folders do. A chip needs the folder's row for its
  // name and colour, while the button counts the links, so the chips drop to 2 and the text stays
  // at 3.
  ASSERT_TRUE(waitUntil([&] { return belongs->chips().size() == 2; }));
  EXPECT_EQ(selector->button()->text(), "INDEXED IN 3");

  // A chip opens the folders view on its folder.
  belongs->chips()[0]->click();
  // Two providers have to change together: the chosen folder and the visible view. Setting only
  // the first would select the folder without showing it.
  EXPECT_EQ(selectedCollectionIdProvider(*container).state(), a);
  EXPECT_EQ(selectedViewProvider(*container).state(), ViewType::folders);
}

// With no folder yet, the dialog offers "New Folder": the folder made there
// takes the clip, and the dialog, with nothing left to pick, closes.
TEST_F(DetailSectionsTest, WithNoFoldersTheDialogMakesOneThatTakesTheClip) {
  const ClipEvent clip = text("c1", "Folder me");
  auto& folders = collectionsProvider(*container);
  ASSERT_TRUE(waitUntil([&] { return folders.state().hasData(); }));
  auto* header = put(new ClipHeaderSection(*container, clip, &window));
  auto* selector = header->findChild<FolderSelector*>();
  ASSERT_TRUE(waitUntil([&] { return selector->button()->isVisible(); }));
  FolderSelectionDialog* dialog = selector->openDialog();
  ASSERT_TRUE(dialog);
  // The dialog may be deleted once it closes, and a plain pointer would then dangle. QPointer
  // turns null by itself, so the last check can ask safely.
  QPointer<FolderSelectionDialog> alive = dialog;
  auto* create = dialog->findChild<QPushButton*>("newFolderButton");
  ASSERT_TRUE(create);
  EXPECT_EQ(create->text(), "New Folder");
  create->click();
  CreateFolderDialog* naming = nullptr;
  // The naming dialog is looked up within the wait and stored as soon as it exists. The wait ends
  // only when it is visible too, so it is ready for input below.
  ASSERT_TRUE(waitUntil([&] { return (naming = dialog->findChild<CreateFolderDialog*>()) && naming->isVisible(); }));
  // The spaces around the name are deliberate: the folder must be stored as "Trips".
  naming->nameField()->setText("  Trips  ");
  naming->submit();
  // The new folder must also be linked to the clip without a further tick, so the count goes to 1
  // from the single submit.
  ASSERT_TRUE(waitUntil([&] { return selector->button()->text() == "INDEXED IN 1"; }));
  ASSERT_TRUE(folders.state().value() && folders.state().value()->size() == 1);
  EXPECT_EQ(folders.state().value()->front().name, "Trips");
  // Both ways of closing are accepted, deleted or merely hidden. The order of the test matters,
  // because after a deletion the second half must not be evaluated.
  EXPECT_TRUE(waitUntil([&] { return !alive || !alive->isVisible(); }));
}

TEST_F(DetailSectionsTest, TheLinkCardShowsWhatTheMetadataHolds) {
  OpenedUrls opened;
  // The id doubles as the last part of the address and of the hash, so each link in this test is a
  // separate clip.
  const auto link = [&](const QString& id) {
    return store(ClipEventsCompanion::insert(id, "created", "url", "https://example.org/" + id, "h" + id));
  };
  // The section is built first and then the metadata provider is waited for. The extra round of
  // events lets updates queued by the load reach the widgets before the caller looks at them.
  const auto card = [&](const QString& id) {
    auto* section = put(new UrlPreviewSection(*container, id, &window));
    waitUntil([&] { return !urlMetadataProvider(*container, id).state().isLoading(); });
    QCoreApplication::processEvents();
    return section;
  };

  link("none");
  // After the id come the title and the description, both missing here. Those two decide whether
  // there is a card at all; the site name and the address only add to one.
  metadata("none", std::nullopt, std::nullopt, QString("Site"), std::nullopt, std::nullopt, QString("https://x.org"));
  EXPECT_FALSE(card("none")->card()) << "a site name and an address alone make no card";

  link("desc");
  metadata("desc", std::nullopt, QString("Only a description."));
  UrlPreviewSection* described = card("desc");
  ASSERT_TRUE(described->card());
  EXPECT_EQ(described->findChild<QLabel*>("pageDescription")->text(), "Only a description.");
  // A missing title leaves its label out altogether, so no empty line stands above the
  // description.
  EXPECT_FALSE(described->findChild<QLabel*>("pageTitle"));
  EXPECT_FALSE(described->findChild<VisitWebsiteButton*>()) << "no resolved address, no VISIT SITE";

  // The favicon comes from its cached file; a removed file shows the link icon.
  link("full");
  // The favicon's path lies in the test's directory but no such file is made, and the resolved
  // address is a script. Both must be handled without losing the rest of the card.
  metadata("full", QString("A title"), QString("Words."), QString("Example"), std::nullopt,
           env.root() + "/missing.png", QString("javascript:alert(1)"));
  UrlPreviewSection* full = card("full");
  EXPECT_EQ(full->findChild<QLabel*>("siteName")->text(), "EXAMPLE");
  // The label carries a "fallback" property when it shows the link icon, which spares the test a
  // comparison of pixels.
  EXPECT_TRUE(full->findChild<QLabel*>("siteFavicon")->property("fallback").toBool());
  // The button exists because there is an address, whatever its scheme. The refusal comes at the
  // click, where target() gives no URL for it and the recorder stays empty.
  full->findChild<VisitWebsiteButton*>()->click();
  EXPECT_TRUE(opened.urls.isEmpty()) << "only web pages open";

  // An empty second string means that target() must give nothing. Here http and https pass, and a
  // space in the path is encoded as %20 while the query and the fragment stay; script, file and
  // ftp addresses and plain words are refused.
  struct Case {
    const char* address;
    const char* opened;
  };
  for (const Case& c : {Case{"https://example.org/a b?q=1#top", "https://example.org/a%20b?q=1#top"},
                        Case{"http://example.org", "http://example.org"}, Case{"javascript:alert(1)", ""},
                        Case{"file:///etc/passwd", ""}, Case{"not an address", ""}, Case{"ftp://x.org/f", ""}}) {
    const auto target = VisitWebsiteButton::target(c.address);
    EXPECT_EQ(target ? target->toString(QUrl::FullyEncoded) : QString(), c.opened) << c.address;
  }
}

// A hero image keeps a fixed height while it loads, then either shows its picture or collapses to
// nothing. A small server plays each kind of answer, so the test needs no outside network.
TEST_F(DetailSectionsTest, TheHeroImageIsBoundedAndARefusedOneTakesNoRoom) {
  QImage picture(64, 32, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  // The picture is encoded to PNG in memory, and the server's handler sends these bytes. The array
  // is captured by reference and has to be filled before the first request.
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  // Four answers: a valid picture, a body one byte over the limit, a redirect from the web to a
  // local file, and a 404 for any other path.
  LocalHttpServer server([&](const HttpRequest& request) {
    HttpResponse response;
    if (request.target == "/hero.png") {
      response.headers = {{"Content-Type", "image/png"}};
      response.body = png;
    } else if (request.target == "/huge") {
      // One byte past kMaxBytes is the smallest body that has to be refused for its size.
      response.body = QByteArray(HeroImage::kMaxBytes + 1, 'x');
    } else if (request.target == "/away") {
      response.status = 302;
      response.headers = {{"Location", "file:///etc/hostname"}};
    } else {
      response.status = 404;
    }
    return response;
  });
  auto* hero = put(new HeroImage(server.url("/hero.png").toString(), &window));
  // This is read before any event is processed, so it is the height the widget has from the start.
  // Keeping it steady stops the content below from jumping when the picture arrives.
  EXPECT_EQ(hero->height(), HeroImage::kHeight) << "the area stays while it loads";
  ASSERT_TRUE(waitUntil([&] { return !hero->isLoading(); }));
  // The image keeps its own 64 by 32 pixels; the bounded height applies to the widget and not to
  // the stored picture.
  EXPECT_EQ(hero->image().size(), QSize(64, 32));
  // The last address names a local file directly, without the redirect. So the refusal must cover
  // the first address as well as the one a server sends it on to.
  for (const QString& refused : {server.url("/huge").toString(), server.url("/away").toString(),
                                 server.url("/missing").toString(), QString("file:///etc/hostname")}) {
    auto* none = put(new HeroImage(refused, &window));
    ASSERT_TRUE(waitUntil([&] { return !none->isLoading(); }, 10000)) << refused.toStdString();
    EXPECT_TRUE(none->image().isNull()) << refused.toStdString();
    EXPECT_EQ(none->height(), 0) << refused.toStdString();
  }
}

TEST_F(DetailSectionsTest, TheQuickSummaryFallsBackThroughTheClipsTexts) {
  // A text of 300 characters without a space has no word boundary to stop at, so the summary is
  // cut at exactly 240.
  auto* summary = put(new QuickSummarySection(*container, text("s1", QString(300, 'w')), &window));
  ASSERT_TRUE(summary->summary());
  EXPECT_EQ(summary->summary()->size(), 240);
  EXPECT_TRUE(summary->isVisibleTo(&window));
  // White space alone is no summary, so the section gives none and not an empty one.
  EXPECT_FALSE(put(new QuickSummarySection(*container, text("s2", "   "), &window))->summary());
  // A file clip's payload is a path, which says nothing about the content, so it is not used as a
  // summary.
  const ClipEvent file = store(ClipEventsCompanion::insert("s3", "created", "filePath", "/home/a.bin", "h3"));
  auto* none = put(new QuickSummarySection(*container, file, &window));
  EXPECT_FALSE(none->summary());
  // isVisibleTo asks whether the section would show if the window did, so the answer does not
  // depend on the window being on screen.
  EXPECT_FALSE(none->isVisibleTo(&window));
}

TEST_F(DetailSectionsTest, AFreshTextClipShowsSevenRowsAndThePendingLine) {
  ClipEventsCompanion fresh = ClipEventsCompanion::insert("a1", "created", "text", "Some text", "hash-a1");
  fresh.tag = QStringLiteral("#Processing");
  auto* section = put(new AnalyticalDetailsSection(*container, store(fresh), &window));
  EXPECT_FALSE(section->accordion()->isExpanded()) << "every card starts collapsed";
  EXPECT_EQ(section->accordion()->titleLabel()->text(), "Analytical Context") << "titles keep their case";
  section->accordion()->setExpanded(true);
  // The labels are collected in the order of the child widgets, so this check fixes the order of
  // the rows as well as their names.
  QStringList labels;
  for (DetailInfoRow* row : section->findChildren<DetailInfoRow*>()) labels << row->label();
  EXPECT_EQ(labels, (QStringList{"Content Type", "Subtype", "Captured At", "Identifier", "Content Hash", "Tag",
                                 "Payload Length"}));
  EXPECT_TRUE(section->findChild<QLabel*>("enrichmentPending"));
  EXPECT_EQ(section->findChild<QLabel*>("enrichmentPending")->text(), "Metadata enrichment pending…");
  EXPECT_TRUE(section->findChildren<QLabel*>("keywordChip").isEmpty());
  // A clip with no similar ids gets no accordion, so the related clips section shows no empty
  // card.
  EXPECT_FALSE(put(new RelatedClipsSection(*container, text("a2", "x"), &window))->accordion());

  // Rows of an enriched link.
  ClipEventsCompanion row = ClipEventsCompanion::insert("l1", "created", "url", "https://example.org", "hash-l1");
  row.tag = QString();
  // The length is counted after trimming: "body text" is 4 + 1 + 4 = 9 characters, not the 13 that
  // are stored.
  row.articleText = QStringLiteral("  body text  ");
  // The list holds a number among its strings. The 7 is skipped and the two words still become
  // chips, so one bad entry does not cost the others.
  row.extractedKeywords = QStringLiteral(R"(["rust", 7, "tokio"])");
  // Text that is no JSON counts as having no categories. It must neither fail the section nor hide
  // the keywords.
  row.implicitCategories = QStringLiteral("not json");
  row.timestamp = QDateTime(QDate(2024, 5, 6), QTime(9, 8, 7));
  const ClipEvent link = store(row);
  metadata("l1", QString("  Title "), QString("Desc"), QString("   "));
  waitUntil([&] { return !urlMetadataProvider(*container, QString("l1")).state().isLoading(); });
  // The rows are taken from the function itself and checked by position: 0 to 6 are the seven
  // basic ones, 7 is the extracted text, and 8 and 9 come from the metadata. A blank site name
  // adds none, which makes 10.
  const auto rows = AnalyticalDetailsSection::identifierRows(link, urlMetadataProvider(*container, QString("l1")).row());
  EXPECT_EQ(rows.at(2).second, "2024-05-06 09:08:07");
  EXPECT_EQ(rows.at(5), (QPair<QString, QString>{"Tag", ""})) << "an empty tag is shown as it is";
  EXPECT_EQ(rows.at(7), (QPair<QString, QString>{"Extracted Text", "9 chars"}));
  EXPECT_EQ(rows.at(8), (QPair<QString, QString>{"Page Title", "Title"}));
  EXPECT_EQ(rows.at(9), (QPair<QString, QString>{"Meta Description", "Desc"}));
  EXPECT_EQ(rows.size(), 10) << "a blank site name is left out";
  auto* enriched = put(new AnalyticalDetailsSection(*container, link, &window));
  enriched->accordion()->setExpanded(true);
  QStringList chips;
  for (QLabel* chip : enriched->findChildren<QLabel*>("keywordChip")) chips << chip->text();
  EXPECT_EQ(chips, (QStringList{"rust", "tokio"}));
  EXPECT_FALSE(enriched->findChild<QLabel*>("enrichmentPending"));
}

// The line under an empty analysis says what will happen to the clip: only
// a clip still waiting for its enrichment is "pending".
TEST_F(DetailSectionsTest, TheEmptyAnalysisLineFollowsTheClipsState) {
  // The tag picks the line. An unset tag and tags without a line of their own, such as
  // "#LowQuality", share the plain "No keywords or categories found.", so only "#Processing"
  // promises that more will come.
  const struct {
    std::optional<QString> tag;
    const char* line;
  } cases[] = {
      {QStringLiteral("#Processing"), "Metadata enrichment pending\u2026"},
      {QStringLiteral("#Sensitive"), "Not analyzed: sensitive clips are kept out of keywords and themes."},
      {QStringLiteral("#Binary"), "Not analyzed: binary content has no words to read."},
      {QStringLiteral("#Error"), "Enrichment failed. Re-extract to try again."},
      {QStringLiteral("#Untagged"), "No keywords or categories found."},
      {QStringLiteral("#LowQuality"), "No keywords or categories found."},
      {std::nullopt, "No keywords or categories found."},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Every case stores a clip of its own, e1 to e7, since the id and the hash are built from the
    // counter.
    const QString id = QStringLiteral("e%1").arg(++n);
    ClipEventsCompanion row = ClipEventsCompanion::insert(id, "created", "text", "words", "hash-" + id);
    if (c.tag) row.tag = *c.tag;
    auto* section = put(new AnalyticalDetailsSection(*container, store(row), &window));
    section->accordion()->setExpanded(true);
    // The label keeps the object name "enrichmentPending" whichever line it shows, so finding it
    // does not mean that the clip is pending. Only the text tells.
    ASSERT_TRUE(section->findChild<QLabel*>("enrichmentPending")) << id.toStdString();
    EXPECT_EQ(section->findChild<QLabel*>("enrichmentPending")->text(), QString::fromUtf8(c.line))
        << c.tag.value_or("none").toStdString();
  }
}

// The hash of a short secret finds it again (a card number has few
// possibilities): a sensitive clip's hash waits for its own Reveal.
TEST_F(DetailSectionsTest, ASensitiveClipsHashIsHiddenUntilRevealed) {
  ClipEventsCompanion row =
      ClipEventsCompanion::insert("k1", "created", "text", "card 4111 1111 1111 1111", "f0e1d2c3b4a5");
  row.tag = QStringLiteral("#Sensitive");
  const ClipEvent card = store(row);
  // Finds a row by its label and returns its current value, or a null string when there is none.
  // It searches again on each call, so it also works after a reveal has changed the rows.
  const auto valueOf = [](AnalyticalDetailsSection* section, const QString& label) {
    for (DetailInfoRow* info : section->findChildren<DetailInfoRow*>())
      if (info->label() == label) return info->value();
    return QString();
  };
  auto* section = put(new AnalyticalDetailsSection(*container, card, &window));
  section->accordion()->setExpanded(true);
  EXPECT_EQ(valueOf(section, "Content Hash"), "Hidden");
  // Every label in the section is searched, not just the hash row, so the value cannot slip out
  // through another text while the row says "Hidden".
  for (QLabel* label : section->findChildren<QLabel*>()) EXPECT_FALSE(label->text().contains("f0e1d2c3b4a5"));
  auto* reveal = section->findChild<QPushButton*>("hashReveal");
  ASSERT_TRUE(reveal);
  reveal->click();
  ASSERT_TRUE(waitUntil([&] { return valueOf(section, "Content Hash") == "f0e1d2c3b4a5"; }));
  // Once the hash is shown the button has nothing left to do and must be gone.
  EXPECT_FALSE(section->findChild<QPushButton*>("hashReveal"));

  // Other clips show their hash as it is.
  auto* plain = put(new AnalyticalDetailsSection(*container, text("k2", "words"), &window));
  plain->accordion()->setExpanded(true);
  EXPECT_EQ(valueOf(plain, "Content Hash"), "hash-k2");
  EXPECT_FALSE(plain->findChild<QPushButton*>("hashReveal"));
}

TEST_F(DetailSectionsTest, SourceMaterialIsCutAfterOneHundredThousandCharacters) {
  const auto section = [&](const QString& id, const QString& body) {
    auto* shownSection = put(new SourceMaterialSection(*container, text(id, body), &window));
    shownSection->accordion()->setExpanded(true);
    return shownSection;
  };
  // Exactly 100000 characters is still within the limit: the full text is shown and no notice
  // appears.
  SourceMaterialSection* exact = section("exact", QString(100000, 'a'));
  EXPECT_FALSE(exact->findChild<ArtifactNotice*>());
  EXPECT_EQ(exact->findChild<QPlainTextEdit*>("sourceText")->toPlainText().size(), 100000);

  // One character more crosses the limit and brings both the notice above the text and the marker
  // at its end.
  SourceMaterialSection* over = section("over", QString(100001, 'a'));
  ASSERT_TRUE(over->findChild<ArtifactNotice*>());
  EXPECT_EQ(over->findChild<ArtifactNotice*>()->text(),
            "The source material is too large for full display. Truncated for performance.");
  EXPECT_EQ(over->findChild<ArtifactNotice*>()->iconKey(), "warning");
  const QString shownText = over->findChild<QPlainTextEdit*>("sourceText")->toPlainText();
  EXPECT_EQ(shownText, QString(100000, 'a') + "\n\n[CONTENT TRUNCATED FOR PERFORMANCE]");

  // A character of two units at the cut stays whole; blank texts show no card.
  const QString pair = QString::fromUtf8("😀");
  // The input has 99999 letters, a pair of two UTF-16 units and a "b", so a cut at 100000 would
  // split the pair. The cut steps back to 99999, the whole pair is dropped, and the next two
  // characters are already the line breaks of the marker.
  EXPECT_EQ(SourceMaterialSection::displayText(QString(99999, 'a') + pair + "b").left(99999 + 2),
            QString(99999, 'a') + "\n\n");
  EXPECT_FALSE(put(new SourceMaterialSection(*container, text("blank", "  "), &window))->accordion());
  auto* small = section("small", "  Short source.  ");
  // A short text goes into a plain label and is trimmed, while the long ones above use a text
  // editor. Both have the object name "sourceText", so the type given to findChild tells them
  // apart.
  EXPECT_EQ(small->findChild<QLabel*>("sourceText")->text(), "Short source.");
}

TEST_F(DetailSectionsTest, RelatedClipsListTheRowsThatStillExist) {
  text("r1", "First related clip");
  ClipEventsCompanion row = ClipEventsCompanion::insert("main", "created", "text", "Main", "hm");
  // Only r1 is stored. The id "gone" stands for a clip that was deleted after the list of similar
  // clips was written.
  row.similarClipIds = QStringLiteral(R"(["r1", "gone"])");
  auto* related = put(new RelatedClipsSection(*container, store(row), &window));
  ASSERT_TRUE(related->accordion());
  EXPECT_EQ(related->accordion()->titleLabel()->text(), "RELATED CLIPS");
  related->accordion()->setExpanded(true);
  const auto items = related->findChildren<SimilarClipItem*>();
  ASSERT_EQ(items.size(), 2);
  // Both ids get an item at first, and each looks up its own row. The wait covers both results: a
  // title for the one that exists, and hiding for the one that does not.
  ASSERT_TRUE(waitUntil([&] { return items[0]->title() && !items[1]->isVisible(); }));
  EXPECT_EQ(*items[0]->title(), "First related clip");
  EXPECT_TRUE(items[1]->isHidden()) << "a vanished clip takes no room";
  QTest::mouseClick(items[0], Qt::LeftButton);
  EXPECT_EQ(selectedClipIdProvider(*container).state(), "r1");
}

TEST_F(DetailSectionsTest, TwoViewsOfOneClipShareTheReprocessState) {
  // The test holds the promise, so the pipeline runs exactly until finish() is called below. This
  // makes the running state lasting enough to check in both views.
  QPromise<void> pipeline;
  pipeline.start();
  // The application's own services are the base and only two of them are replaced: the preparation
  // is done at once, and the run returns the promise's future. The override is set before the
  // views are built, so both use it.
  ReprocessServices services = ReprocessServices::application();
  services.preparePipeline = [](ProviderContainer&) { return QtFuture::makeReadyFuture(); };
  services.execute = [&](ProviderContainer&, const QString&, const QString&) { return pipeline.future(); };
  container->overrideValue(reprocessServicesProvider, services);
  const ClipEvent clip = text("p1", "Reprocess me");
  auto* review = put(new AnalyticalDetailsSection(*container, clip, &window));
  // The second view is added to the layout by hand, so that both stand in the window at the same
  // time.
  auto* history = new AnalyticalDetailsSection(*container, clip, &window);
  column->addWidget(history);
  for (auto* view : {review, history}) view->accordion()->setExpanded(true);
  const auto label = [](AnalyticalDetailsSection* view) {
    return view->findChild<SecondaryActionButton*>("reprocessButton")->text();
  };
  EXPECT_EQ(label(review), "RE-EXTRACT METADATA");
  review->findChild<SecondaryActionButton*>("reprocessButton")->click();
  // The click went to the first view and the wait looks at the second, which proves that the state
  // belongs to the clip and not to the widget.
  ASSERT_TRUE(waitUntil([&] { return label(history) == "REPROCESSING..."; }));
  EXPECT_EQ(label(review), "REPROCESSING...");
  history->findChild<SecondaryActionButton*>("reprocessButton")->click();  // does nothing while running

  // The exception is stored before the promise finishes, so the future ends as failed. The message
  // of the exception must then appear after "FAILED: " in both views, and the button can be
  // pressed again.
  pipeline.setException(std::make_exception_ptr(std::runtime_error("stage exploded")));
  pipeline.finish();
  ASSERT_TRUE(waitUntil([&] { return label(review) == "RE-EXTRACT METADATA"; }));
  for (auto* view : {review, history}) {
    auto* failure = view->findChild<ClampedText*>("reprocessFailureText");
    EXPECT_TRUE(failure->isVisibleTo(view));
    EXPECT_EQ(failure->text(), "FAILED: stage exploded");
  }
  // Removes the second view before the fixture tears down the container it was built with.
  delete history;
}

}  // namespace
}  // namespace korvel::test

/*
 * Shows the developer log as a filterable list in a window of its own, and opens, raises and feeds
 * such windows by id. DeveloperConsoleView reads the log from its container's provider and records
 * in shown_ which entries the text document holds. DeveloperConsoleStandalone gives the view a
 * private container, filled at the start from JSON. InProcessDeveloperWindowHost creates these
 * windows and passes later lines on: invokeMethod queues a call to handleMethodCall, which adds
 * the entry to that container, and the view's listener rebuilds the list. createWindow comes
 * first, since the other calls need its id.
 */
#include "core/widgets/developer_console.h"

#include <QApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPromise>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

#include "core/async/future_utils.h"
#include "core/platform/clip_copy_back.h"
#include "core/state/navigator_key.h"
#include "core/providers/provider_container.h"
#include "core/state/settings_state.h"
#include "core/theme/korvel_fonts.h"
#include "core/theme/korvel_theme.h"
#include "core/theme/korvel_theme_host.h"
#include "core/theme/readable_colors.h"
#include "core/widgets/shell_look.h"

namespace korvel {
namespace {

// The filter chips use their orange and the red as they stand, while the list first passes its own
// orange and the red through readableOnAll.
const QColor kWarningChip(0xFF, 0x98, 0x00);
const QColor kWarningText(0xFF, 0xAB, 0x40);
const QColor kConsoleErrorColor(0xFF, 0x52, 0x52);
const QColor kEmptyGrey(0x9E, 0x9E, 0x9E);

// The bundled family is ensured before the font is used; the style hint lets Qt choose another
// sans-serif if the family cannot be found.
QFont interFont(double pointSize, QFont::Weight weight) {
  ensureBundledFamily(QStringLiteral("Inter"));
  QFont font(QStringLiteral("Inter"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(pointSize);
  font.setWeight(weight);
  return font;
}

QFont monoFont(double pointSize) {
  ensureBundledFamily(QStringLiteral("JetBrains Mono"));
  QFont font(QStringLiteral("JetBrains Mono"));
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  font.setPointSizeF(pointSize);
  return font;
}

// Qt style sheets take a whole-number alpha from 0 to 255, so the colour's own alpha goes in
// unscaled.
QString rgba(const QColor& c) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Black or white (the ink of a dark or a light look) at `alpha` of 255.
QColor ink(bool dark, int alpha) { return dark ? QColor(255, 255, 255, alpha) : QColor(0, 0, 0, alpha); }

struct ChipSpec {
  const char* label;
  std::optional<DeveloperLogLevel> level;
};
// The order matters: buildFilterBar creates the chips in this order and refreshLook pairs
// chips_[i] with kChips[i]. An empty level means no filter.
const ChipSpec kChips[] = {{"ALL", std::nullopt},
                           {"INFO", DeveloperLogLevel::info},
                           {"WARN", DeveloperLogLevel::warning},
                           {"ERR", DeveloperLogLevel::error},
                           {"SYS", DeveloperLogLevel::system}};

}  // namespace

QString developerLevelName(DeveloperLogLevel level) {
  switch (level) {
    case DeveloperLogLevel::info: return QStringLiteral("INFO");
    case DeveloperLogLevel::warning: return QStringLiteral("WARNING");
    case DeveloperLogLevel::error: return QStringLiteral("ERROR");
    case DeveloperLogLevel::system: return QStringLiteral("SYSTEM");
  }
  return QString();
}

// One entry gives a line such as "[time] [WARNING] message", with the full level name rather than
// the chip's short label. Lines are joined without a trailing line break, and an empty list gives
// an empty string.
QString developerLogText(const QList<LogEntry>& entries) {
  QStringList lines;
  lines.reserve(entries.size());
  for (const LogEntry& entry : entries) {
    lines << QLatin1Char('[') + entry.formattedTime() + QStringLiteral("] [") + developerLevelName(entry.level()) +
                 QStringLiteral("] ") + entry.message();
  }
  return lines.join(QLatin1Char('\n'));
}

// Tries the right side of the main window, then the left, then the screen's right edge, where it
// may overlap. For a main frame at x 100, 800 wide, and a console 760 wide, the right side starts
// at 908 and ends at 1668. On a screen 1440 wide that is too far, the left side would start at
// −668, and so the console goes to 1440 − 760 = 680.
QRect consoleGeometryBeside(const QRect& mainFrame, const QRect& available, QSize size) {
  constexpr int kGap = 8;
  // Cutting the size to the screen first keeps the upper bound of the clamp below from falling
  // under its lower bound, which std::clamp requires.
  size = size.boundedTo(available.size());
  // QRect's right() and bottom() name the last pixel inside, hence the + 1 wherever an outer edge
  // is meant.
  const int top = std::clamp(mainFrame.top(), available.top(), available.bottom() + 1 - size.height());
  int left = mainFrame.right() + 1 + kGap;
  if (left + size.width() > available.right() + 1) {
    left = mainFrame.left() - kGap - size.width();
    if (left < available.left()) left = available.right() + 1 - size.width();
  }
  return QRect(QPoint(left, top), size);
}

// ---- the log view ----

DeveloperConsoleView::DeveloperConsoleView(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("developerConsoleView"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(buildHeader());
  layout->addWidget(buildFilterBar());

  stack_ = new QStackedWidget(this);
  stack_->setObjectName(QStringLiteral("developerConsoleListArea"));
  list_ = new QTextBrowser(stack_);
  list_->setObjectName(QStringLiteral("developerConsoleList"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setOpenLinks(false);
  list_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  list_->document()->setDocumentMargin(12);
  list_->document()->setDefaultFont(monoFont(11));
  empty_ = new QLabel(QStringLiteral("No logs to display"), stack_);
  empty_->setObjectName(QStringLiteral("developerConsoleEmpty"));
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setFont(monoFont(12));
  stack_->addWidget(list_);
  stack_->addWidget(empty_);
  layout->addWidget(stack_, 1);

  // The width of a time stamp in the font appendEntries uses for it; it becomes the hanging indent
  // of the entries. Both fonts must stay at the same size.
  timeWidth_ = QFontMetrics(monoFont(10)).horizontalAdvance(QStringLiteral("[00:00:00] "));
  developerProvider(container_).listen(this, [this](const QList<LogEntry>&) { rebuild(); });
  // The host is looked up just once, here, so it must already exist above this widget for colour
  // changes to be followed. Colours are stored in the text itself, which is why shown_ is cleared
  // to force a full new layout.
  if (auto* host = KorvelThemeHost::of(this)) connect(host, &KorvelThemeHost::colorsChanged, this, [this] {
    refreshLook();
    shown_.clear();
    rebuild();
  });
  refreshLook();
  rebuild();
}

QWidget* DeveloperConsoleView::buildHeader() {
  header_ = new QWidget(this);
  header_->setObjectName(QStringLiteral("developerConsoleHeader"));
  header_->setAttribute(Qt::WA_StyledBackground);
  auto* row = new QHBoxLayout(header_);
  row->setContentsMargins(16, 10, 16, 10);
  row->setSpacing(0);

  auto* icon = new QLabel(header_);
  icon->setObjectName(QStringLiteral("developerConsoleIcon"));
  icon->setFixedSize(14, 14);
  row->addWidget(icon);
  row->addSpacing(10);
  title_ = new QLabel(QStringLiteral("DEVELOPER CONSOLE"), header_);
  title_->setObjectName(QStringLiteral("developerConsoleTitle"));
  QFont titleFont = interFont(10, QFont::Black);
  titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
  title_->setFont(titleFont);
  row->addWidget(title_);
  row->addStretch(1);

  const auto action = [this, row](const QString& name, const QString& tooltip, auto onTap) {
    auto* button = new QToolButton(header_);
    button->setObjectName(name);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(14, 14));
    connect(button, &QToolButton::clicked, this, onTap);
    // The order of the calls below fixes the indexes refreshLook uses for the icons: 0 copy, 1
    // clear, 2 hide.
    actions_ << button;
    row->addWidget(button);
    return button;
  };
  action(QStringLiteral("copyAllLogsButton"), QStringLiteral("Copy All"), [this] { copyAll(); });
  row->addSpacing(8);
  action(QStringLiteral("clearLogsButton"), QStringLiteral("Clear"), [this] { clear(); });
  row->addSpacing(12);
  action(QStringLiteral("hideConsoleButton"), QStringLiteral("Hide"), [this] { Q_EMIT hideRequested(); });
  return header_;
}

QWidget* DeveloperConsoleView::buildFilterBar() {
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("developerConsoleFilters"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(12, 6, 12, 6);
  row->setSpacing(6);
  for (const ChipSpec& spec : kChips) {
    auto* chip = new QPushButton(QString::fromLatin1(spec.label), bar);
    chip->setObjectName(QStringLiteral("filterChip") + QString::fromLatin1(spec.label));
    chip->setCheckable(true);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setFont(interFont(9, QFont::Bold));
    const std::optional<DeveloperLogLevel> level = spec.level;
    connect(chip, &QPushButton::clicked, this, [this, level] { setFilter(level); });
    chips_ << chip;
    row->addWidget(chip);
  }
  row->addStretch(1);
  return bar;
}

// Emptying shown_ makes rebuild start over rather than look for lines shared with the previous
// filter's list.
void DeveloperConsoleView::setFilter(std::optional<DeveloperLogLevel> filter) {
  filter_ = filter;
  refreshLook();
  shown_.clear();
  rebuild();
}

bool DeveloperConsoleView::showsEmptyNotice() const { return stack_->currentWidget() == empty_; }

// Copies the whole log, including entries the current filter hides.
void DeveloperConsoleView::copyAll() const {
  copyTextToClipboard(developerLogText(developerProvider(container_).state()));
}

// Clears the log in the provider, not the text here; the view follows through its listener.
void DeveloperConsoleView::clear() { developerProvider(container_).clear(); }

void DeveloperConsoleView::paintEvent(QPaintEvent*) {
  // A translucent panel over the window's background.
  QPainter painter(this);
  const bool dark = shellIsDark(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  painter.fillRect(rect(), dark ? QColor(0, 0, 0, 200) : QColor(255, 255, 255, 220));
}

// Restyles the parts built by the constructor, so it must run after buildHeader, buildFilterBar
// and the creation of the list and empty label. It does not recolour entries already in the list;
// callers clear shown_ and rebuild for that.
void DeveloperConsoleView::refreshLook() {
  const bool dark = shellIsDark(this);
  const QColor accent = accentInk(this);
  // The selector names the header, so its background and border do not spread to the labels and
  // buttons inside it.
  header_->setStyleSheet(QStringLiteral("#developerConsoleHeader { background: %1; border-bottom: 1px solid %2; }")
                             .arg(rgba(ink(dark, 10)), rgba(ink(dark, 20))));
  if (auto* icon = header_->findChild<QLabel*>(QStringLiteral("developerConsoleIcon")))
    icon->setPixmap(shellIcon(QStringLiteral("code"), accent).pixmap(14, 14));
  title_->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(dark ? QColor(255, 255, 255, 179) : QColor(0, 0, 0, 222))));
  const QColor actionInk = ink(dark, 138);
  actions_[0]->setIcon(shellIcon(QStringLiteral("text"), actionInk));
  actions_[1]->setIcon(shellIcon(QStringLiteral("delete"), actionInk));
  actions_[2]->setIcon(shellIcon(QStringLiteral("close"), ink(dark, 97)));

  for (int i = 0; i < chips_.size(); ++i) {
    const ChipSpec& spec = kChips[i];
    const QColor colour = !spec.level || *spec.level == DeveloperLogLevel::info ? ink(dark, 255)
                          : *spec.level == DeveloperLogLevel::warning      ? kWarningChip
                          : *spec.level == DeveloperLogLevel::error        ? kConsoleErrorColor
                                                                           : accent;
    // Two empty optionals compare equal, so "ALL" is the selected chip when there is no filter.
    const bool selected = spec.level == filter_;
    // A click on the chip already selected has just unchecked it, as checkable buttons do; this
    // sets it back from filter_, the real state.
    chips_[i]->setChecked(selected);
    QColor fill = colour, border = colour;
    fill.setAlpha(30);
    border.setAlpha(100);
    chips_[i]->setStyleSheet(
        selected ? QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 4px; color: %3; "
                                  "padding: 2px 8px; }")
                       .arg(rgba(fill), rgba(border), rgba(colour))
                 : QStringLiteral("QPushButton { background: transparent; border: 1px solid transparent; "
                                  "border-radius: 4px; color: %1; padding: 2px 8px; }")
                       .arg(rgba(ink(dark, 97))));
  }
  stack_->setStyleSheet(QStringLiteral("#developerConsoleListArea, #developerConsoleList { background: %1; }")
                            .arg(rgba(dark ? QColor(0, 0, 0, 50) : QColor(255, 255, 255, 50))));
  empty_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(rgba(kEmptyGrey)));
}

QList<LogEntry> DeveloperConsoleView::filtered() const {
  const QList<LogEntry>& all = developerProvider(container_).state();
  if (!filter_) return all;
  QList<LogEntry> kept;
  for (const LogEntry& entry : all) {
    if (entry.level() == *filter_) kept << entry;
  }
  return kept;
}

// Brings the document in line with the filtered log by finding where its first entry stands in
// shown_. With A B C D shown and C D E wanted, C is found at 2, the tail C D matches the new
// start, A B is removed and only E is laid out. No match, or an empty side, leads to a full
// rebuild.
void DeveloperConsoleView::rebuild() {
  const QList<LogEntry> next = filtered();
  // Most changes drop a few of the oldest lines and add a few new ones: keep
  // the lines both lists share instead of laying out all of them again.
  qsizetype dropped = shown_.isEmpty() || next.isEmpty() ? -1 : shown_.indexOf(next.constFirst());
  if (dropped >= 0) {
    // The number of old lines that would stay. They must all equal the start of the new list; a
    // single difference means the document cannot be reused.
    const qsizetype kept = shown_.size() - dropped;
    if (kept > next.size() || shown_.mid(dropped) != next.mid(0, kept)) dropped = -1;
  }
  if (dropped < 0) {
    list_->clear();
    shown_.clear();
    appendEntries(next);
  } else {
    if (dropped > 0) {
      // An entry that is kept was found at this index, so at least one always remains after the
      // removal.
      QTextCursor cursor(list_->document());
      cursor.movePosition(QTextCursor::Start);
      cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, int(dropped));
      cursor.removeSelectedText();
      shown_.remove(0, dropped);
    }
    // After the removal shown_ is exactly the start of next, so its size is the index of the first
    // entry still to add.
    appendEntries(next.mid(shown_.size()));
  }
  // The notice appears both for an empty log and for a filter that matches nothing.
  stack_->setCurrentWidget(shown_.isEmpty() ? static_cast<QWidget*>(empty_) : list_);
  // The newest line in view after every change.
  list_->verticalScrollBar()->setValue(list_->verticalScrollBar()->maximum());
}

// Adds entries at the end of the document and to shown_ together; rebuild relies on the two
// staying in step. Fonts and colours are fixed at insertion, so a later theme change needs the
// entries laid out again.
void DeveloperConsoleView::appendEntries(const QList<LogEntry>& entries) {
  if (entries.isEmpty()) return;
  const bool dark = shellIsDark(this);
  QTextCursor cursor(list_->document());
  cursor.movePosition(QTextCursor::End);
  QTextBlockFormat block;
  block.setLeftMargin(timeWidth_);
  block.setTextIndent(-timeWidth_);  // wrapped lines start under the message, not the time
  block.setBottomMargin(4);
  block.setLineHeight(140, QTextBlockFormat::ProportionalHeight);
  QTextCharFormat time;
  time.setFont(monoFont(10));
  time.setForeground(dark ? QColor(255, 255, 255, 61) : QColor(0, 0, 0, 66));
  const QColor infoInk = dark ? QColor(255, 255, 255, 179) : QColor(0, 0, 0, 222);
  // The level colours read on the list in a light look too (the orange and
  // red are made for a dark one).
  const QColor panel = dark ? QColor(Qt::black) : QColor(Qt::white);
  const QColor warningInk = readableOnAll(kWarningText, {panel});
  const QColor errorInk = readableOnAll(kConsoleErrorColor, {panel});
  const QColor accent = accentInk(this);
  for (const LogEntry& entry : entries) {
    // An empty document already has one block, so the first entry formats that one; a new block
    // there would leave a blank line at the top. Since shown_ grows inside the loop, the second
    // entry takes the other branch.
    if (!shown_.isEmpty()) cursor.insertBlock(block);
    else cursor.setBlockFormat(block);
    cursor.insertText(QLatin1Char('[') + entry.formattedTime() + QStringLiteral("] "), time);
    QTextCharFormat message;
    message.setFont(monoFont(11));
    switch (entry.level()) {
      case DeveloperLogLevel::info: message.setForeground(infoInk); break;
      case DeveloperLogLevel::warning: message.setForeground(warningInk); break;
      case DeveloperLogLevel::error: message.setForeground(errorInk); break;
      case DeveloperLogLevel::system: message.setForeground(accent); break;
    }
    cursor.insertText(entry.message(), message);
    shown_ << entry;
  }
}

// ---- the console window ----

DeveloperConsoleStandalone::DeveloperConsoleStandalone(const QVariantMap& arguments, bool systemIsDark, QWidget* parent)
    : QWidget(parent, Qt::Window), container_(std::make_unique<ProviderContainer>()), systemIsDark_(systemIsDark) {
  setObjectName(QStringLiteral("developerConsoleWindow"));
  setWindowTitle(QStringLiteral("Korvel Developer Console"));
  setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  resize(760, 480);
  // Made before the view, which looks for its theme host while it is being constructed.
  themeHost_ = new KorvelThemeHost(this, false);
  applyTheme();
  themeProvider(*container_).listen(this, [this](const auto&) { applyTheme(); });

  // The log this window starts with.
  const QVariant logs = arguments.value(QStringLiteral("logs"));
  // Without a "logs" string the window simply starts with an empty log.
  if (logs.typeId() == QMetaType::QString) {
    QList<LogEntry> entries;
    try {
      const OrderedJson array = OrderedJson::parse(logs.toString().toStdString());
      if (!array.is_array()) throw LogEntryFormatError("logs are not a JSON array");
      for (const OrderedJson& item : array) entries << LogEntry::fromJson(item);
    } catch (const std::exception& e) {
      qDebug().noquote() << QStringLiteral("Failed to parse initial logs: ") + QString::fromUtf8(e.what());
      // All or nothing: if one item is bad, those read before it are dropped too, and the window
      // still opens.
      entries.clear();
    }
    DeveloperNotifier& log = developerProvider(*container_);
    // The view does not exist yet, so these entries appear in one go with its first rebuild.
    for (const LogEntry& entry : entries) log.addEntry(entry);
  }

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  view_ = new DeveloperConsoleView(*container_, this);
  layout->addWidget(view_);
  // Hiding keeps the window, its container and its log, so showWindow can bring it back under the
  // same id.
  connect(view_, &DeveloperConsoleView::hideRequested, this, &QWidget::hide);
}

DeveloperConsoleStandalone::~DeveloperConsoleStandalone() {
  // The view listens to the container and holds a reference to it, so it must go first. Left to
  // Qt, it would be deleted as a child only after the container_ member was gone.
  delete view_;
  container_->dispose();
}

// A null host changes nothing and leaves the theme to the window's own setting; repeating the same
// host does not connect twice.
void DeveloperConsoleStandalone::followTheme(KorvelThemeHost* mainHost) {
  if (!mainHost || followed_ == mainHost) return;
  followed_ = mainHost;
  // The main window's host blends colours during a switch; follow the theme
  // it switches to, once per switch.
  connect(mainHost, &KorvelThemeHost::colorsChanged, this, [this] {
    const auto& wanted = followed_ ? followed_->theme() : std::nullopt;
    const auto& current = themeHost_->theme();
    // Themes are compared by name, so the many colour signals of one switch set the theme here
    // only at the first.
    if (wanted && (!current || current->spec.name != wanted->spec.name)) themeHost_->setTheme(*wanted);
  });
  applyTheme();
}

// A followed host that has a theme wins over this window's own setting. Otherwise the mode
// decides, and "system" goes by the systemIsDark_ value given at construction: system with true
// gives the dark theme, system with false the light one.
void DeveloperConsoleStandalone::applyTheme() {
  if (followed_ && followed_->theme()) {
    themeHost_->setTheme(*followed_->theme(), false);
    return;
  }
  const ThemeModeSetting mode = themeProvider(*container_).state();
  const bool dark = mode == ThemeModeSetting::dark || (mode == ThemeModeSetting::system && systemIsDark_);
  themeHost_->setTheme(dark ? KorvelTheme::darkThemeForVariant(ThemeVariant::astra)
                            : KorvelTheme::lightThemeForVariant(ThemeVariant::desert));
}

// Takes one log entry as JSON under the method "onLog" and ignores other methods. An entry that
// cannot be read is reported through qDebug and dropped; the exception does not reach the event
// loop.
void DeveloperConsoleStandalone::handleMethodCall(const QString& method, const QString& argument) {
  if (method != QLatin1String("onLog")) return;
  try {
    developerProvider(*container_).addEntry(LogEntry::fromJson(OrderedJson::parse(argument.toStdString())));
  } catch (const std::exception& e) {
    qDebug().noquote() << QStringLiteral("Failed to read a log line for the console: ") + QString::fromUtf8(e.what());
  }
}

// ---- the window host ----

struct InProcessDeveloperWindowHost::Windows {
  // Guarded pointers, so an entry whose window has been deleted reads as null instead of dangling.
  std::map<QString, QPointer<DeveloperConsoleStandalone>> byId;
  int nextId = 0;
};

InProcessDeveloperWindowHost::InProcessDeveloperWindowHost(bool systemIsDark)
    : windows_(std::make_unique<Windows>()), systemIsDark_(systemIsDark) {}

InProcessDeveloperWindowHost::~InProcessDeveloperWindowHost() {
  // Deleting null is allowed, so windows already gone need no check.
  for (auto& [id, window] : windows_->byId) delete window.data();
}

// Gives null both for an unknown id and for a window deleted since; callers treat the two alike.
DeveloperConsoleStandalone* InProcessDeveloperWindowHost::window(const QString& windowId) const {
  const auto it = windows_->byId.find(windowId);
  return it == windows_->byId.end() ? nullptr : it->second.data();
}

QFuture<QString> InProcessDeveloperWindowHost::createWindow(const QString& arguments, bool hiddenAtLaunch) {
  QVariantMap map;
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(arguments.toUtf8(), &error);
  // Arguments that are not a JSON object leave the map empty, and the window opens without a
  // starting log.
  if (error.error == QJsonParseError::NoError && document.isObject()) map = document.object().toVariantMap();
  auto* window = new DeveloperConsoleStandalone(map, systemIsDark_);
  // The console wears the main window's theme and opens beside it.
  if (QWidget* main = navigatorKey().currentContext().window) {
    window->followTheme(KorvelThemeHost::of(main));
    const QScreen* screen = main->screen();
    // Uses the size set by the window's constructor, so this must come after it; the available
    // area leaves out task bars and docks.
    if (screen) window->setGeometry(consoleGeometryBeside(main->frameGeometry(), screen->availableGeometry(),
                                                          window->size()));
  }
  // Counted up before use, so ids run "1", "2", "3" and are not reused within this host, even
  // after a window is gone.
  const QString id = QString::number(++windows_->nextId);
  windows_->byId[id] = window;
  // A hidden window is registered all the same; it collects log lines until showWindow displays
  // it.
  if (!hiddenAtLaunch) window->show();
  return QtFuture::makeReadyFuture(id);
}

QFuture<void> InProcessDeveloperWindowHost::showWindow(const QString& windowId) {
  DeveloperConsoleStandalone* console = window(windowId);
  if (!console) {
    return failedFuture<void>(std::make_exception_ptr(std::runtime_error("no developer console window " +
                                                                         windowId.toStdString())));
  }
  // Clears only the minimized flag, so a maximized window comes back maximized.
  console->setWindowState(console->windowState() & ~Qt::WindowMinimized);
  console->show();
  console->raise();
  console->activateWindow();
  return QtFuture::makeReadyFuture();
}

QFuture<void> InProcessDeveloperWindowHost::invokeMethod(const QString& windowId, const QString& method,
                                                         const QString& argument) {
  DeveloperConsoleStandalone* console = window(windowId);
  if (!console) {
    return failedFuture<void>(std::make_exception_ptr(std::runtime_error("no developer console window " +
                                                                         windowId.toStdString())));
  }
  // Queued: the line reaches the window after the current task, like a message.
  QPointer<DeveloperConsoleStandalone> target(console);
  QMetaObject::invokeMethod(
      console, [target, method, argument] { if (target) target->handleMethodCall(method, argument); },
      Qt::QueuedConnection);
  // Finished means the call was queued, not that the window has handled it; a line that cannot be
  // read does not fail this future.
  return QtFuture::makeReadyFuture();
}

}  // namespace korvel

/*
 * Shows a dark quick finder in a dialog, searches the clip history as the user types and copies
 * the chosen clip back to the clipboard. The field writes straight to the shared
 * searchQueryProvider; clipsProvider then reports its results and rebuildList() builds the
 * matching body. The finder therefore borrows the history's own search, and puts the earlier text
 * back when the dialog finishes. The search field keeps the keyboard, and an event filter on it
 * turns arrows and Enter into list actions. Keys pressed while results load are stored and played
 * out once the list is built.
 */
#include "features/history/presentation/widgets/instant_capture_overlay.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPromise>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>
#include <utility>

#include "core/icons/korvel_icons.h"
#include "core/platform/clip_copy_back.h"
#include "core/widgets/discard_widget.h"
#include "core/state/clips_state.h"
#include "core/state/navigator_key.h"
#include "core/theme/font_scale.h"
#include "core/theme/korvel_colors.h"
#include "core/theme/korvel_theme_host.h"
#include "core/theme/korvel_snack_bar.h"
#include "core/utils/clock.h"
#include "core/models/sensitive_clip_label.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/ink_label.h"
#include "core/widgets/overlay_dialog.h"
#include "features/history/domain/quick_finder_texts.h"
#include "features/history/presentation/widgets/overlay_bodies.h"
#include "features/history/presentation/widgets/palette_tiles.h"

namespace korvel {

namespace {

// The finder is dark whatever the theme.
const QColor kCard(0x16, 0x17, 0x1C);
const QColor kCaptureBorder(255, 255, 255, 28);
const QColor kInk(0xEE, 0xEF, 0xF3);
const QColor kCaptureDim(0xEE, 0xEF, 0xF3, 120);
// Hover and highlight are thin layers of white over the card: an alpha of 16 is about 6 percent,
// 30 about 12 percent.
const QColor kHover(255, 255, 255, 16);
const QColor kHighlight(255, 255, 255, 30);
const QColor kError(0xFF, 0x6B, 0x6B);

// One clip: its payload on up to two lines, then the source and the age.
class FinderClipTile : public QWidget {
 public:
  FinderClipTile(const ClipEvent& clip, std::function<void()> onClick, QWidget* parent)
      : QWidget(parent), onClick_(std::move(onClick)) {
    setObjectName(QStringLiteral("finderClipTile"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 9, 14, 9);
    column->setSpacing(3);
    // If there is a masked label, it replaces the payload in the tile and, through the label's
    // text, in the accessible name. Copying still uses the clip's real payload.
    const std::optional<QString> masked = maskedClipLabel(clip);
    auto* payload = new ClampedText(masked ? *masked : finderPayloadLine(clip.payload), 2, this);
    payload->setObjectName(QStringLiteral("finderPayload"));
    payload->setFont(pixelFont(font(), 13, QFont::Normal));
    payload->setColor(kInk);
    column->addWidget(payload);
    // The age is worked out once, when the tile is built, and stays as it is until the list is
    // rebuilt. A clip from "Notes" reads "Notes • " and the age; with no source, or an empty one,
    // the age stands alone.
    QString meta = finderClipAge(clip.timestamp, clockNowDateTime());
    if (clip.sourceApp && !clip.sourceApp->isEmpty()) meta = *clip.sourceApp + QStringLiteral(" • ") + meta;
    auto* line = inkLabel(meta, pixelFont(font(), 11, QFont::Normal), kCaptureDim, this);
    line->setObjectName(QStringLiteral("finderMeta"));
    column->addWidget(line);
    setAccessibleName(payload->text());
  }

  // The keyboard's row: a brighter fill and a ring in the accent.
  void setHighlighted(bool highlighted) {
    // keyboardSelectionChanged() calls this on every row, so the early return limits repainting to
    // the rows that change.
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    update();
  }
  bool isHighlighted() const { return highlighted_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    // A plain row paints nothing and lets the card show through. When a row is both hovered and
    // highlighted, the highlight wins.
    if (!underMouse() && !highlighted_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(4.5, 1.5, -4.5, -1.5);
    if (highlighted_) {
      // The card is dark in every theme: the theme's accent, made to read on it.
      p.setPen(QPen(readableOn(korvelColors(this).accent, kCard), 1.5));
      p.setBrush(kHighlight);
    } else {
      p.setPen(Qt::NoPen);
      p.setBrush(kHover);
    }
    p.drawRoundedRect(area, 8, 8);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // The click counts on release inside the tile, so dragging off before letting go cancels it.
    // Copying closes the dialog that holds this tile, so nothing here is touched after the
    // callback.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick_) {
      onClick_();
      return;
    }
    QWidget::mouseReleaseEvent(event);
  }
  void enterEvent(QEnterEvent* event) override {
    update();
    QWidget::enterEvent(event);
  }
  void leaveEvent(QEvent* event) override {
    update();
    QWidget::leaveEvent(event);
  }

 private:
  std::function<void()> onClick_;
  bool highlighted_ = false;
};

}  // namespace

namespace {
// The finder on screen and when it closes: one at a time.
QPointer<OverlayDialog> shown;
// Kept beside the dialog so that a repeated show() can hand back the same future as the first
// call. The QPointer above clears itself when the dialog is destroyed.
QFuture<void> shownClosed;
}  // namespace

// A dialog that is hidden but not yet destroyed counts as gone, so a new finder can open in the
// meantime.
OverlayDialog* InstantCaptureOverlay::shownDialog() { return shown && shown->isVisible() ? shown.data() : nullptr; }

// Returns at once; the future finishes when the dialog object is destroyed, not when it is merely
// hidden.
QFuture<void> InstantCaptureOverlay::show(QWidget* context) {
  // One finder at a time: the hotkey pressed again gives the keyboard back
  // to the one on screen.
  if (shown && shown->isVisible()) {
    shown->raise();
    shown->activateWindow();
    if (auto* finder = shown->findChild<InstantCaptureOverlay*>()) finder->searchField()->setFocus();
    return shownClosed;
  }
  // QPromise cannot be copied, so it is shared between this function and the handler that finishes
  // it.
  auto closed = std::make_shared<QPromise<void>>();
  closed->start();
  const NavigatorKey::Context main = navigatorKey().currentContext();
  if (!main) {
    // With no main window there is nothing to search, and the future is returned already finished
    // so that a caller waiting on it does not hang.
    closed->finish();
    return closed->future();
  }
  auto* dialog = new OverlayDialog(context ? context : main.window, QStringLiteral("Dismiss"));
  dialog->setObjectName(QStringLiteral("instantCaptureDialog"));
  // The barrier is "Dismiss" to assistive technology; the window is the finder.
  dialog->setWindowTitle(QStringLiteral("Quick Clip Finder"));
  // The finder's close callback may run when the dialog no longer exists; the guarded pointer
  // turns that into a no-op.
  QPointer<OverlayDialog> guard = dialog;
  auto* finder = new InstantCaptureOverlay(*main.container, [guard] {
    if (guard) guard->reject();
  }, dialog);
  dialog->setCard(finder, QSize(kWidth, kHeight), OverlayDialog::CardHeight::fixed);
  // Tied to the dialog's finished signal rather than to copying, so the history search also comes
  // back when the finder is dismissed without a choice.
  QObject::connect(dialog, &QDialog::finished, finder, [finder] { finder->restoreHistorySearch(); });
  // The application object is the context here because the dialog and the finder are both on their
  // way out when this runs.
  QObject::connect(dialog, &QObject::destroyed, QCoreApplication::instance(), [closed] { closed->finish(); });
  dialog->open();
  finder->searchField()->setFocus();
  shown = dialog;
  shownClosed = closed->future();
  return closed->future();
}

// The current history search is saved in the initialiser list, before typing can replace it. With
// "invoice" saved and "abc" typed, the provider holds "abc" until the dialog finishes, then
// "invoice" again.
InstantCaptureOverlay::InstantCaptureOverlay(ProviderContainer& container, std::function<void()> close, QWidget* parent)
    : QWidget(parent),
      container_(container),
      close_(std::move(close)),
      historySearch_(searchQueryProvider(container).state()) {
  setObjectName(QStringLiteral("instantCaptureOverlay"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QVBoxLayout;
  header->setContentsMargins(20, 18, 20, 12);
  header->setSpacing(12);
  auto* badges = new QHBoxLayout;
  badges->setSpacing(10);
  auto* badge = inkLabel(QStringLiteral("HALVEX"), monospaceFont(10, QFont::Bold), kInk, this);
  badge->setObjectName(QStringLiteral("finderBadge"));
  badge->setStyleSheet(QStringLiteral("QLabel { background: rgba(255,255,255,20); border-radius: 4px; padding: 2px 6px; }"));
  badges->addWidget(badge);
  badges->addWidget(inkLabel(QStringLiteral("CANVASSING EVERYTHING"), pixelFont(font(), 10, QFont::Bold, 1.1), kCaptureDim, this));
  badges->addStretch(1);
  header->addLayout(badges);
  auto* searchRow = new QHBoxLayout;
  searchRow->setSpacing(10);
  searchRow->addWidget(KorvelIcons::icon(QStringLiteral("search"), 18, kCaptureDim, this));
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("finderSearchField"));
  field_->setFrame(false);
  field_->setPlaceholderText(QStringLiteral("Find anything..."));
  field_->setFont(pixelFont(font(), 17, QFont::Normal));
  QPalette fieldPalette = field_->palette();
  fieldPalette.setColor(QPalette::Text, kInk);
  fieldPalette.setColor(QPalette::PlaceholderText, kCaptureDim);
  fieldPalette.setColor(QPalette::Base, Qt::transparent);
  field_->setPalette(fieldPalette);
  field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; }").arg(kInk.name()));
  searchRow->addWidget(field_, 1);
  header->addLayout(searchRow);
  column->addLayout(header);

  auto* line = new QFrame(this);
  line->setFixedHeight(1);
  // The same white at alpha 28 as kCaptureBorder, written out again for the style sheet here and
  // in the footer line; change them together.
  line->setStyleSheet(QStringLiteral("background: rgba(255,255,255,28);"));
  column->addWidget(line);

  // Holds the one body that changes. The header and footer around it stay in place while
  // showBody() swaps its content.
  bodyHolder_ = new QVBoxLayout;
  bodyHolder_->setContentsMargins(0, 0, 0, 0);
  column->addLayout(bodyHolder_, 1);

  auto* footerLine = new QFrame(this);
  footerLine->setFixedHeight(1);
  footerLine->setStyleSheet(QStringLiteral("background: rgba(255,255,255,28);"));
  column->addWidget(footerLine);
  auto* footer = new QHBoxLayout;
  footer->setContentsMargins(20, 10, 20, 12);
  footer->addWidget(inkLabel(QStringLiteral("Select a clip to copy to clipboard"), pixelFont(font(), 11, QFont::Normal),
                             kCaptureDim, this));
  footer->addStretch(1);
  footer->addWidget(new KeyCap(QStringLiteral("\u2191\u2193"), QStringLiteral("to move"), kInk, this));
  footer->addSpacing(12);
  footer->addWidget(new KeyCap(QStringLiteral("ENTER"), QStringLiteral("to copy"), kInk, this));
  footer->addSpacing(12);
  footer->addWidget(new KeyCap(QStringLiteral("ESC"), QStringLiteral("to close"), kInk, this));
  column->addLayout(footer);

  // Every change of the text is the history search at once; the field starts
  // empty and the list shows the history as currently filtered.
  connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
    // A new search starts on its first hit.
    setKeyboardSelectedIndex(0);
    // Stored keys belonged to the previous text. They are dropped before the query is set, so a
    // rebuild that follows cannot apply them to the new results.
    pendingSteps_ = 0;
    pendingCopy_ = false;
    searchQueryProvider(container_).set(text);
  });
  // Arrows and Enter reach the list only through this filter, so the field has to hold the focus
  // for the keyboard to work.
  field_->installEventFilter(this);
  connect(&clipsProvider(container_), &NotifierBase::changed, this, &InstantCaptureOverlay::rebuildList);
  rebuildList();
}

// Builds a fresh body for the provider's state, testing in turn for an error, no value yet, an
// empty list and a filled one. Stored keys survive only the loading case: an error or an empty
// list drops them, so that an old Enter cannot copy something from a later search.
void InstantCaptureOverlay::rebuildList() {
  const AsyncValue<std::vector<ClipSearchResult>> state = clipsProvider(container_).state();
  if (const auto* error = state.error()) {
    pendingSteps_ = 0;
    pendingCopy_ = false;
    QLabel* text = overlayErrorBody(error->message, font(), kError, 0, this);
    text->setObjectName(QStringLiteral("finderError"));
    showBody(text, QStringLiteral("error"));
    return;
  }
  const std::optional<std::vector<ClipSearchResult>> list = state.value();
  if (!list) {
    showBody(overlayLoadingBody(20, 0, this), QStringLiteral("loading"));
    return;
  }
  if (list->empty()) {
    pendingSteps_ = 0;
    pendingCopy_ = false;
    auto* text = inkLabel(QStringLiteral("No results found"), font(), kCaptureDim, this);
    text->setObjectName(QStringLiteral("finderEmpty"));
    text->setAlignment(Qt::AlignCenter);
    showBody(text, QStringLiteral("empty"));
    return;
  }
  // Filled before showBody(), which leaves clips_ alone for a list body but clears it for the
  // others. clips_ and rows_ must keep the same order, since one keyboard index serves both.
  clips_.clear();
  for (const ClipSearchResult& result : *list) clips_.push_back(result.clip);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("finderList"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Without this, a click or Tab could take the focus from the search field, and with it the key
  // handling.
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  auto* content = new QWidget(scroll);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(6, 6, 6, 6);
  column->setSpacing(0);
  std::vector<QWidget*> rows;
  for (const ClipEvent& clip : clips_) {
    // The clip is captured by value, so the tile does not depend on clips_, which later rebuilds
    // clear.
    auto* tile = new FinderClipTile(clip, [this, clip] { copyClip(clip); }, content);
    column->addWidget(tile);
    rows.push_back(tile);
  }
  column->addStretch(1);
  scroll->setWidget(content);
  showBody(scroll, QStringLiteral("list"));
  // Set only after showBody() has discarded the old tiles, so that from here on the navigation
  // works on the new ones.
  rows_ = std::move(rows);
  list_ = scroll;
  clampKeyboardSelection();
  // The new tiles start without a highlight, and the selected index may not have changed, so the
  // highlight is applied explicitly.
  keyboardSelectionChanged();
  // Stored steps are taken and reset in one go, then applied as a sum: Down, Down, Up leaves +1,
  // which moves the selection from row 0 to row 1.
  const int steps = std::exchange(pendingSteps_, 0);
  if (steps != 0) setKeyboardSelectedIndex(keyboardSelectedIndex() + steps, navigationOptions());
  // Runs after the steps, so Down, Down, Enter typed while loading copies row 2. The list is known
  // not to be empty at this point, so the selected row exists.
  if (std::exchange(pendingCopy_, false)) copyClip(clips_[static_cast<size_t>(keyboardSelectedIndex())]);
}

// Takes the place of the previous body. For anything but a list, the clips and the pointers into
// the old body are cleared first, so Enter and scrolling find nothing to act on.
void InstantCaptureOverlay::showBody(QWidget* body, const QString& name) {
  if (name != QLatin1String("list")) {
    clips_.clear();
    rows_.clear();
    list_ = nullptr;
  }
  discardWidget(body_);
  body_ = body;
  shownBody_ = name;
  bodyHolder_->addWidget(body, 1);
}

// Copies the clip, shows a message and closes. The clip may be a reference into clips_, which a
// rebuild set off by closing can clear, so it must not be read after close_().
void InstantCaptureOverlay::copyClip(const ClipEvent& clip) {
  // Once closing has begun, a second click or Enter does nothing.
  if (closing_) return;
  // The payload exactly as stored (line breaks and tabs stay); pictures and files as such.
  copyClipBack(clip.id, clip.contentType, clip.payload);
  // A finder that is not visible has still copied the clip, but shows no message and does not
  // close.
  if (!isVisible()) return;
  closing_ = true;
  const NavigatorKey::Context main = navigatorKey().currentContext();
  // The message goes to the main window, or failing that to the dialog's parent, because the
  // finder itself is about to disappear.
  if (QWidget* target = main ? main.window : window()->parentWidget()) {
    showJoyfulSnackBar(target, QStringLiteral("Copied to clipboard"));
    if (KorvelSnackBar* bar = currentSnackBar(target)) bar->setDisplayMs(kCopiedMessageMs);
  }
  close_();
}

InstantCaptureOverlay::~InstantCaptureOverlay() = default;

// Run by the dialog's finished signal. It sets the provider and leaves the field's text alone.
void InstantCaptureOverlay::restoreHistorySearch() {
  // What was typed here searched the history only while the finder was open.
  searchQueryProvider(container_).set(historySearch_);
}

KeyboardNavigationMixin::Options InstantCaptureOverlay::navigationOptions() {
  Options options;
  options.scrollIntoView = [this](int index) {
    // The range check covers moments when no list is shown: list_ is then null and rows_ is empty.
    // The margin of 4 keeps a little space above or below the row.
    if (list_ && index >= 0 && index < static_cast<int>(rows_.size())) list_->ensureWidgetVisible(rows_[index], 0, 4);
  };
  return options;
}

// The cast holds because rows_ is filled only in rebuildList(), and only with FinderClipTile
// objects.
void InstantCaptureOverlay::keyboardSelectionChanged() {
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i)
    static_cast<FinderClipTile*>(rows_[i])->setHighlighted(i == keyboardSelectedIndex());
}

// Returning true keeps a key from the field. Only the arrows and Enter are held back; other keys
// go on to the field, so typing continues even while results load.
bool InstantCaptureOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (shownBody_ == QLatin1String("loading")) {
      // Keys typed ahead of the results: they act on the list once it is in.
      switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
          // A held arrow counts as one step, since auto-repeat would otherwise pile up moves the
          // user cannot see yet.
          if (!key->isAutoRepeat()) pendingSteps_ += key->key() == Qt::Key_Down ? 1 : -1;
          return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
          if (!key->isAutoRepeat()) pendingCopy_ = true;
          return true;
        default: break;
      }
    }
    switch (key->key()) {
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_Return:
      case Qt::Key_Enter:
        handleKeyboardNavigation(
            *key,
            [this](int index) {
              // clips_ is empty unless a list is shown, so the check keeps Enter from reading past
              // its end.
              if (index >= 0 && index < static_cast<int>(clips_.size())) copyClip(clips_[static_cast<size_t>(index)]);
            },
            navigationOptions());
        // Held arrows, and Enter with nothing listed, stop here too.
        return true;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Draws the rounded card itself; the list and the field above it have transparent backgrounds so
// that it shows through.
void InstantCaptureOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kCaptureBorder, 1));
  p.setBrush(kCard);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

}  // namespace korvel

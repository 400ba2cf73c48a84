/*
 * Builds the sheet for adding content by hand, its clickable rows, and the two pickers that put
 * existing clips or saved searches into a folder. A click on a row closes the sheet and then
 * starts its action, either a service from historyPaneServices() or one of the pickers. A picker
 * gets a function that turns a query into rows and delivers them again whenever the data behind
 * them changes. Choosing a row starts the change in the collection and closes the picker once that
 * has succeeded. The container is held by plain pointer throughout, so it must outlive the sheet,
 * the pickers and their callbacks.
 */
#include "core/widgets/add_content_sheet.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/font_scale.h"
#include "core/async/future_utils.h"
#include "core/icons/korvel_icons.h"
#include "core/platform/clipboard_text.h"
#include "core/state/folder_state.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/history_pane_services.h"
#include "core/widgets/resource_picker.h"
#include "core/models/sensitive_clip_label.h"

namespace korvel {

namespace {

// The first `count` characters (whole code points) of `text`, and "..." when it was longer.
QString cutCharacters(const QString& text, int count) {
  // UTF-32 gives one element per code point, so the cut cannot split a surrogate pair: an emoji
  // counts as one although it takes two QChars.
  const QList<uint> points = text.toUcs4();
  if (points.size() <= count) return text;
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), count) + QStringLiteral("...");
}

// `text` in at most two lines of `width`: the first as it wraps, the second
// cut with an ellipsis.
QString twoLines(const QString& text, const QFont& font, int width) {
  // Only the first line is laid out, to learn where it breaks. If it takes 60 of 100 characters,
  // `rest` is 60 and the remaining 40 go on the second line, elided to the same width. Text that
  // fits on one line comes back unchanged.
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine first = layout.createLine();
  if (!first.isValid()) {
    layout.endLayout();
    return text;
  }
  first.setLineWidth(width);
  const int rest = first.textStart() + first.textLength();
  layout.endLayout();
  if (rest >= text.size()) return text;
  // Trimming both halves drops the blanks at the break, so the second line does not begin with a
  // space.
  return text.left(rest).trimmed() + QLatin1Char('\n') +
         QFontMetrics(font).elidedText(text.mid(rest).trimmed(), Qt::ElideRight, width);
}

QAbstractButton* actionRow(const QString& icon, const QString& label, const std::optional<QString>& hint,
                           const std::optional<QString>& subtitle, QWidget* parent) {
  return new AddContentRow(icon, label, hint, subtitle, parent);
}

}  // namespace

// The labels and the icon are child widgets in a layout; the button supplies the click, the focus
// and the highlight behind them. The object name is the label, by which a row can be found.
AddContentRow::AddContentRow(const QString& icon, const QString& label, const std::optional<QString>& hint,
                             const std::optional<QString>& subtitle, QWidget* parent)
    : QAbstractButton(parent), subtitle_(subtitle.value_or(QString())) {
  setObjectName(label);
  setText(label);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The tooltip carries the whole subtitle, since the visible one may be cut.
  setToolTip(subtitle.value_or(label));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(14);
  icon_ = KorvelIcons::icon(icon, 20, accentInk(parent), this);
  // With a subtitle the text column grows taller, so the icon stays at the top beside the name
  // instead of sinking to the middle.
  row->addWidget(icon_, 0, subtitle ? Qt::AlignTop : Qt::AlignVCenter);
  auto* text = new QVBoxLayout;
  text->setSpacing(2);
  auto* top = new QHBoxLayout;
  top->setSpacing(10);
  auto* name = new QLabel(label, this);
  QFont medium = name->font();
  medium.setWeight(QFont::Medium);
  name->setFont(medium);
  top->addWidget(name);
  if (hint) {
    // A key hint only: the sheet binds no keys.
    hint_ = new QLabel(*hint, this);
    hint_->setObjectName(QStringLiteral("keyHint"));
    QFont small = hint_->font();
    small.setBold(true);
    small = smallerFont(small, 3);
    hint_->setFont(small);
    hint_->setForegroundRole(QPalette::PlaceholderText);
    top->addWidget(hint_);
  }
  top->addStretch();
  text->addLayout(top);
  if (subtitle) {
    // Two lines at most, cut with an ellipsis.
    auto* sub = new QLabel(this);
    sub->setObjectName(QStringLiteral("rowSubtitle"));
    sub->setForegroundRole(QPalette::PlaceholderText);
    QFont small = sub->font();
    small = smallerFont(small, 2);
    sub->setFont(small);
    // The sheet is 480 wide, which leaves the text column about 380.
    sub->setText(twoLines(subtitle->simplified(), small, 380));
    text->addWidget(sub);
  }
  row->addLayout(text, 1);
  // Mouse events then reach the button itself wherever on the text they fall. This must come after
  // all labels are made, as findChildren sees only those that exist.
  for (QLabel* l : findChildren<QLabel*>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString AddContentRow::keyHint() const { return hint_ ? hint_->text() : QString(); }

// The vertical size policy is Fixed, so this hint sets the row's height, with or without a
// subtitle.
QSize AddContentRow::sizeHint() const { return layout()->sizeHint(); }

// Paints only the highlight, as the children draw themselves over it. Keyboard focus lights a row
// just as the pointer does, and a disabled row is never lit.
void AddContentRow::paintEvent(QPaintEvent*) {
  if (!(underMouse() || hasFocus()) || !isEnabled()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(korvelColors(this).hoverFill);
  p.drawRoundedRect(QRectF(rect()), 8, 8);
}

// paintEvent reads the hover state itself, so entering and leaving need only ask for a repaint.
void AddContentRow::enterEvent(QEnterEvent* event) {
  update();
  QAbstractButton::enterEvent(event);
}

void AddContentRow::leaveEvent(QEvent* event) {
  update();
  QAbstractButton::leaveEvent(event);
}

// The icon keeps the colour it was given, so it has to be set again when the theme's palette or
// the enabled state changes; the highlight needs no such step.
void AddContentRow::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
  if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange) {
    const QColor accent = korvelColors(this).accent;
    icon_->setColor(isEnabled() ? accent : withOpacity(accent, 0.38));
  }
}

QString previewClipboard(const std::optional<QString>& text) {
  if (!text) return QStringLiteral("Clipboard is empty");
  const QString trimmed = text->trimmed();
  if (trimmed.isEmpty()) return QStringLiteral("Clipboard is empty");
  // A password or token just copied is named, not shown.
  if (const std::optional<QString> masked = maskedTextLabel(trimmed)) return *masked;
  // A text of 200 characters becomes its first 140 and three dots.
  return cutCharacters(trimmed, 140);
}

// Without a folder the sheet imports into the Inbox and leaves out the two linking rows.
// `clipboardText` serves only the preview; the paste action hands importText just the container
// and the folder.
AddContentSheet::AddContentSheet(ProviderContainer& container, std::optional<qint64> folderId,
                                 const std::optional<QString>& clipboardText, QWidget* context, QWidget* parent)
    : QDialog(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(folderId ? QStringLiteral("Add to Folder") : QStringLiteral("Import Content"));
  setFixedWidth(480);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(20, 20, 20, 16);
  box->setSpacing(4);
  auto* title = new QLabel(windowTitle(), this);
  title->setObjectName(QStringLiteral("sheetTitle"));
  QFont bold = title->font();
  bold.setBold(true);
  bold = scaledFont(bold, 1.3);
  title->setFont(bold);
  box->addWidget(title);
  auto* lead = new QLabel(folderId ? QStringLiteral("Add resources to this research hub.")
                                   : QStringLiteral("New items will be added to the Inbox."),
                          this);
  lead->setForegroundRole(QPalette::PlaceholderText);
  box->addWidget(lead);
  box->addSpacing(12);

  const HistoryPaneServices& services = historyPaneServices();
  // The view may be destroyed while the sheet is open. The pointer then turns null, and a picker
  // opened afterwards simply has no parent.
  QPointer<QWidget> from(context);
  ProviderContainer* c = &container;
  // Every row closes the sheet first, then starts its action without waiting for it.
  const auto addRow = [this, box](QAbstractButton* row, bool available, std::function<void()> action) {
    // A service that is not set leaves its row visible but disabled, so the order of the rows
    // stays the same.
    if (!available) {
      row->setEnabled(false);
      row->setToolTip(QStringLiteral("Not available in this build"));
    }
    connect(row, &QAbstractButton::clicked, this, [this, action] {
      // Closing deletes the sheet, but only later from the event loop, so `action` is still valid
      // on the next line. The actions capture the container and the folder, never the sheet,
      // because their work goes on after it is gone.
      close();
      action();
    });
    box->addWidget(row);
    rows_.append(row);
  };
  addRow(actionRow("upload", "Import Local Files", QStringLiteral("Ctrl+O"), std::nullopt, this),
         bool(services.pickAndImport), [c, folderId] {
           fireAndForget(historyPaneServices().pickAndImport(*c, folderId), QStringLiteral("Import Local Files"));
         });
  addRow(actionRow("link", "Import URL", QStringLiteral("Ctrl+L"), std::nullopt, this), bool(services.importUrl),
         [c, folderId, from] {
           fireAndForget(historyPaneServices().importUrl(*c, folderId, from.data()), QStringLiteral("Import URL"));
         });
  addRow(actionRow("clipboard", "Paste Clipboard", QStringLiteral("Ctrl+V"), previewClipboard(clipboardText), this),
         bool(services.importText), [c, folderId] {
           fireAndForget(historyPaneServices().importText(*c, folderId), QStringLiteral("Paste Clipboard"));
         });
  // These rows link into a folder, so they need one. They open pickers defined below rather than
  // optional services, hence the fixed `true`.
  if (folderId) {
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    box->addWidget(divider);
    addRow(actionRow("search", "Link Saved Search", std::nullopt, std::nullopt, this), true,
           [c, folderId, from] { showSavedSearchPicker(*c, folderId, from.data()); });
    addRow(actionRow("add", "Add Existing Clip", std::nullopt, std::nullopt, this), true,
           [c, folderId, from] { showClipPicker(*c, folderId, from.data()); });
  }
  box->addSpacing(8);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  box->addWidget(buttons);
}

QFuture<void> showAddContentSheet(ProviderContainer& container, std::optional<qint64> folderId, QWidget* context) {
  // A password manager's secret is neither previewed nor imported.
  const std::optional<QString> text = clipboardPlainText();
  if (!context) return QtFuture::makeReadyFuture();
  auto* sheet = new AddContentSheet(container, folderId, text, context, context->window());
  sheet->setObjectName(QStringLiteral("addContentSheet"));
  // open() shows the sheet window-modally and returns at once, so the finished future says nothing
  // about what the user chose. The sheet deletes itself on closing.
  sheet->open();
  return QtFuture::makeReadyFuture();
}

// Without a folder there is nothing to add to, and no picker opens. For a query the function given
// to the picker starts a database watch tied to `owner`, and each change of that watch delivers a
// fresh set of rows.
void showClipPicker(ProviderContainer& container, std::optional<qint64> folderId, QWidget* context) {
  if (!folderId) return;
  ProviderContainer* c = &container;
  const qint64 folder = *folderId;
  globalClipsProvider(container);  // the picker keeps the recent clips subscribed
  QWidget* parent = context ? context->window() : nullptr;
  auto* picker = new ResourcePicker(
      QStringLiteral("Add Existing Clip"),
      [c, folder](const QString& query, QObject* owner, std::function<void(PickerState)> deliver) {
        const QString trimmed = query.trimmed();
        KorvelDatabase& db = dbProvider(*c);
        // The owner's parent is expected to be the picker's dialog. Should the cast give null,
        // choosing a row still adds the clip, but no dialog is closed.
        auto* picker = qobject_cast<QDialog*>(owner->parent());
        const auto rowsOf = [c, folder, picker](const std::vector<ClipEvent>& clips) {
          std::vector<PickerRow> rows;
          for (const ClipEvent& clip : clips) {
            const QString id = clip.id;
            // Adding runs asynchronously and the user may close the picker meanwhile, so each row
            // holds a guarded pointer.
            QPointer<QDialog> dialog(picker);
            rows.push_back(PickerRow{
                clip.contentType == QLatin1String("url") ? QStringLiteral("link") : QStringLiteral("document"),
                maskedClipLabel(clip).value_or(cutCharacters(clip.payload.simplified(), 100)),
                clip.tag.value_or(QStringLiteral("#Untagged")),
                [c, folder, id, dialog] {
                  QFuture<void> added = collectionManagerProvider(*c).addClipToCollection(id, folder);
                  fireAndForget(added, QStringLiteral("Add Existing Clip"));
                  // then() needs a living context object, so the application stands in when the
                  // dialog is already gone. The continuation takes no future, so it is skipped
                  // when adding fails, and the picker stays open.
                  added.then(dialog.data() ? static_cast<QObject*>(dialog.data()) : QCoreApplication::instance(),
                             [dialog] {
                               if (dialog) dialog->accept();
                             });
                }});
          }
          return rows;
        };
        // Serves both kinds of watch: `toClips` brings the value of either into a list of clips,
        // and the rest is shared.
        const auto follow = [owner, deliver, rowsOf](auto watch, auto toClips) {
          auto* raw = watch.release();
          // release() gives up the smart pointer's ownership and the new parent takes it over, so
          // the watch ends with `owner`. Without a parent it would leak.
          raw->setParent(owner);
          QObject::connect(raw, &QueryWatchBase::changed, owner, [raw, deliver, rowsOf, toClips] {
            // A value takes precedence over an error, and with neither nothing is delivered.
            if (const auto v = raw->value()) {
              deliver(PickerState::data(rowsOf(toClips(*v))));
            } else if (const auto* e = raw->state().error()) {
              deliver(PickerState::failure(e->error, e->message));
            }
          });
        };
        // A blank query lists clips without searching; any other goes to the full-text search.
        // Both stop at 100 clips, and search results are reduced to the clip they hold.
        if (trimmed.isEmpty()) {
          follow(db.watchAllClips(100), [](const std::vector<ClipEvent>& v) { return v; });
        } else {
          follow(db.watchSearchClipsFts(trimmed, 100), [](const std::vector<ClipSearchResult>& v) {
            std::vector<ClipEvent> clips;
            for (const auto& r : v) clips.push_back(r.clip);
            return clips;
          });
        }
      },
      false, parent);
  picker->setAttribute(Qt::WA_DeleteOnClose);
  picker->setObjectName(QStringLiteral("clipPicker"));
  picker->open();
}

// Unlike the clip picker this one runs no query of its own: it filters the provider's list of
// unlinked searches in memory and does so again whenever that list changes.
void showSavedSearchPicker(ProviderContainer& container, std::optional<qint64> folderId, QWidget* context) {
  if (!folderId) return;
  ProviderContainer* c = &container;
  const qint64 folder = *folderId;
  QWidget* parent = context ? context->window() : nullptr;
  auto* picker = new ResourcePicker(
      QStringLiteral("Link Discovery"),
      [c, folder](const QString& query, QObject* owner, std::function<void(PickerState)> deliver) {
        auto& searches = unlinkedSearchesProvider(*c);
        auto* picker = qobject_cast<QDialog*>(owner->parent());
        const auto push = [c, folder, query, deliver, picker, &searches] {
          const auto& state = searches.state();
          // An error is reported first, then a missing value counts as loading, and only a present
          // list yields rows, possibly none.
          if (const auto* e = state.error()) {
            deliver(PickerState::failure(e->error, e->message));
            return;
          }
          const auto list = state.value();
          if (!list) {
            deliver(PickerState::loading());
            return;
          }
          std::vector<PickerRow> rows;
          for (const SavedSearch& search : *list) {
            // An empty query is contained in every string, so it keeps the whole list.
            if (!search.query.contains(query, Qt::CaseInsensitive)) continue;
            const qint64 id = search.id;
            QPointer<QDialog> dialog(picker);
            rows.push_back(PickerRow{QStringLiteral("search"), search.query, search.filterDescription,
                                     [c, folder, id, dialog] {
                                       QFuture<void> linked =
                                           collectionManagerProvider(*c).addSearchToCollection(id, folder);
                                       fireAndForget(linked, QStringLiteral("Link Saved Search"));
                                       // As with clips, the application replaces a closed dialog
                                       // as context, and a failed link leaves the picker open.
                                       linked.then(dialog.data() ? static_cast<QObject*>(dialog.data())
                                                                 : QCoreApplication::instance(),
                                                   [dialog] {
                                                     if (dialog) dialog->accept();
                                                   });
                                     }});
          }
          deliver(PickerState::data(std::move(rows)));
        };
        // The signal reports only later changes, so push() is also called once for the present
        // state. With `owner` as context the connection ends when it is destroyed, although the
        // provider lives on.
        QObject::connect(&searches, &NotifierBase::changed, owner, push);
        push();
      },
      true, parent);
  picker->setAttribute(Qt::WA_DeleteOnClose);
  picker->setObjectName(QStringLiteral("savedSearchPicker"));
  picker->open();
}

}  // namespace korvel

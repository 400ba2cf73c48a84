#include "core/widgets/add_content_sheet.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/async/future_utils.h"
#include "core/icons/korvel_icons.h"
#include "core/platform/clipboard_text.h"
#include "core/state/folder_state.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/history_pane_services.h"
#include "core/widgets/resource_picker.h"

namespace korvel {

namespace {

// The first `count` characters (whole code points) of `text`, and "..." when it was longer.
QString cutCharacters(const QString& text, int count) {
  const QList<uint> points = text.toUcs4();
  if (points.size() <= count) return text;
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), count) + QStringLiteral("...");
}

QAbstractButton* actionRow(const QString& icon, const QString& label, const std::optional<QString>& hint,
                           const std::optional<QString>& subtitle, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(label);
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setAutoRaise(true);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  button->setIcon(QIcon(QPixmap::fromImage(KorvelIcons::render(icon, 20, korvelColors(parent).accent))));
  button->setIconSize(QSize(20, 20));
  QString text = label;
  if (hint) text += QStringLiteral("    ") + *hint;
  if (subtitle) text += QLatin1Char('\n') + *subtitle;
  button->setText(text);
  button->setToolTip(subtitle.value_or(label));
  return button;
}

}  // namespace

QString previewClipboard(const std::optional<QString>& text) {
  if (!text) return QStringLiteral("Clipboard is empty");
  const QString trimmed = text->trimmed();
  if (trimmed.isEmpty()) return QStringLiteral("Clipboard is empty");
  return cutCharacters(trimmed, 140);
}

AddContentSheet::AddContentSheet(ProviderContainer& container, std::optional<qint64> folderId,
                                 const std::optional<QString>& clipboardText, QWidget* context, QWidget* parent)
    : QDialog(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(folderId ? QStringLiteral("Add to Folder") : QStringLiteral("Import Content"));
  setFixedWidth(480);
  auto* box = new QVBoxLayout(this);
  auto* title = new QLabel(windowTitle(), this);
  QFont bold = title->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.3);
  title->setFont(bold);
  box->addWidget(title);
  box->addWidget(new QLabel(folderId ? QStringLiteral("Add resources to this research hub.")
                                     : QStringLiteral("New items will be added to the Inbox."),
                            this));

  const HistoryPaneServices& services = historyPaneServices();
  QPointer<QWidget> from(context);
  ProviderContainer* c = &container;
  // Every row closes the sheet first, then starts its action without waiting for it.
  const auto addRow = [this, box](QAbstractButton* row, bool available, std::function<void()> action) {
    if (!available) {
      row->setEnabled(false);
      row->setToolTip(QStringLiteral("Not available in this build"));
    }
    connect(row, &QAbstractButton::clicked, this, [this, action] {
      close();
      action();
    });
    box->addWidget(row);
    rows_.append(row);
  };
  addRow(actionRow("upload", "Import Local Files", QStringLiteral("Cmd+O"), std::nullopt, this),
         bool(services.pickAndImport), [c, folderId] {
           fireAndForget(historyPaneServices().pickAndImport(*c, folderId), QStringLiteral("Import Local Files"));
         });
  addRow(actionRow("link", "Import URL", QStringLiteral("Cmd+L"), std::nullopt, this), bool(services.importUrl),
         [c, folderId, from] {
           fireAndForget(historyPaneServices().importUrl(*c, folderId, from.data()), QStringLiteral("Import URL"));
         });
  addRow(actionRow("clipboard", "Paste Clipboard", QStringLiteral("Cmd+V"), previewClipboard(clipboardText), this),
         bool(services.importText), [c, folderId] {
           fireAndForget(historyPaneServices().importText(*c, folderId), QStringLiteral("Paste Clipboard"));
         });
  if (folderId) {
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    box->addWidget(divider);
    addRow(actionRow("search", "Link Saved Search", std::nullopt, std::nullopt, this), true,
           [c, folderId, from] { showSavedSearchPicker(*c, folderId, from.data()); });
    addRow(actionRow("add", "Add Existing Clip", std::nullopt, std::nullopt, this), true,
           [c, folderId, from] { showClipPicker(*c, folderId, from.data()); });
  }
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
  sheet->open();
  return QtFuture::makeReadyFuture();
}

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
        auto* picker = qobject_cast<QDialog*>(owner->parent());
        const auto rowsOf = [c, folder, picker](const std::vector<ClipEvent>& clips) {
          std::vector<PickerRow> rows;
          for (const ClipEvent& clip : clips) {
            const QString id = clip.id;
            QPointer<QDialog> dialog(picker);
            rows.push_back(PickerRow{
                clip.contentType == QLatin1String("url") ? QStringLiteral("link") : QStringLiteral("document"),
                cutCharacters(clip.payload.simplified(), 100), clip.tag.value_or(QStringLiteral("#Untagged")),
                [c, folder, id, dialog] {
                  QFuture<void> added = collectionManagerProvider(*c).addClipToCollection(id, folder);
                  fireAndForget(added, QStringLiteral("Add Existing Clip"));
                  added.then(dialog.data() ? static_cast<QObject*>(dialog.data()) : QCoreApplication::instance(),
                             [dialog] {
                               if (dialog) dialog->accept();
                             });
                }});
          }
          return rows;
        };
        const auto follow = [owner, deliver, rowsOf](auto watch, auto toClips) {
          auto* raw = watch.release();
          raw->setParent(owner);
          QObject::connect(raw, &QueryWatchBase::changed, owner, [raw, deliver, rowsOf, toClips] {
            if (const auto v = raw->value()) {
              deliver(PickerState::data(rowsOf(toClips(*v))));
            } else if (const auto* e = raw->state().error()) {
              deliver(PickerState::failure(e->error, e->message));
            }
          });
        };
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
            if (!search.query.contains(query, Qt::CaseInsensitive)) continue;
            const qint64 id = search.id;
            QPointer<QDialog> dialog(picker);
            rows.push_back(PickerRow{QStringLiteral("search"), search.query, search.filterDescription,
                                     [c, folder, id, dialog] {
                                       QFuture<void> linked =
                                           collectionManagerProvider(*c).addSearchToCollection(id, folder);
                                       fireAndForget(linked, QStringLiteral("Link Saved Search"));
                                       linked.then(dialog.data() ? static_cast<QObject*>(dialog.data())
                                                                 : QCoreApplication::instance(),
                                                   [dialog] {
                                                     if (dialog) dialog->accept();
                                                   });
                                     }});
          }
          deliver(PickerState::data(std::move(rows)));
        };
        QObject::connect(&searches, &NotifierBase::changed, owner, push);
        push();
      },
      true, parent);
  picker->setAttribute(Qt::WA_DeleteOnClose);
  picker->setObjectName(QStringLiteral("savedSearchPicker"));
  picker->open();
}

}  // namespace korvel

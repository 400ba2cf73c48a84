#pragma once

// The one dialog for bringing material in by hand: local files, a URL or the
// clipboard text, into the library or into one folder; for a folder also
// linking a saved discovery search or adding a clip already in the library.

#include <QAbstractButton>
#include <QDialog>
#include <QFuture>
#include <QString>

#include <optional>

class QLabel;

namespace korvel {

class ProviderContainer;

// "Clipboard is empty", the trimmed text, or its first 140 characters and "...".
QString previewClipboard(const std::optional<QString>& text);

class KorvelIconView;

// One row of the sheet: the icon, the action's name with its key hint, and a
// line or two below it.
class AddContentRow : public QAbstractButton {
  Q_OBJECT
 public:
  AddContentRow(const QString& icon, const QString& label, const std::optional<QString>& hint,
                const std::optional<QString>& subtitle, QWidget* parent = nullptr);

  const QString& subtitle() const { return subtitle_; }
  QString keyHint() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QString subtitle_;
  KorvelIconView* icon_ = nullptr;
  QLabel* hint_ = nullptr;
};

class AddContentSheet : public QDialog {
  Q_OBJECT
 public:
  AddContentSheet(ProviderContainer& container, std::optional<qint64> folderId, const std::optional<QString>& clipboardText,
                  QWidget* context, QWidget* parent = nullptr);

  // The action rows in order (buttons named by their label).
  QList<QAbstractButton*> rows() const { return rows_; }

 private:
  QList<QAbstractButton*> rows_;
};

// Reads the clipboard text, then shows the sheet over `context` while that
// view still exists. The future ends once the sheet is shown (or skipped).
QFuture<void> showAddContentSheet(ProviderContainer& container, std::optional<qint64> folderId, QWidget* context);

// The two pickers of a folder's rows.
void showClipPicker(ProviderContainer& container, std::optional<qint64> folderId, QWidget* context);
void showSavedSearchPicker(ProviderContainer& container, std::optional<qint64> folderId, QWidget* context);

}  // namespace korvel

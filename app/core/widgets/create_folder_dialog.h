#pragma once

// "New Folder": one field, "Folder Name", focused at once; Return or "Create"
// submits. The name is trimmed; an empty or all-space name creates nothing
// and the dialog stays open. The folder gets the palette's accent as its
// colour. A failing creation leaves the dialog open.

#include <QDialog>
#include <QFuture>
#include <QString>

#include <functional>

class QLineEdit;
class QPushButton;

namespace korvel {

class ProviderContainer;

class CreateFolderDialog : public QDialog {
  Q_OBJECT
 public:
  // `create` stores a folder (name, ARGB colour) and gives its id.
  using Create = std::function<QFuture<qint64>(const QString& name, qint64 colorValue)>;
  CreateFolderDialog(Create create, QWidget* parent = nullptr);

  QLineEdit* nameField() const { return name_; }
  QPushButton* createButton() const { return create_; }
  // Submits the field as typed (Return and "Create").
  void submit();
  bool isSubmitting() const { return submitting_; }

 private:
  Create createFolder_;
  QLineEdit* name_ = nullptr;
  QPushButton* create_ = nullptr;
  bool submitting_ = false;
};

// Opens "New Folder" over `context`'s window; the folder goes into the
// database of `container`. The dialog closes when `context` goes away.
CreateFolderDialog* showCreateFolderDialog(ProviderContainer& container, QWidget* context);

// The trimmed name, or empty when nothing but blanks was typed.
QString folderNameFromInput(const QString& typed);
// The accent colour as the 32-bit ARGB value stored in `color_value`.
qint64 folderColorValue(const QColor& accent);

}  // namespace korvel

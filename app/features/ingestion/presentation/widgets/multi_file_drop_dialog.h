#pragma once

// "IMPORT ASSETS": the dialog that a drop of files opens while the drop
// behaviour is "ask". Each file goes to the Inbox or into a folder, chosen
// file by file or for all at once; "Remember this behavior" makes a uniform
// choice the new drop behaviour. The dialog answers with the import jobs and
// imports nothing itself. It covers its window with a blurred, darkened
// picture of it and grows in over 400 ms.

#include <QDialog>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPromise>
#include <QStringList>

#include <memory>
#include <optional>

#include "core/database/korvel_tables.g.h"
#include "core/services/shell_services.h"

class QCheckBox;
class QLabel;
class QListView;
class QMenu;
class QPushButton;
class QToolButton;
class QVariantAnimation;

namespace korvel {

class ProviderContainer;
class DropFileListModel;
class DropFileDelegate;

class MultiFileDropDialog : public QDialog {
 public:
  static constexpr int kEntranceMs = 400;

  // Opens the dialog over `context`'s window; the jobs in drop order, or none
  // when it was closed without importing.
  static QFuture<std::optional<QList<ImportJob>>> show(QWidget* context, ProviderContainer& container,
                                                       const QStringList& files);

  using QDialog::show;

  MultiFileDropDialog(ProviderContainer& container, const QStringList& files, QWidget* parent);
  ~MultiFileDropDialog() override;

  QFuture<std::optional<QList<ImportJob>>> result() const { return promise_->future(); }

  // ---- the dialog's steps, for the views and for tests ----
  std::optional<qint64> targetOf(int row) const;
  void setTarget(int row, std::optional<qint64> folderId);
  void setAllToInbox();
  void setAllToFolder(qint64 folderId);
  void setRemember(bool remember);
  bool remember() const { return remember_; }
  // IMPORT ALL: once only; stores a remembered uniform choice, then closes with the jobs.
  void handleImport();
  bool isImporting() const { return importing_; }
  // The folders offered (none while they load or failed to load).
  const QList<Collection>& folders() const { return folders_; }
  // The entries of a file's target menu and of the bulk folder menu, as shown.
  QStringList targetMenuEntries() const;
  QStringList bulkMenuEntries() const;
  // True once the entrance has finished and the panel shows itself.
  bool isSettled() const;

  QListView* fileList() const { return list_; }
  DropFileDelegate* fileDelegate() const { return delegate_; }

  void done(int result) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void buildPanel();
  void applyLook();
  void takeFolders(const QList<Collection>& folders);
  void rebuildBulkMenu();
  QMenu* makeTargetMenu(int row);
  void captureBackdrop();
  void finishImport();

  ProviderContainer& container_;
  QStringList files_;
  QList<Collection> folders_;
  bool remember_ = false;
  bool importing_ = false;
  std::shared_ptr<QPromise<std::optional<QList<ImportJob>>>> promise_;

  QWidget* panel_ = nullptr;
  DropFileListModel* model_ = nullptr;
  DropFileDelegate* delegate_ = nullptr;
  QListView* list_ = nullptr;
  QPushButton* allToFolder_ = nullptr;
  QMenu* bulkMenu_ = nullptr;
  QCheckBox* rememberBox_ = nullptr;
  QPushButton* importButton_ = nullptr;
  QList<QLabel*> mutedLabels_;

  QVariantAnimation* entrance_ = nullptr;
  double progress_ = 0;
  QImage backdrop_;
  QImage blurredBackdrop_;
  QPixmap panelPicture_;
};

}  // namespace korvel

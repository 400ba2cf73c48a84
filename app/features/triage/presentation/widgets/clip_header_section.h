#pragma once

// The first card of a clip's detail: its badges, title and source line, its
// actions (open, copy the source, file into folders) and the folders that
// hold it. Folder membership is read live, so the button, the dialog's ticks
// and the chips follow every change.

#include <QAbstractButton>
#include <QDialog>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "core/database/korvel_tables.g.h"

class QLabel;
class QVBoxLayout;

namespace korvel {

class ClampedText;

class FlowLayout;
class ProviderContainer;
class SecondaryActionButton;
template <class T>
class QueryWatch;

class ClipHeaderSection : public QWidget {
  Q_OBJECT
 public:
  ClipHeaderSection(ProviderContainer& container, const ClipEvent& clip, QWidget* parent = nullptr);
  ~ClipHeaderSection() override;

  QStringList badgeTexts() const;
  QString title() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void showMetadata(const std::optional<UrlMetadataData>& metadata);
  void applyLook();

  ProviderContainer& container_;
  ClipEvent clip_;
  QWidget* badges_ = nullptr;
  ClampedText* title_ = nullptr;
  QLabel* source_ = nullptr;
};

// The folder button: "ADD TO FOLDER", or "INDEXED IN " and the number of
// folders that hold the clip; it opens the folder dialog.
class FolderSelector : public QWidget {
  Q_OBJECT
 public:
  FolderSelector(ProviderContainer& container, QString clipId, QWidget* parent = nullptr);
  ~FolderSelector() override;
  SecondaryActionButton* button() const { return button_; }
  // Opens the dialog with the folders and membership as they are now.
  class FolderSelectionDialog* openDialog();

 private:
  void refresh();

  ProviderContainer& container_;
  QString clipId_;
  std::unique_ptr<QueryWatch<std::vector<qint64>>> membership_;
  SecondaryActionButton* button_ = nullptr;
};

// The modal list of folders with a tick for each that holds the clip; a tap
// toggles the link and the dialog stays open.
class FolderSelectionDialog : public QDialog {
  Q_OBJECT
 public:
  FolderSelectionDialog(ProviderContainer& container, QString clipId, std::vector<Collection> folders,
                        std::vector<qint64> membership, QWidget* parent = nullptr);
  ~FolderSelectionDialog() override;
  // The folder rows, in the folder list's order.
  QList<QAbstractButton*> rows() const;
  // Whether the folder's row is ticked now.
  bool isTicked(qint64 folderId) const;
  // With no folders yet: "New Folder", whose folder takes the clip and
  // closes this dialog.
  class CreateFolderDialog* createFolder();

 private:
  void toggle(qint64 folderId);
  void showMembership(const std::vector<qint64>& membership);

  ProviderContainer& container_;
  QString clipId_;
  std::vector<Collection> folders_;
  std::vector<qint64> membership_;
  std::unique_ptr<QueryWatch<std::vector<qint64>>> live_;
  QList<QAbstractButton*> rows_;
};

// "BELONGS TO FOLDERS" and one chip per folder that holds the clip.
class BelongsToFolders : public QWidget {
  Q_OBJECT
 public:
  BelongsToFolders(ProviderContainer& container, QString clipId, QWidget* parent = nullptr);
  ~BelongsToFolders() override;
  QList<class FolderChip*> chips() const;

 private:
  void refresh();

  ProviderContainer& container_;
  QString clipId_;
  std::unique_ptr<QueryWatch<std::vector<qint64>>> membership_;
  QLabel* heading_ = nullptr;
  FlowLayout* chipRow_ = nullptr;
};

// One folder, tinted with its colour; a tap opens the folders view on it.
class FolderChip : public QAbstractButton {
  Q_OBJECT
 public:
  FolderChip(const Collection& folder, QWidget* parent = nullptr);
  const Collection& folder() const { return folder_; }
  QColor color() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Collection folder_;
};

}  // namespace korvel

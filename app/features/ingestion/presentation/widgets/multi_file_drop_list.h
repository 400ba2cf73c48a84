#pragma once

// The review list of the multi-file drop dialog: one row per dropped file
// with its icon, name and path, and a pill that names where the file goes
// (the Inbox or a folder, with the folder's colour dot). A list view over a
// model, so a drop of thousands of files stays light.

#include <QAbstractListModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QStyledItemDelegate>

#include <optional>

#include "core/database/korvel_tables.g.h"
#include "core/theme/korvel_colors.h"

namespace korvel {

// The icon key and colour of a dropped file, by the extension of its name.
struct DropFileIcon {
  QString key;
  QColor color;
};
DropFileIcon dropFileIcon(const QString& path);

// A folder's stored 32-bit ARGB colour.
QColor folderColor(const Collection& folder);

struct DroppedFile {
  QString path;
  std::optional<qint64> target;  // none: the Inbox
};

class DropFileListModel : public QAbstractListModel {
 public:
  enum Role { PathRole = Qt::UserRole + 1, TargetRole };

  explicit DropFileListModel(const QStringList& paths, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  const QList<DroppedFile>& files() const { return files_; }
  void setTarget(int row, std::optional<qint64> target);
  void setAllTargets(std::optional<qint64> target);
  // Files aimed at a folder that is no longer there go back to the Inbox.
  void keepOnlyTargets(const QList<qint64>& folderIds);

 private:
  QList<DroppedFile> files_;
};

class DropFileDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 56;

  explicit DropFileDelegate(QObject* parent = nullptr);

  void setColors(const KorvelColors& colors) { colors_ = colors; }
  void setFolders(const QList<Collection>& folders);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // Where the target pill of a row in `rowRect` is drawn.
  QRect pillRect(const QRect& rowRect, const QModelIndex& index, const QFont& font) const;

 Q_SIGNALS:
  // The pill of `row` was clicked; its menu belongs at `globalPos`.
  void targetMenuRequested(int row, const QPoint& globalPos);

 protected:
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

 private:
  // The pill's text for a target.
  QString pillText(const std::optional<qint64>& target) const;

  KorvelColors colors_ = KorvelColors::fallback();
  QHash<qint64, Collection> folders_;
};

}  // namespace korvel

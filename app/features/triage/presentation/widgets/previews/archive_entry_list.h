#pragma once

// The entries of an archive or package as a list that paints only the rows in
// view: a folder or file icon, the entry's path on one line cut in the middle
// with an ellipsis (the whole path as its tooltip) and, for a file, its size —
// on a second, smaller line or at the end of the row. An entry whose name
// leads outside the archive gets a warning mark in the error colour and says
// so. At most `maxHeight` high, then it scrolls. It lists only: rows take no
// selection and open nothing.

#include <QColor>
#include <QList>
#include <QListView>
#include <QString>

#include <functional>
#include <optional>

namespace korvel {

struct PreviewLook;

struct ArchiveEntryRow {
  QString name;
  std::optional<QString> size;  // shown for files only
  QString fullName;             // the tooltip, when it differs from the name
  bool isDirectory = false;
  bool leavesArchive = false;   // absolute, or climbing out with ".."
};

// The words a row whose name leads outside the archive carries.
inline constexpr const char* kLeavesArchiveText = "leads outside the archive";

class ArchiveEntryListView : public QListView {
  Q_OBJECT
 public:
  enum class SizePlacement { secondLine, rowEnd };
  using ColorOf = std::function<QColor(const PreviewLook& look)>;

  ArchiveEntryListView(QList<ArchiveEntryRow> rows, SizePlacement placement, ColorOf folderColor, ColorOf fileColor,
                       int maxHeight, QWidget* parent = nullptr);

  const QList<ArchiveEntryRow>& rows() const { return rows_; }
  int rowHeight() const;
  QSize sizeHint() const override;

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  class Model;
  class Delegate;
  friend class Delegate;
  void applyLook();

  QList<ArchiveEntryRow> rows_;
  SizePlacement placement_;
  ColorOf folderColor_;
  ColorOf fileColor_;
  int maxHeight_;
  QColor folder_, file_, text_, muted_, leaving_;
};

}  // namespace korvel

#pragma once

// A small popup menu of the toolbar: section captions in capitals, rows with
// an icon and a label, an optional key badge in a monospaced face, and
// dividers. Up and Down move between rows, Return takes one, Escape closes.

#include <QAbstractButton>
#include <QFrame>
#include <QString>

#include <functional>
#include <vector>

namespace korvel {

class KorvelIconView;

struct ToolbarMenuEntry {
  enum class Kind { caption, item, divider };
  Kind kind = Kind::item;
  QString label;
  QString icon;   // icon key, or empty
  QString badge;  // key text, or empty
  std::function<void()> action;  // none: the row is off
  bool checked = false;          // a check mark at the row's end
  int iconSize = 16;
  int minHeight = 32;
};

class ToolbarMenuRow : public QAbstractButton {
  Q_OBJECT
 public:
  ToolbarMenuRow(const ToolbarMenuEntry& entry, QWidget* parent = nullptr);
  const QString& badge() const { return badge_; }
  const QString& iconKey() const { return icon_; }
  bool hasCheckMark() const { return checked_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString icon_;
  QString badge_;
  bool checked_;
  int iconSize_;
  int minHeight_;
};

class ToolbarMenu : public QFrame {
  Q_OBJECT
 public:
  ToolbarMenu(const std::vector<ToolbarMenuEntry>& entries, QWidget* parent = nullptr);

  QList<ToolbarMenuRow*> rows() const { return rows_; }
  QStringList captions() const;
  // Shows the menu under `anchor`, its right edge on the anchor's (its left
  // edge with `alignLeft`).
  void popupUnder(QWidget* anchor, bool alignLeft = false);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QList<ToolbarMenuRow*> rows_;
};

}  // namespace korvel

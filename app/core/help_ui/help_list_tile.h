#pragma once

// A row of the help center's lists: an icon, a one-line title and up to two
// lines of text under it; highlighted while selected.

#include <QAbstractButton>
#include <QColor>

#include <functional>

namespace korvel {

class HelpListTile : public QAbstractButton {
  Q_OBJECT
 public:
  struct Look {
    QString iconKey;
    QString title;
    QString subtitle;
    bool sparkles = false;  // a small mark after the title
    std::function<QColor(const QWidget*)> iconColor;  // the muted text colour when empty
  };

  explicit HelpListTile(Look look, QWidget* parent = nullptr);

  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  const Look& look() const { return look_; }
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return false; }

  // `text` in at most two lines of `width`, the second cut with an ellipsis.
  static QStringList twoLines(const QString& text, const QFontMetrics& metrics, int width);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont titleFont() const;
  QFont subtitleFont() const;
  Look look_;
  bool selected_ = false;
};

}  // namespace korvel

#pragma once

// A boxed notice as wide as its parent: an icon in the primary colour and a
// muted text, for warnings, missing data and errors inside preview panes.

#include <QIcon>
#include <QString>
#include <QWidget>

#include <variant>

class QLabel;

namespace korvel {

class KorvelIconView;

class ArtifactNotice : public QWidget {
  Q_OBJECT
 public:
  // `icon` is a key of the application's icon set, or an icon drawn as given.
  ArtifactNotice(std::variant<QString, QIcon> icon, QString text, QWidget* parent = nullptr);

  const QString& text() const { return text_; }
  // The icon key, empty for an icon value.
  QString iconKey() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Colours are read again once the view is in its window (made outside it, it saw the fallback theme).
  void showEvent(QShowEvent* event) override;

 private:
  void applyLook();

  std::variant<QString, QIcon> icon_;
  QString text_;
  KorvelIconView* iconView_ = nullptr;
  QLabel* textLabel_ = nullptr;
};

}  // namespace korvel

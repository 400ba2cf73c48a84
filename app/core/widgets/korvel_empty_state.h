#pragma once

// The card a screen shows instead of an empty list, with a call to action.

#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;

namespace korvel {

inline constexpr int kEmptyStateMaxWidth = 540;

class KorvelEmptyState : public QWidget {
  Q_OBJECT
 public:
  KorvelEmptyState(QString icon, QString title, QString message, QString actionLabel,
                   std::function<void()> onAction, QWidget* parent = nullptr);

  QWidget* card() const { return card_; }
  QPushButton* actionButton() const { return button_; }

 private:
  QWidget* card_;
  QPushButton* button_;
};

}  // namespace korvel

#pragma once

// The small labelled action button of the preview panes' action rows. A tap
// runs the action; when it finished and the chip has a done label, the chip
// shows a check and that label for 1.5 seconds. A failed action leaves the
// chip as it was and goes to the global error hook.

#include <QFuture>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace korvel {

class ActionChipWidget : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kDoneMs = 1500;
  static constexpr int kLookChangeMs = 200;

  using Action = std::function<QFuture<void>()>;

  ActionChipWidget(QString iconKey, QString label, std::optional<QString> doneLabel, Action action,
                   QWidget* parent = nullptr);

  const QString& label() const { return label_; }
  bool isDone() const { return done_; }
  // What the chip shows now: the done label while done, else its label.
  QString shownLabel() const { return done_ && doneLabel_ ? *doneLabel_ : label_; }
  QString shownIconKey() const { return done_ ? QStringLiteral("check_circle") : iconKey_; }

  // Runs the action as a tap does.
  void trigger();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 Q_SIGNALS:
  // The action finished (successfully or not).
  void actionFinished();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void setDone(bool done);

  QString iconKey_;
  QString label_;
  std::optional<QString> doneLabel_;
  Action action_;
  bool done_ = false;
  double doneBlend_ = 0;  // 0: normal look, 1: done look
  QPointer<QVariantAnimation> blend_;
  quint64 doneGeneration_ = 0;
};

// One row of chips, 8 pixels apart, that scrolls sideways when it is wider than its place.
QWidget* makeActionChipRow(const QList<ActionChipWidget*>& chips, QWidget* parent);

}  // namespace korvel

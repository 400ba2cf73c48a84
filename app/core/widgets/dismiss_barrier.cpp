/*
 * Covers the dialog's window with a translucent child widget that rejects the dialog when pressed.
 * The dialog's end, by finishing or by destruction, queues that widget's deletion.
 */
#include "core/widgets/dismiss_barrier.h"

#include <QDialog>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace korvel {

namespace {

class DismissBarrier final : public QWidget {
 public:
  DismissBarrier(QWidget* window, QDialog* dialog) : QWidget(window), dialog_(dialog) {
    setObjectName(QStringLiteral("dismissBarrier"));
    setGeometry(window->rect());
    // The layer is in no layout, so it watches the window's resizes to keep covering it.
    window->installEventFilter(this);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), QColor(0, 0, 0, 92));
  }
  void mousePressEvent(QMouseEvent* event) override {
    event->accept();
    if (dialog_) dialog_->reject();
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    // False lets the window go on to handle its own resize.
    return false;
  }

 private:
  QPointer<QDialog> dialog_;
};

}  // namespace

void openWithDismissBarrier(QDialog* dialog) {
  QWidget* window = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
  if (window) {
    auto* barrier = new DismissBarrier(window, dialog);
    QPointer<QWidget> guard(barrier);
    QObject::connect(dialog, &QDialog::finished, barrier, [guard] {
      if (guard) guard->deleteLater();
    });
    // Covers a dialog deleted without finishing; after both signals, the guard or a repeated
    // deleteLater is harmless.
    QObject::connect(dialog, &QObject::destroyed, barrier, [guard] {
      if (guard) guard->deleteLater();
    });
    barrier->raise();
    barrier->show();
  }
  // A modal dialog would block presses on the layer.
  dialog->setModal(false);
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
}

}  // namespace korvel

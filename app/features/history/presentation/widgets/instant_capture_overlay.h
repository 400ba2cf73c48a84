#pragma once

// The quick clip finder: a small dark card over the main window that lists
// the history as the history view shows it, shares that view's search text,
// and puts a clicked clip's payload back on the clipboard, exactly as stored.

#include <QFuture>
#include <QWidget>

#include <functional>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace korvel {

class OverlayDialog;
class ProviderContainer;
struct ClipEvent;

class InstantCaptureOverlay : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 500;
  static constexpr int kHeight = 600;
  static constexpr int kCopiedMessageMs = 1000;

  // Opens the finder over `context`'s window; the future finishes when it
  // has closed (at once when there is no main window).
  static QFuture<void> show(QWidget* context);

  InstantCaptureOverlay(ProviderContainer& container, std::function<void()> close, QWidget* parent = nullptr);

  QLineEdit* searchField() const { return field_; }
  // "loading", "error", "empty" or "list".
  QString shownBody() const { return shownBody_; }
  // Copies the clip's payload and, while the finder is shown, says so and closes.
  void copyClip(const ClipEvent& clip);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuildList();
  void showBody(QWidget* body, const QString& name);

  ProviderContainer& container_;
  std::function<void()> close_;
  QLineEdit* field_ = nullptr;
  QVBoxLayout* bodyHolder_ = nullptr;
  QWidget* body_ = nullptr;
  QString shownBody_;
  bool closing_ = false;
};

}  // namespace korvel

#pragma once

// The fail-safe that stands in for a view whose building failed: it files the
// failure in the crash log ("RENDER ERROR") and offers the way back.

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace korvel {

class ProviderContainer;

class RecoveryScreen : public QWidget {
  Q_OBJECT
 public:
  RecoveryScreen(const QString& error, const std::optional<QString>& stackTrace, ProviderContainer* container,
                 QWidget* parent = nullptr);

  // "DISMISS & GO BACK": back in the view history, or to the history view.
  void dismissAndGoBack();
  // "RETURN TO SAFETY": the history view.
  void returnToSafety();

 private:
  ProviderContainer* container_;
};

// Builds a view with `build`; when that throws, logs "RENDER ERROR" and
// returns the recovery screen in its place.
QWidget* buildViewOrRecover(const std::function<QWidget*()>& build, ProviderContainer* container, QWidget* parent);

}  // namespace korvel

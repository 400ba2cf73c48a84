#pragma once

// The application-wide switch for animations: on while the application is in
// the foreground, so pulsing and sliding views stand still in the background.

#include <QObject>

namespace korvel {

class TickerSwitch : public QObject {
  Q_OBJECT
 public:
  static TickerSwitch& instance();
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);

 Q_SIGNALS:
  void changed(bool enabled);

 private:
  bool enabled_ = true;
};

}  // namespace korvel

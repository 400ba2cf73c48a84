#pragma once

// Keeps the screen saver and the screen's power saving away while something
// plays, through the desktop's session-bus service (org.freedesktop.ScreenSaver).
// A desktop without that service simply gets no inhibition; nothing fails.
// The inhibition ends when it is switched off, when this object goes, or at
// the latest when the application's bus connection closes.

#include <QObject>
#include <QString>

#include <memory>

namespace korvel {

class ScreenSaverInhibitor : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kDefaultService = "org.freedesktop.ScreenSaver";

  explicit ScreenSaverInhibitor(QString reason, QObject* parent = nullptr);
  ~ScreenSaverInhibitor() override;

  void setInhibited(bool inhibited);
  // What was asked for last (the bus answers later).
  bool isInhibited() const;

  // The bus name asked; tests point it at a stand-in service.
  static QString& serviceName();

 private:
  struct State;
  QString reason_;
  std::shared_ptr<State> state_;
};

}  // namespace korvel

#pragma once

// Launch at login on Linux: an XDG autostart entry for this program. It is
// enabled when the entry exists and is not marked hidden.

#include <QString>

namespace korvel::host {

class AutostartEntry {
 public:
  // `entryPath` is the .desktop file; `executable` the absolute program path
  // written into its Exec line.
  AutostartEntry(QString entryPath, QString executable);

  // `$XDG_CONFIG_HOME/autostart/korvel.desktop` for the running program.
  static AutostartEntry forCurrentProgram();

  const QString& path() const { return path_; }

  bool isEnabled() const;
  // Writes the entry (replacing a hidden one). Returns an empty text on
  // success, else a description of the failure.
  QString enable() const;
  // Removes the entry. Empty on success, else a description of the failure.
  QString disable() const;

  // The entry's text for `executable`.
  static QByteArray entryText(const QString& executable);
  // `executable` as one quoted argument of an Exec line.
  static QString quotedExec(const QString& executable);

 private:
  QString path_;
  QString executable_;
};

}  // namespace korvel::host

#pragma once

// Launch at login on Linux: an XDG autostart entry for this program. It is
// enabled when the entry exists and is not marked hidden.

#include <QString>

namespace korvel::host {

class AutostartEntry {
 public:
  // `entryPath` is the .desktop file; `executable` the absolute program path
  // written into its Exec line. With an `iconFolder`, enabling also puts
  // Korvel's icon there (when it is missing) and the entry names that file,
  // so the entry shows the icon also where Korvel was never installed.
  AutostartEntry(QString entryPath, QString executable, QString iconFolder = {});

  // `$XDG_CONFIG_HOME/autostart/korvel.desktop` for the running program, its
  // icon in `$XDG_DATA_HOME/icons/hicolor/scalable/apps`.
  static AutostartEntry forCurrentProgram();

  const QString& path() const { return path_; }

  bool isEnabled() const;
  // Writes the entry (replacing a hidden one). Returns an empty text on
  // success, else a description of the failure.
  QString enable() const;
  // Removes the entry. Empty on success, else a description of the failure.
  QString disable() const;

  // The entry's text for `executable`; `icon` is an icon name or an absolute file.
  static QByteArray entryText(const QString& executable, const QString& icon = QStringLiteral("korvel"));
  // `executable` as one quoted argument of an Exec line.
  static QString quotedExec(const QString& executable);

 private:
  // The icon value of the entry: the icon file in the icon folder, put
  // there first when missing; the theme name "korvel" when that fails.
  QString prepareIcon() const;

  QString path_;
  QString executable_;
  QString iconFolder_;
};

}  // namespace korvel::host

/*
 * Turns launch at login on and off by writing, reading and deleting one desktop entry file. The
 * object keeps only its paths, so each call goes to the disk and sees changes made elsewhere.
 * Enabling settles the icon, builds the text with the quoted program path and replaces the file in
 * one step. Failures to write or remove the entry come back as text, while icon trouble only falls
 * back to the theme name.
 */
#include "autostart_entry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace korvel::host {

AutostartEntry::AutostartEntry(QString entryPath, QString executable, QString iconFolder)
    : path_(std::move(entryPath)), executable_(std::move(executable)), iconFolder_(std::move(iconFolder)) {}

// Needs the application object to exist, since the program path is asked from it.
AutostartEntry AutostartEntry::forCurrentProgram() {
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return AutostartEntry(config + "/autostart/korvel.desktop",
                        QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath(),
                        data + "/icons/hicolor/scalable/apps");
}

QString AutostartEntry::prepareIcon() const {
  const QString theme = QStringLiteral("korvel");
  if (iconFolder_.isEmpty()) return theme;
  const QString file = QDir(iconFolder_).absoluteFilePath(QStringLiteral("korvel.svg"));
  // An icon file already there is kept as it is, whatever it contains.
  if (QFileInfo(file).isFile()) return file;
  QFile logo(QStringLiteral(":/logo/korvel.svg"));
  if (!QDir().mkpath(iconFolder_) || !logo.open(QIODevice::ReadOnly)) return theme;
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly)) return theme;
  out.write(logo.readAll());
  // commit() also fails when an earlier write failed, so the write itself needs no check.
  return out.commit() ? file : theme;
}

bool AutostartEntry::isEnabled() const {
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
  // Only the main group counts; "Hidden=true" there means the entry was deleted.
  bool inMainGroup = false;
  while (!file.atEnd()) {
    // A line over 4096 bytes arrives in pieces, each examined as a line of its own.
    const QByteArray line = file.readLine(4096).trimmed();
    if (line.startsWith('[')) {
      inMainGroup = line == "[Desktop Entry]";
      continue;
    }
    if (!inMainGroup) continue;
    const int eq = line.indexOf('=');
    if (eq < 0) continue;
    // Spaces around the equals sign are ignored, but the value must be exactly "true" in lower
    // case.
    if (line.left(eq).trimmed() == "Hidden" && line.mid(eq + 1).trimmed() == "true") return false;
  }
  return true;
}

QString AutostartEntry::quotedExec(const QString& executable) {
  // Inside a quoted argument `"`, `` ` ``, `$` and `\` take a backslash; the
  // value as a whole then escapes each backslash once more, and a literal
  // percent sign is written twice.
  QString quoted;
  for (const QChar c : executable) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  // Must follow the loop and precede the line breaks, whose own backslash would otherwise be
  // doubled. A dollar sign ends up behind two backslashes, and one backslash becomes four.
  quoted.replace('\\', QStringLiteral("\\\\"));
  quoted.replace('%', QStringLiteral("%%"));
  // Line breaks cannot appear in a desktop entry value.
  quoted.replace('\n', QStringLiteral("\\n"));
  quoted.replace('\r', QStringLiteral("\\r"));
  return '"' + quoted + '"';
}

QByteArray AutostartEntry::entryText(const QString& executable, const QString& icon) {
  QString text;
  text += "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Name=Korvel\n";
  text += "Comment=Your private clipboard library\n";
  // A name of the hicolor theme, or the icon's file; a line break cannot be part of it.
  text += "Icon=" + QString(icon).remove('\n').remove('\r') + "\n";
  text += "Exec=" + quotedExec(executable) + "\n";
  text += "Terminal=false\n";
  text += "X-GNOME-Autostart-enabled=true\n";
  return text.toUtf8();
}

QString AutostartEntry::enable() const {
  const QString folder = QFileInfo(path_).absolutePath();
  if (!QDir().mkpath(folder)) return QStringLiteral("Could not create the folder %1").arg(folder);
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly))
    return QStringLiteral("Could not write %1: %2").arg(path_, file.errorString());
  // The icon is prepared only once the entry could be opened; the old entry stays in place until
  // the commit.
  file.write(entryText(executable_, prepareIcon()));
  if (!file.commit()) return QStringLiteral("Could not write %1: %2").arg(path_, file.errorString());
  return {};
}

QString AutostartEntry::disable() const {
  QFile file(path_);
  // A missing entry counts as success, so disabling twice is harmless. The icon file is left
  // behind.
  if (!file.exists()) return {};
  if (!file.remove()) return QStringLiteral("Could not remove %1: %2").arg(path_, file.errorString());
  return {};
}

}  // namespace korvel::host

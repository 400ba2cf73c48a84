#include "autostart_entry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace korvel::host {

AutostartEntry::AutostartEntry(QString entryPath, QString executable)
    : path_(std::move(entryPath)), executable_(std::move(executable)) {}

AutostartEntry AutostartEntry::forCurrentProgram() {
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return AutostartEntry(config + "/autostart/korvel.desktop",
                        QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath());
}

bool AutostartEntry::isEnabled() const {
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
  // Only the main group counts; "Hidden=true" there means the entry was deleted.
  bool inMainGroup = false;
  while (!file.atEnd()) {
    const QByteArray line = file.readLine(4096).trimmed();
    if (line.startsWith('[')) {
      inMainGroup = line == "[Desktop Entry]";
      continue;
    }
    if (!inMainGroup) continue;
    const int eq = line.indexOf('=');
    if (eq < 0) continue;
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
  quoted.replace('\\', QStringLiteral("\\\\"));
  quoted.replace('%', QStringLiteral("%%"));
  // Line breaks cannot appear in a desktop entry value.
  quoted.replace('\n', QStringLiteral("\\n"));
  quoted.replace('\r', QStringLiteral("\\r"));
  return '"' + quoted + '"';
}

QByteArray AutostartEntry::entryText(const QString& executable) {
  QString text;
  text += "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Name=Korvel\n";
  text += "Comment=Your private clipboard library\n";
  // The icon that `cmake --install` places in the hicolor theme.
  text += "Icon=korvel\n";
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
  file.write(entryText(executable_));
  if (!file.commit()) return QStringLiteral("Could not write %1: %2").arg(path_, file.errorString());
  return {};
}

QString AutostartEntry::disable() const {
  QFile file(path_);
  if (!file.exists()) return {};
  if (!file.remove()) return QStringLiteral("Could not remove %1: %2").arg(path_, file.errorString());
  return {};
}

}  // namespace korvel::host

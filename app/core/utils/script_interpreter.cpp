#include "core/utils/script_interpreter.h"

#include <QRegularExpression>
#include <QStringList>

namespace korvel {

std::optional<QString> scriptInterpreter(QByteArrayView head) {
  // The kernel reads the line from the file's first byte, up to 255 bytes.
  if (!head.startsWith("#!")) return std::nullopt;
  QByteArrayView line = head.sliced(2).first(qMin<qsizetype>(head.size() - 2, 255));
  if (const qsizetype end = line.indexOf('\n'); end >= 0) line = line.first(end);
  static const QRegularExpression blanks(QStringLiteral("[ \\t\\r]+"));
  QStringList words = QString::fromUtf8(line).split(blanks, Qt::SkipEmptyParts);
  if (words.isEmpty() || !words.front().startsWith(u'/')) return std::nullopt;
  QString program = words.takeFirst().section(u'/', -1);
  // env runs the program it is given, after its options and any NAME=value.
  if (program == QLatin1String("env")) {
    while (!words.isEmpty() && (words.front().startsWith(u'-') || words.front().contains(u'=')))
      words.removeFirst();
    if (words.isEmpty()) return std::nullopt;
    program = words.front().section(u'/', -1);
  }
  static const QRegularExpression name(QStringLiteral("^[A-Za-z][A-Za-z0-9._+-]{0,63}$"));
  if (!name.match(program).hasMatch()) return std::nullopt;
  return program;
}

}  // namespace korvel

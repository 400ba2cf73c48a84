/*
 * Locates private keys and Kubernetes secret values in a text and reports them as spans of offsets
 * into that text. Each finder scans with regular expressions and appends to a list its caller
 * owns. Key files and base64 runs share one result, sorted by start, while manifest values are
 * reported by a function of their own.
 */
#include "core/utils/wrapped_key_material.h"

#include <QByteArray>
#include <QRegularExpression>

#include <algorithm>

#include "core/utils/app_regex.h"
#include "core/utils/secret_values.h"

namespace korvel {
namespace {

// Gives the index of the line break itself, or the text's size when the last line has none.
qsizetype endOfLine(QStringView text, qsizetype at) {
  while (at < text.size() && text.at(at) != u'\n' && text.at(at) != u'\r') ++at;
  return at;
}

// A PuTTY key file's private lines: after "Private-Lines: N", to the end of
// its "Private-MAC:" (or older "Private-Hash:") line, or to the end.
void puttyKeys(QStringView text, QList<SecretSpan>& found) {
  static const QRegularExpression header = appRegex(QStringLiteral("PuTTY-User-Key-File-[0-9]+:"));
  static const QRegularExpression privateLines = appRegex(QStringLiteral("Private-Lines:[ \\t]*[0-9]+[ \\t]*\\r?\\n"));
  for (auto it = header.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch file = it.next();
    const QRegularExpressionMatch lines = privateLines.match(text, file.capturedEnd());
    if (!lines.hasMatch()) continue;
    const qsizetype start = lines.capturedEnd();
    qsizetype end = text.size();
    // The nearer of the two closing lines wins, so a span stops before a second key file further
    // on. With lines starting at 100 and a MAC line from 300 to 350, the span is 100 with length
    // 250.
    for (const char16_t* mac : {u"Private-MAC:", u"Private-Hash:"}) {
      const qsizetype at = text.indexOf(QStringView(mac), start);
      if (at >= 0) end = std::min(end, endOfLine(text, at));
    }
    if (end > start) found.append({start, end - start, false});
  }
}

// Base64 of "-----BEGIN …" or of "openssh-key-v1" that decodes to a private
// key.
void base64Keys(QStringView text, QList<SecretSpan>& found) {
  static const QRegularExpression run =
      appRegex(QStringLiteral("(?<![A-Za-z0-9+/])(?:LS0tLS1CRUdJT|b3BlbnNzaC1rZXktdjE)[A-Za-z0-9+/]{20,}={0,2}"));
  for (auto it = run.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const QByteArray decoded = QByteArray::fromBase64(m.capturedView().toLatin1());
    // The prefix also fits an encoded certificate, so only the decoded bytes decide.
    if (decoded.startsWith("openssh-key-v1") || decoded.contains("PRIVATE KEY"))
      found.append({m.capturedStart(), m.capturedLength(), false});
  }
}

// The values under "data:" and "stringData:" of a manifest of kind Secret.
void kubernetesSecrets(QStringView text, QList<SecretSpan>& found) {
  static const QRegularExpression kind =
      appRegex(QStringLiteral("(?:^|[\\r\\n])[ \\t]*[\"']?kind[\"']?[ \\t]*:[ \\t]*[\"']?Secret[\"']?[ \\t]*[,\\r\\n]"));
  if (!kind.match(text).hasMatch()) return;
  static const QRegularExpression section =
      appRegex(QStringLiteral("(?:^|[\\r\\n])([ \\t]*)(?:data|stringData):[ \\t]*(?=[\\r\\n])"));
  // The branch reset (?|...) gives the double-quoted, single-quoted and bare forms the same group
  // 2, so the span covers the value without its quotes. \G ties each match to the given offset, so
  // no line is skipped.
  static const QRegularExpression entry =
      appRegex(QStringLiteral("\\G\\r?\\n([ \\t]+)[\\w.-]+[ \\t]*:[ \\t]*(?|\"(?<value>[^\"\\r\\n]*)\"|'([^'\\r\\n]*)'"
                              "|([^\\s#][^\\r\\n]*?))[ \\t]*(?=[\\r\\n]|$)"));
  for (auto it = section.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const qsizetype indent = m.capturedLength(1);
    // An entry begins with the line break before it, so `at` must stand on that break; the
    // lookaheads of both patterns leave it unread.
    qsizetype at = endOfLine(text, m.capturedEnd());
    for (;;) {
      const QRegularExpressionMatch e =
          entry.match(text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
      // Only deeper lines belong to the section: under "data:" at indent 0 an entry at indent 2 is
      // read, and the next key at indent 0 ends the loop.
      if (!e.hasMatch() || e.capturedLength(1) <= indent) break;
      const QStringView value = e.capturedView(2);
      if (!isPlaceholderValue(value)) found.append({e.capturedStart(2), e.capturedLength(2), false});
      at = e.capturedEnd();
    }
  }
}

}  // namespace

QList<SecretSpan> findWrappedPrivateKeys(QStringView text) {
  QList<SecretSpan> found;
  puttyKeys(text, found);
  base64Keys(text, found);
  // The finders append one kind after the other, so the list is not yet in text order.
  std::sort(found.begin(), found.end(), [](const SecretSpan& a, const SecretSpan& b) { return a.start < b.start; });
  return found;
}

QList<SecretSpan> findKubernetesSecretValues(QStringView text) {
  QList<SecretSpan> found;
  kubernetesSecrets(text, found);
  return found;
}

}  // namespace korvel

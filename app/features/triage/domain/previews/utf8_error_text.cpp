/*
 * Feeds the bytes to a strict reader whose sink keeps nothing, then calls finish so that a
 * character cut at the end fails too.
 */
#include "features/triage/domain/previews/utf8_error_text.h"

#include "features/triage/domain/previews/strict_utf8_line_reader.h"

namespace korvel {

std::optional<QString> utf8ErrorText(QByteArrayView bytes) {
  StrictUtf8LineReader reader;
  const auto ignore = [](QStringView) { return true; };
  if (reader.feed(bytes, ignore) && reader.finish(ignore)) return std::nullopt;
  return QStringLiteral("invalid UTF-8 at byte %1").arg(reader.errorOffset());
}

}  // namespace korvel

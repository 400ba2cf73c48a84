#pragma once

// JSON decoding for the previews that read a user's JSON file: objects keep
// their members in document order, and nesting deeper than a fixed limit is
// refused with a message instead of exhausting the stack later on. The
// decoder itself and the destruction of its values do not recurse.

#include <QByteArrayView>
#include <QString>

#include <memory>
#include <variant>

#include "core/utils/json.h"

namespace korvel {

inline constexpr int kMaxPreviewJsonDepth = 4096;

// The decoded value, or the decoder's message ("syntax error while parsing
// value - invalid literal; last read: 'x'", "nesting is deeper than 4096 levels").
using BoundedJson = std::variant<std::shared_ptr<const OrderedJson>, QString>;

BoundedJson decodeBoundedJson(QByteArrayView text, int maxDepth = kMaxPreviewJsonDepth);

// A decoder's exception text without its "[json.exception.…] " tag.
QString jsonErrorText(const std::exception& error);

}  // namespace korvel

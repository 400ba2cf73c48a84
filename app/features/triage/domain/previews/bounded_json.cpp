/*
 * Parses JSON into a shared read-only value or gives the parser's message as text.
 * decodeBoundedJson hands the parser a callback that throws once nesting gets too deep, and the
 * exceptions it catches end in jsonErrorText, which drops the library's tag.
 */
#include "features/triage/domain/previews/bounded_json.h"

#include <stdexcept>

namespace korvel {
namespace {

class TooDeep : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace

QString jsonErrorText(const std::exception& error) {
  QString text = QString::fromUtf8(error.what());
  if (text.startsWith(QLatin1String("[json.exception."))) {
    const qsizetype close = text.indexOf(QLatin1String("] "));
    if (close >= 0) text = text.mid(close + 2);
  }
  return text;
}

BoundedJson decodeBoundedJson(QByteArrayView text, int maxDepth) {
  const OrderedJson::parser_callback_t guard = [maxDepth](int depth, OrderedJson::parse_event_t event,
                                                          OrderedJson&) {
    // The root opens at depth 0: with maxDepth 2, [[1]] passes and a third bracket throws.
    // Returning false would only discard the value and parse on.
    if ((event == OrderedJson::parse_event_t::object_start || event == OrderedJson::parse_event_t::array_start) &&
        depth >= maxDepth)
      throw TooDeep("nesting is deeper than " + std::to_string(maxDepth) + " levels");
    return true;
  };
  try {
    auto value = std::make_shared<OrderedJson>(
        OrderedJson::parse(text.data(), text.data() + text.size(), guard, true, false));
    return std::shared_ptr<const OrderedJson>(std::move(value));
  } catch (const std::exception& error) {
    return jsonErrorText(error);
  }
}

}  // namespace korvel

/*
 * Converts JSON values to and from QString by way of std::string; malformed text never throws.
 */
#include "core/utils/json.h"

namespace korvel {

QString dumpJson(const OrderedJson& value) { return fromStd(value.dump()); }

OrderedJson parseJson(const QString& text) { return OrderedJson::parse(toStd(text), nullptr, false); }

}  // namespace korvel

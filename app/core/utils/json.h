#pragma once

// JSON with kept key order (row JSON, exports, telemetry, bus payloads) and the
// conversions between Qt text and JSON. Integers stay integers and reals stay
// reals (1.0 is written "1.0").
//
// Reading and writing JSON text (parseJson, dumpJson) live in json.cpp: the
// JSON library's parser and writer are then compiled once, not in every file
// that includes this header.

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace korvel {

using OrderedJson = nlohmann::ordered_json;

inline std::string toStd(const QString& text) { return text.toStdString(); }
inline QString fromStd(const std::string& text) { return QString::fromStdString(text); }

// Compact text of a JSON value, as a QString.
QString dumpJson(const OrderedJson& value);

// Parses `text`; returns a discarded value (`is_discarded()`) when it is not JSON.
OrderedJson parseJson(const QString& text);

}  // namespace korvel

// Lets nlohmann read and write QString and QStringList directly.
namespace nlohmann {
template <>
struct adl_serializer<QString> {
  template <class J>
  static void to_json(J& j, const QString& s) {
    j = s.toStdString();
  }
  template <class J>
  static void from_json(const J& j, QString& s) {
    s = QString::fromStdString(j.template get<std::string>());
  }
};
template <>
struct adl_serializer<QStringList> {
  template <class J>
  static void to_json(J& j, const QStringList& list) {
    j = J::array();
    for (const QString& s : list) j.push_back(s.toStdString());
  }
  template <class J>
  static void from_json(const J& j, QStringList& list) {
    list.clear();
    for (const auto& item : j) list << QString::fromStdString(item.template get<std::string>());
  }
};
}  // namespace nlohmann

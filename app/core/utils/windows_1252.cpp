/*
 * Decodes bytes to characters one for one, looking up 0x80 to 0x9F in a table and widening the
 * rest unchanged.
 */
#include "core/utils/windows_1252.h"

namespace korvel {
namespace {

// Windows-1252's characters for the bytes 0x80 to 0x9F.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

QString decodeWindows1252(QByteArrayView bytes) {
  QString text(bytes.size(), Qt::Uninitialized);
  QChar* out = text.data();
  for (const char byte : bytes) {
    // Where char is signed, byte 0x80 would be negative and miss the table; cast, it reads entry
    // 0.
    const auto value = static_cast<unsigned char>(byte);
    *out++ = value >= 0x80 && value < 0xA0 ? QChar(kWindows1252High[value - 0x80]) : QChar(value);
  }
  return text;
}

}  // namespace korvel

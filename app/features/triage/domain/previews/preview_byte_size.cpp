/*
 * Divides a byte count by 1024 until it falls below 1024 or reaches TB, so 1536 gives "1.5 KB".
 */
#include "features/triage/domain/previews/preview_byte_size.h"

namespace korvel {

QString formatPreviewByteSize(qint64 bytes) {
  static const char* const kUnits[] = {"B", "KB", "MB", "GB", "TB"};
  double value = double(bytes);
  int unit = 0;
  while (value >= 1024 && unit < 4) {
    value /= 1024;
    ++unit;
  }
  return QString::number(value, 'f', unit == 0 ? 0 : 1) + QLatin1Char(' ') + QLatin1String(kUnits[unit]);
}

}  // namespace korvel

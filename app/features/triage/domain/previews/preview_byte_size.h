#pragma once

#include <QString>

namespace korvel {

// A file size for the previews: bytes without decimals ("1023 B"), larger
// sizes with one decimal in KB, MB, GB or TB ("1.5 KB", "1.0 MB"); sizes past
// 1024 TB stay in TB.
QString formatPreviewByteSize(qint64 bytes);

}  // namespace korvel

#pragma once

// The caps that document packages (word-processing documents, presentations,
// e-books) are inflated under: far above what the text parts of a real
// document hold, and low enough that a small archive which inflates to
// gigabytes fails within a second or two. The XML reader holds a whole text
// node until it ends, so a part's cap also bounds the memory one part costs.

#include "features/triage/domain/previews/zip_xml_stream.h"

namespace korvel {

inline constexpr qint64 kDocumentPartInflateLimit = 128LL * 1024 * 1024;
inline constexpr qint64 kDocumentInflateLimit = 512LL * 1024 * 1024;

inline PackageInflateBudget documentInflateBudget() {
  return PackageInflateBudget(kDocumentPartInflateLimit, kDocumentInflateLimit);
}

}  // namespace korvel

#include "features/triage/domain/previews/archive_readers.h"

#include <atomic>

#include "core/platform/companion_library.h"

namespace korvel {
namespace {

const QString kArchiveReadersLibrary = QStringLiteral("KorvelArchiveReaders");

std::atomic<const ZipArchiveOpeners*>& zipOpenersSlot() {
  static std::atomic<const ZipArchiveOpeners*> slot{nullptr};
  return slot;
}

std::atomic<const StreamArchiveReaders*>& streamReadersSlot() {
  static std::atomic<const StreamArchiveReaders*> slot{nullptr};
  return slot;
}

template <typename T>
const T* filledSlot(std::atomic<const T*>& slot) {
  if (const T* readers = slot.load()) return readers;
  loadCompanionLibrary(kArchiveReadersLibrary);
  return slot.load();
}

}  // namespace

void registerZipArchiveOpeners(const ZipArchiveOpeners* openers) { zipOpenersSlot().store(openers); }

void registerStreamArchiveReaders(const StreamArchiveReaders* readers) { streamReadersSlot().store(readers); }

const ZipArchiveOpeners* zipArchiveOpeners() { return filledSlot(zipOpenersSlot()); }

const StreamArchiveReaders* streamArchiveReaders() { return filledSlot(streamReadersSlot()); }

}  // namespace korvel

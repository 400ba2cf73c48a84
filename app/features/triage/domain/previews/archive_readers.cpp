/*
 * Keeps the two tables of archive readers that the companion library registers, and hands them out
 * on request. Each slot is a function-local static, built at its first use, so a registration made
 * during static initialisation finds it ready.
 */
#include "features/triage/domain/previews/archive_readers.h"

#include "core/platform/companion_library.h"

namespace korvel {
namespace {

// Both tables come from the one companion library.
CompanionSlot<const ZipArchiveOpeners*>& zipOpenersSlot() {
  static CompanionSlot<const ZipArchiveOpeners*> slot(QStringLiteral("KorvelArchiveReaders"));
  return slot;
}

CompanionSlot<const StreamArchiveReaders*>& streamReadersSlot() {
  static CompanionSlot<const StreamArchiveReaders*> slot(QStringLiteral("KorvelArchiveReaders"));
  return slot;
}

}  // namespace

// Only the pointer is passed on, so the table must outlive its use.
void registerZipArchiveOpeners(const ZipArchiveOpeners* openers) { zipOpenersSlot().fill(openers); }

void registerStreamArchiveReaders(const StreamArchiveReaders* readers) { streamReadersSlot().fill(readers); }

const ZipArchiveOpeners* zipArchiveOpeners() { return zipOpenersSlot().get(); }

const StreamArchiveReaders* streamArchiveReaders() { return streamReadersSlot().get(); }

}  // namespace korvel

// The PDF export's way to its writer, which lives in a companion library so
// the window starts without qpdf and the libraries it pulls in.
#include <QString>

#include <atomic>
#include <stdexcept>

#include "core/platform/companion_library.h"
#include "features/brief_studio/domain/services/brief_composer.h"
#include "features/brief_studio/domain/services/brief_document_writers.h"

namespace korvel {
namespace {

std::atomic<BriefPdfRenderer>& briefPdfRendererSlot() {
  static std::atomic<BriefPdfRenderer> slot{nullptr};
  return slot;
}

}  // namespace

void registerBriefPdfRenderer(BriefPdfRenderer renderer) { briefPdfRendererSlot().store(renderer); }

QByteArray renderBriefPdf(const ComposedBrief& brief) {
  if (!briefPdfRendererSlot().load()) loadCompanionLibrary(QStringLiteral("KorvelBriefPdf"));
  const BriefPdfRenderer renderer = briefPdfRendererSlot().load();
  if (!renderer) throw std::runtime_error("The PDF writer could not be loaded.");
  return renderer(brief);
}

}  // namespace korvel

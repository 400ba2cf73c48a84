// The PDF export's way to its writer, which lives in a companion library so
// the window starts without qpdf and the libraries it pulls in.
#include <QString>

#include <stdexcept>

#include "core/platform/companion_library.h"
#include "features/brief_studio/domain/services/brief_composer.h"
#include "features/brief_studio/domain/services/brief_document_writers.h"

namespace korvel {
namespace {

CompanionSlot<BriefPdfRenderer>& briefPdfRendererSlot() {
  static CompanionSlot<BriefPdfRenderer> slot(QStringLiteral("KorvelBriefPdf"));
  return slot;
}

}  // namespace

void registerBriefPdfRenderer(BriefPdfRenderer renderer) { briefPdfRendererSlot().fill(renderer); }

QByteArray renderBriefPdf(const ComposedBrief& brief) {
  const BriefPdfRenderer renderer = briefPdfRendererSlot().get();
  if (!renderer) throw std::runtime_error("The PDF writer could not be loaded.");
  return renderer(brief);
}

}  // namespace korvel

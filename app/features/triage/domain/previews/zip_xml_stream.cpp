/*
 * Feeds a ZIP entry to a QXmlStreamReader as it inflates and hands each token to the caller's
 * sink. Every piece is first charged to the budget, then added to the reader, then drained until
 * the reader needs more. Tokens go out before the rest of the document is known to be well-formed,
 * so on a throw or a cancel the sink may already have seen part of it.
 */
#include "features/triage/domain/previews/zip_xml_stream.h"

#include <QXmlStreamReader>

#include <limits>

#include "features/triage/domain/previews/preview_parse_cancel.h"
#include "features/triage/domain/previews/zip_entry_reader.h"

namespace korvel {
namespace {

[[noreturn]] void fail(const QString& message) { throw PackageXmlError(message.toStdString()); }

// Reads what has arrived; stops when the reader wants more input.
void drain(QXmlStreamReader& xml, const QString& name, const XmlTokenSink& onToken) {
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.hasError()) {
      // Not a failure yet: the reader has only run out of input and resumes after the next
      // addData(). streamPackageXml decides at the end whether the document was complete.
      if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError) return;
      fail(QStringLiteral("%1 is not well-formed XML: %2 (line %3, column %4)")
               .arg(name, xml.errorString())
               .arg(xml.lineNumber())
               .arg(xml.columnNumber()));
    }
    onToken(xml);
  }
}

}  // namespace

// Uses the largest unit that divides the count exactly, so nothing is rounded: 1536 MiB stays
// "1536 MiB" rather than 1.5 GiB, and 1000 gives "1000 bytes".
QString formatInflateLimit(qint64 bytes) {
  constexpr qint64 kKiB = 1024, kMiB = kKiB * 1024, kGiB = kMiB * 1024;
  if (bytes >= kGiB && bytes % kGiB == 0) return QStringLiteral("%1 GiB").arg(bytes / kGiB);
  if (bytes >= kMiB && bytes % kMiB == 0) return QStringLiteral("%1 MiB").arg(bytes / kMiB);
  if (bytes >= kKiB && bytes % kKiB == 0) return QStringLiteral("%1 KiB").arg(bytes / kKiB);
  return QStringLiteral("%1 bytes").arg(bytes);
}

// Both caps are checked before anything is deducted, so a throw leaves the budget as it was.
// Reaching a cap exactly is allowed: with the default limits two parts of 1 GiB fit, and the first
// byte of a third throws.
void PackageInflateBudget::spend(const QString& name, qint64 partSoFar, qint64 bytes) {
  if (partSoFar + bytes > partLimit_)
    throw PackageLimitError(QStringLiteral("%1 inflates to more than %2, more than a preview reads.")
                                .arg(name, formatInflateLimit(partLimit_))
                                .toStdString());
  if (bytes > remaining_)
    throw PackageLimitError(QStringLiteral("The file inflates to more than %1, more than a preview reads.")
                                .arg(formatInflateLimit(totalLimit_))
                                .toStdString());
  remaining_ -= bytes;
}

bool streamPackageXml(const ZipEntryReader& zip, const ZipEntryInfo& entry, PackageInflateBudget& budget,
                      const XmlTokenSink& onToken, const PreviewParseCancel* cancel) {
  // A part that says it is larger than the cap is refused before inflating it.
  if (entry.size > budget.partLimit()) budget.spend(entry.name, 0, entry.size);
  QXmlStreamReader xml;
  qint64 inflated = 0;
  bool stopped = false;
  // The reader's own limit is lifted because the budget sets the caps and throws
  // PackageLimitError, which callers can tell from a ZipReadError.
  zip.readInPieces(entry, std::numeric_limits<qint64>::max(), [&](QByteArrayView piece) {
    if (cancel && cancel->isCancelled()) {
      // Both early exits return false to the reader; this flag tells a cancel from a finished
      // document.
      stopped = true;
      return false;
    }
    // What follows the root element's end is not read (a reader given more would fail).
    if (xml.tokenType() == QXmlStreamReader::EndDocument) return false;
    budget.spend(entry.name, inflated, piece.size());
    inflated += piece.size();
    xml.addData(piece.toByteArray());
    drain(xml, entry.name, onToken);
    return true;
  });
  if (stopped) return false;
  // Catches a document cut off before its root element closed. An empty entry never reaches the
  // sink and leaves no reader error, hence the fallback text.
  if (xml.tokenType() != QXmlStreamReader::EndDocument)
    fail(QStringLiteral("%1 is not well-formed XML: %2")
             .arg(entry.name, xml.hasError() ? xml.errorString() : QStringLiteral("Premature end of document.")));
  return true;
}

}  // namespace korvel

#pragma once

// XML parts of a ZIP package (workbooks, OpenDocument files) read as a
// stream: each entry is inflated piece by piece straight into a
// QXmlStreamReader, so a part of hundreds of megabytes never sits in memory,
// and every byte inflated counts against a per-part and a per-package cap,
// so a small archive cannot keep a worker busy for long. QXmlStreamReader
// resolves no external entity. Failures throw PackageXmlError with a
// message fit to follow "Failed to load …: ".

#include <QString>

#include <functional>
#include <stdexcept>

class QXmlStreamReader;

namespace korvel {

class PreviewParseCancel;
class ZipEntryReader;
struct ZipEntryInfo;

class PackageXmlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A part or the whole package inflating past its cap: readers that shrug
// off one broken part still stop the whole load for this one.
class PackageLimitError : public PackageXmlError {
 public:
  using PackageXmlError::PackageXmlError;
};

// How much a package may inflate to, shared by the parts read from it.
class PackageInflateBudget {
 public:
  static constexpr qint64 kDefaultPartLimit = 1024LL * 1024 * 1024;
  static constexpr qint64 kDefaultTotalLimit = 2048LL * 1024 * 1024;

  explicit PackageInflateBudget(qint64 partLimit = kDefaultPartLimit, qint64 totalLimit = kDefaultTotalLimit)
      : partLimit_(partLimit), remaining_(totalLimit), totalLimit_(totalLimit) {}

  qint64 partLimit() const { return partLimit_; }
  qint64 totalLimit() const { return totalLimit_; }
  // Counts `bytes` of part `name`, of which `partSoFar` were inflated before; throws past a cap.
  void spend(const QString& name, qint64 partSoFar, qint64 bytes);

 private:
  qint64 partLimit_;
  qint64 remaining_;
  qint64 totalLimit_;
};

// Called for every token the reader reads (the reader stands on it).
using XmlTokenSink = std::function<void(QXmlStreamReader& xml)>;

// Reads `entry` of `zip` as one XML document. Returns false when `cancel`
// stopped it. Throws PackageXmlError for a malformed document or a cap,
// and ZipReadError when the entry cannot be inflated.
bool streamPackageXml(const ZipEntryReader& zip, const ZipEntryInfo& entry, PackageInflateBudget& budget,
                      const XmlTokenSink& onToken, const PreviewParseCancel* cancel = nullptr);

// A byte count for messages: "1 GiB", "512 MiB", "300 KiB".
QString formatInflateLimit(qint64 bytes);

}  // namespace korvel

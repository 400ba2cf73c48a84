/*
 * Turns what is on the clipboard into a map that describes one copy: files, a picture, text, a
 * link, a copy-back, a refusal or nothing. copyMimeData first pulls the data out of Qt's object
 * into a MimeCopy; snapshotFromCopy then chooses what to keep, files before pictures before text,
 * and builds the map. All maps start from emptySnapshot, so they share its keys. Pictures pass
 * through ClipboardImageWriter, which takes pieces by append, then one finish, and moves to a
 * waiting folder when the first folder cannot be written.
 */
#include "pasteboard_snapshot.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QTemporaryFile>
#include <QTextBoundaryFinder>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/platform/app_paths.h"
#include "core/platform/clip_copy_back.h"
#include "core/platform/clipboard_images.h"
#include "core/platform/clipboard_text.h"
#include "core/platform/file_write_faults.h"
#include "copied_text_decoding.h"
#include "core/utils/byte_exact_text.h"
#include "core/utils/native_paths.h"
#include "core/utils/trimmed_length.h"

namespace korvel::host {
namespace {

// Counted in characters as a reader sees them, not in UTF-16 units (see leadingCharacters).
constexpr int kPreviewLength = 120;
const QString kGnomeCopiedFiles = QStringLiteral("x-special/gnome-copied-files");
// Enough of a file's start to tell its format, an SVG's root element after its prologue included.
constexpr qint64 kPictureHeadBytes = 1024;

void systemLog(const QString& line) { std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData()); }

// A local file loses its scheme and escapes, so "a%20b" becomes "a b"; any other URL keeps its
// escapes and stays usable as a URL.
QString urlEntry(const QUrl& url) {
  return url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
}

QList<QByteArray> toLatin1List(const QStringList& names) {
  QList<QByteArray> list;
  for (const QString& name : names) list << name.toLatin1();
  return list;
}

bool containsWhiteSpace(const QString& s) {
  return std::any_of(s.begin(), s.end(), [](QChar c) { return c.isSpace(); });
}

}  // namespace

// The namespace must be spelled out: the bare name would find this very function, which would call
// itself without end.
QString clipboardImageFolder() { return korvel::clipboardImageFolder(); }

// A key that is missing, not a number, zero or negative leaves the default limit in place, so a
// caller cannot lift a limit this way.
SnapshotLimits snapshotLimitsFrom(const QVariant& arguments) {
  SnapshotLimits limits;
  const QVariantMap map = arguments.toMap();
  bool ok = false;
  const qint64 max = map.value(QStringLiteral("maxTextLength")).toLongLong(&ok);
  if (ok && max > 0) limits.maxTextLength = max;
  const qint64 maxImage = map.value(QStringLiteral("maxImageBytes")).toLongLong(&ok);
  if (ok && maxImage > 0) limits.maxImageBytes = maxImage;
  return limits;
}

// The limit, one byte more to show that a text goes past it, and 1 MiB for surrounding white
// space, which the limit does not count. A limit of 1000 gives 1000 + 1 + 1048576 = 1049577.
qint64 textByteBound(qint64 maxTextLength) {
  constexpr qint64 kSurroundingSpace = 1024 * 1024;
  return maxTextLength + 1 + kSurroundingSpace;
}

QVariantMap emptySnapshot(qint64 changeCount, const QDateTime& now) {
  return QVariantMap{
      {QStringLiteral("changeCount"), changeCount},
      {QStringLiteral("capturedAt"), now.toUTC().toString(Qt::ISODate)},
      {QStringLiteral("contentType"), QStringLiteral("empty")},
      {QStringLiteral("content"), QVariant()},
      {QStringLiteral("filePaths"), QVariant()},
      {QStringLiteral("hasImage"), false},
      {QStringLiteral("hasFiles"), false},
      {QStringLiteral("textPreview"), QVariant()},
  };
}

// `paths` must not be empty, as its first entry is read unchecked.
QVariantMap filesSnapshot(qint64 changeCount, const QDateTime& now, const QStringList& paths) {
  QVariantMap map = emptySnapshot(changeCount, now);
  map[QStringLiteral("contentType")] = QStringLiteral("files");
  map[QStringLiteral("content")] = paths.first();
  map[QStringLiteral("filePaths")] = paths;
  map[QStringLiteral("hasFiles")] = true;
  return map;
}

QVariantMap imageSnapshot(qint64 changeCount, const QDateTime& now, const QString& path) {
  QVariantMap map = emptySnapshot(changeCount, now);
  map[QStringLiteral("contentType")] = QStringLiteral("image");
  map[QStringLiteral("content")] = path;
  map[QStringLiteral("hasImage")] = true;
  return map;
}

// A picture without a path is told as a refusal with its failure. One marked notAPicture carries
// no failure text, so snapshotFromCopy keeps such a result from coming here.
QVariantMap pictureSnapshot(qint64 changeCount, const QDateTime& now, const KeptPicture& picture) {
  if (!picture.path) {
    return refusedSnapshot(changeCount, now,
                           QStringLiteral("A copied picture was not kept: %1").arg(picture.failure));
  }
  QVariantMap map = imageSnapshot(changeCount, now, *picture.path);
  if (picture.waiting) {
    map[QStringLiteral("pictureWaits")] = true;
    map[QStringLiteral("whyWaiting")] = picture.whyWaiting;
  }
  return map;
}

QVariantMap copyBackSnapshot(qint64 changeCount, const QDateTime& now, const QString& clipId) {
  QVariantMap map = emptySnapshot(changeCount, now);
  map[QStringLiteral("contentType")] = QStringLiteral("copyBack");
  map[QStringLiteral("copyBackClipId")] = clipId;
  return map;
}

QVariantMap refusedSnapshot(qint64 changeCount, const QDateTime& now, const QString& reason) {
  QVariantMap map = emptySnapshot(changeCount, now);
  map[QStringLiteral("contentType")] = QStringLiteral("refused");
  map[QStringLiteral("refusalReason")] = reason;
  return map;
}

// No file is written for such a picture: content stays null, and hasImage together with
// contentTruncated tells what happened.
QVariantMap oversizedImageSnapshot(qint64 changeCount, const QDateTime& now) {
  QVariantMap map = emptySnapshot(changeCount, now);
  map[QStringLiteral("contentType")] = QStringLiteral("image");
  map[QStringLiteral("hasImage")] = true;
  map[QStringLiteral("contentTruncated")] = true;
  return map;
}

// `knownLonger` says that `text` is only the start of a longer copy. It then counts as truncated
// under any positive limit, without being measured.
QVariantMap textSnapshot(qint64 changeCount, const QDateTime& now, QString text, const SnapshotLimits& limits,
                         bool knownLonger) {
  QVariantMap map = emptySnapshot(changeCount, now);
  if (text.isEmpty()) return map;
  const qint64 max = limits.maxTextLength;
  // The limit counts the bytes of the text without the white space around
  // it, as the ingest does: a text at the limit followed by a line end is kept.
  const qsizetype size = max > 0 && !knownLonger ? trimmedByteSize(text) : 0;
  // With a limit of 5, "hello" and a line end measure 5 and are kept whole, while "hello!"
  // measures 6 and is marked as truncated.
  const bool truncated = max > 0 && (knownLonger || size > max);
  // A copy read whole is refused with its size; only a lower bound is known of one read in part.
  if (truncated && !knownLonger) map[QStringLiteral("contentBytes")] = qint64(size);
  // The cut counts UTF-16 units, not bytes. Each unit takes at least one byte in UTF-8, so max + 1
  // units still exceed the limit; six "é" under a limit of 10 are 12 bytes but 6 units and stay
  // whole. The cut can split a surrogate pair, so it has to come before the next step.
  if (truncated) text.truncate(qsizetype(max + 1));
  // Half a surrogate pair alone has no UTF-8 form (Qt would store "?"): it is kept as bytes and told.
  const int unpaired = keepUnpairedSurrogatesAsBytes(text);
  // Used for the tests and the preview only; the content keeps its white space.
  const QString trimmed = text.trimmed();
  // A link is the whole text: a link followed by words is text.
  const QUrl url(trimmed, QUrl::StrictMode);
  // The scheme is what tells a link from a word: "notes.txt" is a valid relative URL but has none,
  // so it stays text. Any scheme will do.
  const bool isUrl = !trimmed.isEmpty() && !containsWhiteSpace(trimmed) && url.isValid() && !url.scheme().isEmpty();
  map[QStringLiteral("contentType")] = isUrl ? QStringLiteral("url") : QStringLiteral("text");
  map[QStringLiteral("content")] = text;
  // Text of white space alone is still kept as text, with a null preview.
  if (!trimmed.isEmpty()) map[QStringLiteral("textPreview")] = leadingCharacters(trimmed, kPreviewLength);
  if (truncated) map[QStringLiteral("contentTruncated")] = true;
  if (unpaired > 0) map[QStringLiteral("unpairedSurrogates")] = unpaired;
  return map;
}

QString unreadFormatsReason(const QStringList& formats) {
  constexpr int kNamed = 3;
  QStringList named = formats.mid(0, kNamed);
  for (QString& name : named) name = QStringLiteral("\u201c%1\u201d").arg(name);
  QString list = named.join(QStringLiteral(", "));
  // Five formats are told as the first three "and 2 more".
  if (formats.size() > kNamed) list += QStringLiteral(" and %1 more").arg(formats.size() - kNamed);
  return QStringLiteral("A copy was not kept: Korvel cannot read the forms it was offered in (%1).").arg(list);
}

QStringList contentFormats(const QList<QByteArray>& targets) {
  QStringList formats;
  for (const QByteArray& target : targets) {
    // X11's requests and properties are named in capitals ("TARGETS",
    // "TIMESTAMP", "SAVE_TARGETS", "_NET_..."); content formats are MIME types.
    if (!target.contains('/')) continue;
    if (target == kPasswordManagerHintFormat || target == kCopyBackFormat) continue;
    formats << QString::fromLatin1(target);
  }
  return formats;
}

QStringList pathsFromUriList(const QByteArray& uriList) {
  QStringList paths;
  for (const QByteArray& raw : uriList.split('\n')) {
    // Lines of a URI list end in CR LF; the split leaves the CR, and trimming removes it.
    const QByteArray line = raw.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    // Tried before QUrl, which works on characters and could not carry a file name whose bytes are
    // not UTF-8.
    if (const std::optional<QString> local = localPathOfFileUri(line)) {
      paths << *local;
      continue;
    }
    const QUrl url = QUrl::fromEncoded(line);
    if (url.isValid() && !url.isEmpty()) paths << urlEntry(url);
  }
  return paths;
}

QStringList pathsFromGnomeCopiedFiles(const QByteArray& data) {
  // "copy" or "cut" on the first line, then one URL per line.
  QStringList paths;
  const QList<QByteArray> lines = data.split('\n');
  // Starts after the verb, so data of a single line gives no paths.
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    if (line.isEmpty()) continue;
    if (const std::optional<QString> local = localPathOfFileUri(line)) {
      paths << *local;
      continue;
    }
    const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
    if (url.isValid()) paths << urlEntry(url);
  }
  return paths;
}

// Tries three sources in turn: the raw URI list, Qt's own reading of the URLs, then GNOME's
// format. The first to give any path wins and the lists are never merged, so a file offered in
// several forms is not listed twice.
QStringList copiedFilePaths(const QMimeData* data) {
  QStringList paths;
  if (!data) return paths;
  // The list as offered keeps the bytes of a name that is not UTF-8.
  if (data->hasFormat(QStringLiteral("text/uri-list"))) paths = pathsFromUriList(data->data(QStringLiteral("text/uri-list")));
  if (!paths.isEmpty()) return paths;
  for (const QUrl& url : data->urls()) {
    if (url.isValid() && !url.isEmpty()) paths << urlEntry(url);
  }
  if (!paths.isEmpty() || !data->hasFormat(kGnomeCopiedFiles)) return paths;
  return pathsFromGnomeCopiedFiles(data->data(kGnomeCopiedFiles));
}

// Goes by grapheme, so a letter with its combining accent, or an emoji of several code points,
// counts as one and is never cut apart.
QString leadingCharacters(const QString& text, int count) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int seen = 0;
  while (seen < count) {
    // The end came before `count` characters: the text is short enough to return whole.
    if (finder.toNextBoundary() < 0) return text;
    ++seen;
  }
  return text.left(finder.position());
}

// Gives the picture targets in the order they should be tried. Targets of no known picture format
// are dropped.
QList<QByteArray> keptPictureTargets(const QList<QByteArray>& targets) {
  QList<QByteArray> preferred;
  QList<QByteArray> others;
  for (const QByteArray& target : targets) {
    const std::optional<ClipboardPictureFormat> format = clipboardPictureFormatOfMimeType(target);
    if (!format) continue;
    (format->preferred ? preferred : others) << target;
  }
  // GIF before SVG: a program offering both drew its animation.
  std::stable_sort(preferred.begin(), preferred.end(), [](const QByteArray& a, const QByteArray& b) {
    // Only GIF sorts ahead, and a stable sort leaves the rest in the owner's order: PNG, SVG, GIF
    // becomes GIF, PNG, SVG when all three are preferred.
    return a.contains("gif") && !b.contains("gif");
  });
  return preferred + others;
}

namespace {

QString errorWords(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Whether `file` (read from its start) holds a picture of `format`: its first
// bytes, and for a format this build draws, a header the image reader accepts.
bool holdsPictureOf(QIODevice& file, const ClipboardPictureFormat& format) {
  // peek leaves the position at the start, where the image reader below has to begin.
  file.seek(0);
  if (!beginsPictureOf(format, file.peek(kPictureHeadBytes))) return false;
  // A format that cannot be drawn here has no reader to ask, so its first bytes decide alone.
  if (!format.drawable) return true;
  QImageReader reader(&file, format.extension == QLatin1String("jpg") ? QByteArray("jpeg")
                             : format.extension == QLatin1String("tif") ? QByteArray("tiff")
                                                                         : format.extension.toLatin1());
  return reader.canRead() && reader.size().isValid();
}

}  // namespace

// Touches no disk: the folder is made and the file opened at the first append.
ClipboardImageWriter::ClipboardImageWriter(QString folder, qint64 changeCount, ClipboardPictureFormat format,
                                           QString waitingFolder)
    : folder_(std::move(folder)),
      changeCount_(changeCount),
      format_(std::move(format)),
      waitingFolder_(std::move(waitingFolder)) {}

// A picture that was never finished leaves nothing behind, because QTemporaryFile deletes its file
// when destroyed, unless finish has turned that off.
ClipboardImageWriter::~ClipboardImageWriter() = default;

// The members change only on success; on failure temp_ and currentFolder_ stay as they were and
// failure_ holds the reason.
bool ClipboardImageWriter::openIn(const QString& folder) {
  if (const int fault = fileWriteFault(folder)) {
    failure_ = errorWords(fault);
    return false;
  }
  if (!AppPaths::ensurePrivateDir(folder)) {
    failure_ = QStringLiteral("the folder %1 cannot be made").arg(QDir::toNativeSeparators(folder));
    return false;
  }
  // Written beside its final name (owner-only from the start), then moved in place.
  auto temp = std::make_unique<QTemporaryFile>(QDir(folder).filePath(QStringLiteral(".clipboard-image-XXXXXX")));
  if (!temp->open()) {
    failure_ = temp->errorString();
    return false;
  }
  temp_ = std::move(temp);
  currentFolder_ = folder;
  return true;
}

// Switches to the waiting folder and carries over what was already taken. On true, temp_ is open
// there and holds the first size_ bytes; on false the writer has failed for good.
bool ClipboardImageWriter::moveToWaitingFolder(const QString& reason) {
  systemLog(QStringLiteral("Korvel: a clipboard picture cannot be written to %1 (%2); it waits in %3")
                .arg(folder_, reason, waitingFolder_));
  whyWaiting_ = reason;
  // What the first folder took so far (every piece before was flushed to
  // it) is read from the disk: the file's own buffer may hold a piece that
  // never got there.
  const QString partialName = temp_ ? temp_->fileName() : QString();
  // Keeps the first file on the disk until its bytes are copied below; it is deleted when this
  // function returns.
  std::unique_ptr<QTemporaryFile> partial = std::move(temp_);
  if (waitingFolder_.isEmpty() || currentFolder_ == waitingFolder_ || !openIn(waitingFolder_)) {
    // When the waiting folder itself could not be opened, openIn has left that reason in failure_,
    // and it is the one told. A fault while already writing there is told by `reason` instead.
    if (failure_.isEmpty() || currentFolder_ == waitingFolder_) failure_ = reason;
    failure_ = QStringLiteral("it could not be written (%1).").arg(failure_);
    failed_ = true;
    return false;
  }
  if (partial && size_ > 0) {
    QFile taken(partialName);
    // size_ counts whole pieces only. If two pieces of 4096 went in and a third stopped partway,
    // the file may hold more than 8192 bytes, but just 8192 are read; append then writes the third
    // piece again in full.
    const QByteArray head = taken.open(QIODevice::ReadOnly) ? taken.read(size_) : QByteArray();
    // A short read is a failure, as the picture would lack bytes its digest has counted. putPiece
    // leaves digest_ and size_ alone, so the copied bytes are not counted a second time.
    const std::optional<QString> failed =
        head.size() != size_ ? std::optional(taken.errorString()) : putPiece(head.constData(), head.size());
    if (failed) {
      failure_ = QStringLiteral("it could not be written (%1).").arg(*failed);
      failed_ = true;
      return false;
    }
  }
  return true;
}

// Needs an open temp_. Returns none on success, else the reason in words.
std::optional<QString> ClipboardImageWriter::putPiece(const char* data, qsizetype size) {
  // Flushed piece by piece: a full disk shows at the piece it stops, not at the end.
  if (const int fault = fileWriteFault(currentFolder_)) return errorWords(fault);
  if (temp_->write(data, size) != size || !temp_->flush()) return temp_->errorString();
  return std::nullopt;
}

// Once a piece has failed in both folders, all later ones are turned away, so a picture with a gap
// is never kept.
bool ClipboardImageWriter::append(const char* data, qsizetype size) {
  if (failed_) return false;
  // The first piece opens the file, in the waiting folder if the usual one will not do.
  if (!temp_ && !openIn(folder_) && !moveToWaitingFolder(failure_)) return false;
  if (const std::optional<QString> reason = putPiece(data, size)) {
    if (!moveToWaitingFolder(*reason)) return false;
    // The piece that failed is not among those carried over, so it is written again here.
    if (const std::optional<QString> again = putPiece(data, size)) {
      failed_ = true;
      failure_ = QStringLiteral("it could not be written (%1).").arg(*again);
      return false;
    }
  }
  // Reached only when the whole piece is in the file, which keeps digest_ and size_ in step with
  // it.
  digest_.addData(QByteArrayView(data, size));
  size_ += size;
  return true;
}

// The result has one of three forms: a path, a failure in words, or notAPicture, which lets the
// caller go on to the copy's text.
KeptPicture ClipboardImageWriter::finish() {
  KeptPicture kept;
  if (failed_) {
    kept.failure = failure_;
    return kept;
  }
  if (!temp_ || size_ == 0) {
    kept.notAPicture = true;
    return kept;
  }
  // Only a picture of its format is kept (its header is read, not the picture).
  if (!holdsPictureOf(*temp_, format_)) {
    kept.notAPicture = true;
    return kept;
  }
  temp_->close();
  // Twelve hex digits, the first 6 bytes of the digest. With change count 42 a PNG is named like
  // "clipboard-image-42-0a1b2c3d4e5f.png".
  const QString hex = QString::fromLatin1(digest_.result().toHex().left(12));
  const QString name = QStringLiteral("clipboard-image-%1-%2.%3").arg(changeCount_).arg(hex, format_.extension);
  const QString path = QDir(currentFolder_).filePath(name);
  kept.waiting = currentFolder_ != folder_;
  kept.whyWaiting = whyWaiting_;
  // The same change count and digest mean this picture was kept before, so the file there is used
  // and the temporary one is dropped.
  if (QFileInfo::exists(path)) {
    kept.path = path;
    return kept;
  }
  if (!temp_->rename(path)) {
    // rename does not replace an existing file, so one that appeared since the check above makes
    // it fail; that file serves as well.
    if (QFileInfo::exists(path)) {
      kept.path = path;
      return kept;
    }
    kept.failure = QStringLiteral("it could not be written (%1).").arg(temp_->errorString());
    systemLog(QStringLiteral("Korvel: Failed to keep a clipboard picture: ") + temp_->errorString());
    return kept;
  }
  // Without this the kept picture would be deleted along with the writer, as the temporary file
  // object follows its file to the new name.
  temp_->setAutoRemove(false);
  AppPaths::makePrivateFile(path);
  kept.path = path;
  return kept;
}

KeptPicture keepClipboardPicture(const QByteArray& bytes, const ClipboardPictureFormat& format, qint64 changeCount,
                                 const QString& folder, const QString& waitingFolder) {
  ClipboardImageWriter writer(folder, changeCount, format, waitingFolder);
  // The answer can be ignored, because finish reports a failed append.
  writer.append(bytes.constData(), bytes.size());
  return writer.finish();
}

MimeCopy copyMimeData(const QMimeData* data) {
  MimeCopy copy;
  // A copy marked as secret is left before any of its content is read, and it ends up as an empty
  // snapshot.
  if (!data || isMarkedSecret(data)) return copy;
  copy.filePaths = copiedFilePaths(data);
  // Files settle the matter; pictures and text offered beside them are not even fetched.
  if (!copy.filePaths.isEmpty()) return copy;
  const QList<QByteArray> formats = toLatin1List(data->formats());
  for (const QByteArray& target : keptPictureTargets(formats)) {
    const std::optional<ClipboardPictureFormat> format = clipboardPictureFormatOfMimeType(target);
    const QByteArray bytes = data->data(QString::fromLatin1(target));
    // A target whose bytes do not match its name is passed over for the next one. The length is
    // capped because first() must not reach past the end of short data.
    if (!format || !beginsPictureOf(*format, QByteArrayView(bytes).first(std::min<qsizetype>(bytes.size(), kPictureHeadBytes))))
      continue;
    copy.picture = bytes;
    copy.pictureFormat = format;
    break;
  }
  // Qt's decoded image is asked for only when no target gave picture bytes that can be kept as
  // they are.
  if (!copy.pictureFormat && data->hasImage()) copy.image = qvariant_cast<QImage>(data->imageData());
  if (data->hasText()) {
    copy.text = data->text();
    return copy;
  }
  // Text offered only in another charset, or as HTML or RTF.
  for (const TextOffer& offer : textOffers(formats)) {
    const QByteArray bytes = data->data(QString::fromLatin1(offer.target));
    // QMimeData does not tell the X11 property's type, so a TEXT offer is read as its bytes.
    copy.text = textOfOffer(offer, bytes);
    const bool markup = offer.kind == TextOffer::Kind::html || offer.kind == TextOffer::Kind::rtf;
    if (!copy.text) {
      copy.refusal = unreadableOfferReason(offer);
    } else if (markup && copy.text->trimmed().isEmpty()) {
      // The blank text stays set beside the refusal; snapshotFromCopy looks at the refusal first.
      copy.refusal = textlessMarkupReason(offer);
    }
    // Only the first, most faithful offer is read; a refusal is not followed by a try at the next.
    break;
  }
  // Noted only when nothing at all was found, so that the refusal can name what was offered.
  if (!copy.text && !copy.refusal && !copy.pictureFormat && copy.image.isNull()) copy.unreadFormats = contentFormats(formats);
  return copy;
}

QVariantMap snapshotFromCopy(const MimeCopy& copy, qint64 changeCount, const QString& imageFolder,
                             const QDateTime& now, const SnapshotLimits& limits, const QString& waitingFolder) {
  if (!copy.filePaths.isEmpty()) return filesSnapshot(changeCount, now, copy.filePaths);
  const qint64 maxImage = limits.maxImageBytes;
  std::optional<KeptPicture> picture;
  if (copy.pictureFormat) {
    // Checked before anything is written. A limit of zero or less means none.
    if (maxImage > 0 && copy.picture.size() > maxImage) return oversizedImageSnapshot(changeCount, now);
    picture = keepClipboardPicture(copy.picture, *copy.pictureFormat, changeCount, imageFolder, waitingFolder);
  } else if (!copy.image.isNull()) {
    // The PNG it becomes is what is kept, so its size is what counts.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (copy.image.save(&buffer, "PNG")) {
      if (maxImage > 0 && png.size() > maxImage) return oversizedImageSnapshot(changeCount, now);
      // The lookup is dereferenced unchecked, so "image/png" has to remain a format it knows.
      picture = keepClipboardPicture(png, *clipboardPictureFormatOfMimeType("image/png"), changeCount, imageFolder,
                                     waitingFolder);
    }
  }
  // A kept picture and one that could not be written both end here. Only bytes that proved to be
  // no picture fall through to the text.
  if (picture && (picture->path || !picture->notAPicture)) return pictureSnapshot(changeCount, now, *picture);
  if (copy.refusal) return refusedSnapshot(changeCount, now, *copy.refusal);
  if (!copy.text && !copy.unreadFormats.isEmpty())
    return refusedSnapshot(changeCount, now, unreadFormatsReason(copy.unreadFormats));
  // With no text either, the empty string makes this an empty snapshot.
  return textSnapshot(changeCount, now, copy.text.value_or(QString()), limits);
}

QVariantMap readClipboardSnapshot(const QMimeData* data, qint64 changeCount, const QString& imageFolder,
                                  const QDateTime& now, const SnapshotLimits& limits, const QString& waitingFolder) {
  return snapshotFromCopy(copyMimeData(data), changeCount, imageFolder, now, limits, waitingFolder);
}

}  // namespace korvel::host

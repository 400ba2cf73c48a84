#include "features/ingestion/domain/services/content_fingerprint_service.h"

#include <QHash>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <vector>

#include "core/utils/hash_util.h"
#include "core/utils/logger.h"
#include "core/utils/word_tokens.h"

namespace korvel {
namespace {

constexpr int kTopWords = 12;
constexpr int kTopTrigrams = 8;
constexpr int kMinWordLength = 3;

struct Counted {
  QStringView key;
  int count = 0;
  int firstSeen = 0;
};

// Distinct keys with their counts, in order of first occurrence; `ids`
// receives the number of each item's key in that order.
std::vector<Counted> countDistinct(const std::vector<QStringView>& items, std::vector<int>* ids = nullptr) {
  std::vector<Counted> counted;
  QHash<QStringView, int> index;
  index.reserve(qsizetype(items.size()));
  if (ids) ids->reserve(items.size());
  for (QStringView item : items) {
    auto it = index.find(item);
    int id;
    if (it == index.end()) {
      id = int(counted.size());
      index.insert(item, id);
      counted.push_back(Counted{item, 1, id});
    } else {
      id = *it;
      ++counted[size_t(id)].count;
    }
    if (ids) ids->push_back(id);
  }
  return counted;
}

// The runs of letters and digits of `lower` (the lower-cased text), in
// order, that are at least kMinWordLength UTF-16 units long: white space,
// punctuation and symbols all part words. Views into `lower`, in one pass: a
// clip is fingerprinted on the way into the library, on the path of every copy.
std::vector<QStringView> fingerprintWords(const QString& lower) {
  std::vector<QStringView> words;
  forEachLetterOrDigitRun(lower, [&](qsizetype start, qsizetype end, int) {
    if (end - start >= kMinWordLength) words.push_back(QStringView(lower).mid(start, end - start));
  });
  return words;
}

// Three words in a row, by their numbers among the distinct words.
struct Trigram {
  int first;
  int second;
  int third;
  bool operator==(const Trigram&) const = default;
};
size_t qHash(const Trigram& t, size_t seed = 0) noexcept { return qHashMulti(seed, t.first, t.second, t.third); }

// The counts of the word trigrams, in order of first occurrence (`firstSeen`
// is where the trigram first starts): equal trigrams are equal triples of
// word numbers, so no trigram text is made until it is needed.
struct CountedTrigram {
  int count = 0;
  int firstSeen = 0;
};
std::vector<CountedTrigram> countTrigrams(const std::vector<int>& wordIds) {
  std::vector<CountedTrigram> counted;
  QHash<Trigram, int> index;
  for (size_t i = 0; i + 2 < wordIds.size(); ++i) {
    const Trigram key{wordIds[i], wordIds[i + 1], wordIds[i + 2]};
    auto it = index.find(key);
    if (it == index.end()) {
      index.insert(key, int(counted.size()));
      counted.push_back(CountedTrigram{1, int(i)});
    } else {
      ++counted[size_t(*it)].count;
    }
  }
  return counted;
}

}  // namespace

QString ContentDeduplicator::generateSemanticFingerprint(const QString& text) {
  const QString lower = text.toLower();
  const std::vector<QStringView> words = fingerprintWords(lower);
  if (words.empty()) return QString();

  // Most frequent first, longer first among equals; ties beyond that keep the
  // order of first occurrence so the result never depends on the sort.
  std::vector<int> wordIds;
  std::vector<Counted> wordCounts = countDistinct(words, &wordIds);
  std::stable_sort(wordCounts.begin(), wordCounts.end(), [](const Counted& a, const Counted& b) {
    if (a.count != b.count) return a.count > b.count;
    return a.key.size() > b.key.size();
  });
  std::vector<QStringView> topWords;
  for (size_t i = 0; i < wordCounts.size() && i < size_t(kTopWords); ++i) topWords.push_back(wordCounts[i].key);
  std::sort(topWords.begin(), topWords.end(),
            [](QStringView a, QStringView b) { return a.compare(b, Qt::CaseSensitive) < 0; });

  std::vector<CountedTrigram> trigramCounts = countTrigrams(wordIds);
  std::stable_sort(trigramCounts.begin(), trigramCounts.end(),
                   [](const CountedTrigram& a, const CountedTrigram& b) { return a.count > b.count; });
  // "word|word|…::a b c|d e f|…", hashed.
  QString summary;
  for (size_t i = 0; i < topWords.size(); ++i) {
    if (i > 0) summary += QLatin1Char('|');
    summary += topWords[i];
  }
  summary += QStringLiteral("::");
  for (size_t i = 0; i < trigramCounts.size() && i < size_t(kTopTrigrams); ++i) {
    const size_t at = size_t(trigramCounts[i].firstSeen);
    if (i > 0) summary += QLatin1Char('|');
    summary += words[at];
    summary += QLatin1Char(' ');
    summary += words[at + 1];
    summary += QLatin1Char(' ');
    summary += words[at + 2];
  }
  return generateSha256(summary);
}

namespace {

// Images are decoded at most this large on their longer side: a huge
// screenshot is decoded scaled (row by row where the format allows), so every
// image gets a hash in bounded memory.
constexpr int kMaxDecodedSide = 1024;

std::optional<QString> perceptualHashFrom(QImageReader& reader) {
  try {
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kMaxDecodedSide || size.height() > kMaxDecodedSide))
      reader.setScaledSize(size.scaled(kMaxDecodedSide, kMaxDecodedSide, Qt::KeepAspectRatio));
    quint64 bits = 0;
    {
      QImage decoded = reader.read();
      if (decoded.isNull())
        throw std::runtime_error("the image could not be decoded: " + reader.errorString().toStdString());
      QImage canvas(9, 8, QImage::Format_RGBA8888);
      canvas.fill(Qt::transparent);
      {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);  // bilinear sampling
        painter.drawImage(QRectF(0, 0, 9, 8), decoded);
      }
      decoded = QImage();
      double luminance[8][9];
      for (int y = 0; y < 8; ++y) {
        const uchar* row = canvas.constScanLine(y);
        for (int x = 0; x < 9; ++x) {
          const uchar* px = row + 4 * x;
          luminance[y][x] = 0.299 * px[0] + 0.587 * px[1] + 0.114 * px[2];
        }
      }
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
          if (luminance[y][x] > luminance[y][x + 1]) bits |= quint64(1) << (8 * y + x);
    }
    return QStringLiteral("%1").arg(bits, 16, 16, QLatin1Char('0'));
  } catch (const std::exception& e) {
    // An image refused for its size or damage is expected: one line, no trace.
    logger().warning("Failed to compute perceptual hash: " + QString::fromUtf8(e.what()));
    return std::nullopt;
  }
}

}  // namespace

std::optional<QString> ContentDeduplicator::computePerceptualHash(const QByteArray& encodedImage) {
  QByteArray bytes = encodedImage;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  return perceptualHashFrom(reader);
}

std::optional<QString> ContentDeduplicator::computePerceptualHashOfFile(const QString& path) {
  QImageReader reader(path);
  return perceptualHashFrom(reader);
}

bool ContentDeduplicator::hasStructure(const QString& hash, int matchDistance) {
  bool ok = false;
  const quint64 bits = hash.toULongLong(&ok, 16);
  if (!ok) return false;
  const int ones = std::popcount(bits);
  return ones > matchDistance && ones < 64 - matchDistance;
}

int ContentDeduplicator::hammingDistance(const QString& a, const QString& b) {
  if (a.size() != b.size()) return 64;
  const auto parse = [](const QString& hex) -> quint64 {
    bool ok = false;
    const quint64 value = hex.toULongLong(&ok, 16);
    return ok ? value : 0;
  };
  return std::popcount(parse(a) ^ parse(b));
}

}  // namespace korvel

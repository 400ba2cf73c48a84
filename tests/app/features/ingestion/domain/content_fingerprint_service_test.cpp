#include "features/ingestion/domain/services/content_fingerprint_service.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "core/utils/hash_util.h"
#include "core/utils/logger.h"

namespace korvel {
namespace {

QByteArray png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A 9 x 8 image whose pixels come from `grey(x, y)`.
QImage greyImage(const std::function<int(int, int)>& grey) {
  QImage image(9, 8, QImage::Format_RGB32);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 9; ++x) image.setPixel(x, y, qRgb(grey(x, y), grey(x, y), grey(x, y)));
  return image;
}

TEST(SemanticFingerprint, IgnoresCasePunctuationAndSpacing) {
  const QString fingerprint = ContentDeduplicator::generateSemanticFingerprint("Hello, World  again");
  EXPECT_EQ(fingerprint, ContentDeduplicator::generateSemanticFingerprint("hello world again"));
  EXPECT_EQ(fingerprint, ContentDeduplicator::generateSemanticFingerprint("HELLO!!! world...\n\tagain?"));
  EXPECT_EQ(fingerprint, generateSha256("again|hello|world::hello world again"));
  EXPECT_NE(fingerprint, ContentDeduplicator::generateSemanticFingerprint("hello world again again"));
}

TEST(SemanticFingerprint, IsEmptyWithoutAWordOfThreeCharacters) {
  for (const char* text : {"", "   ", "a b c de", "!!! ?? --", "ok, to be"})
    EXPECT_EQ(ContentDeduplicator::generateSemanticFingerprint(text), QString()) << text;
  // Two words still give a fingerprint, with an empty trigram part.
  EXPECT_EQ(ContentDeduplicator::generateSemanticFingerprint("Über café"), generateSha256("café|über::"));
}

TEST(SemanticFingerprint, WordsAreRunsOfLettersAndDigitsInEveryScript) {
  struct Case {
    QString text;
    QString words;  // what the fingerprint hashes
  };
  const Case cases[] = {
      // Hebrew, Han with a Katakana prolonged sound mark (a letter), digits
      // joined to a Han character; the ideographic comma parts words.
      {QStringLiteral("שלום עולם! 東京タワー、2024年"),
       QStringLiteral("2024年|עולם|שלום|東京タワー::שלום עולם 東京タワー|עולם 東京タワー 2024年")},
      // A combining accent and an emoji part words like punctuation does; a
      // precomposed letter does not; "vu" is too short.
      {QStringLiteral("café 😀 déjà-vu"), QStringLiteral("cafe|déjà::")},
      // A letter outside the Basic Multilingual Plane is one letter.
      {QStringLiteral("𠀀𠀁x note"), QStringLiteral("note|𠀀𠀁x::")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ContentDeduplicator::generateSemanticFingerprint(c.text), generateSha256(c.words)) << c.text.toStdString();
}

TEST(SemanticFingerprint, OnlyTheMostFrequentWordsAndTrigramsCount) {
  // Twelve words that each occur twice outrank any word that occurs once, and
  // the repeated block's trigrams outrank the rest, so the rare tail word
  // changes nothing.
  const QString block = "alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima ";
  const QString a = block + block + "zulu";
  const QString b = block + block + "yankee";
  EXPECT_EQ(ContentDeduplicator::generateSemanticFingerprint(a), ContentDeduplicator::generateSemanticFingerprint(b));
  EXPECT_NE(ContentDeduplicator::generateSemanticFingerprint(block + "zulu"),
            ContentDeduplicator::generateSemanticFingerprint(block + "yankee"));
}

TEST(PerceptualHash, UniformImageIsAllZerosAndAGradientSetsEveryBit) {
  const auto uniform = ContentDeduplicator::computePerceptualHash(png(greyImage([](int, int) { return 128; })));
  ASSERT_TRUE(uniform);
  EXPECT_EQ(*uniform, "0000000000000000");

  // Brightness falls from left to right: every comparison is true, bit 63 included.
  const auto falling = ContentDeduplicator::computePerceptualHash(png(greyImage([](int x, int) { return 240 - 25 * x; })));
  ASSERT_TRUE(falling);
  EXPECT_EQ(*falling, "ffffffffffffffff");
  EXPECT_EQ(ContentDeduplicator::hammingDistance(*uniform, *falling), 64);
}

TEST(PerceptualHash, OnePixelChangeMovesTheBitsOfItsComparisons) {
  const auto base = ContentDeduplicator::computePerceptualHash(png(greyImage([](int, int) { return 100; })));
  // A bright pixel at (3, 2): (3, 2) > (4, 2) sets bit 19; (2, 2) > (3, 2) stays false.
  const auto changed = ContentDeduplicator::computePerceptualHash(
      png(greyImage([](int x, int y) { return x == 3 && y == 2 ? 250 : 100; })));
  ASSERT_TRUE(base && changed);
  EXPECT_EQ(*changed, "0000000000080000");
  EXPECT_EQ(ContentDeduplicator::hammingDistance(*base, *changed), 1);
  // The hash is the same at any size, since it only samples the scaled image.
  const auto larger = ContentDeduplicator::computePerceptualHash(png(greyImage([](int, int) { return 100; }).scaled(90, 80)));
  EXPECT_EQ(larger, base);
}

// A refused image is expected: it is said in one warning, without the
// stack trace that marks a fault.
TEST(PerceptualHash, UndecodableBytesGiveNoneWithOneWarningAndNoTrace) {
  QStringList printed;
  const ConsoleWriter previous = logger().setConsoleWriter([&](const QString& line) { printed << line; });
  EXPECT_FALSE(ContentDeduplicator::computePerceptualHash(QByteArray()));
  EXPECT_FALSE(ContentDeduplicator::computePerceptualHash(QByteArray("\x89PNG\r\n\x1a\n garbage", 17)));
  logger().setConsoleWriter(previous);
  EXPECT_EQ(printed.filter("Failed to compute perceptual hash").size(), 2) << printed.join('\n').toStdString();
  EXPECT_TRUE(printed.filter("│ #").isEmpty()) << printed.join('\n').toStdString();
  // Each warning is its box alone (top, message, bottom): no error block.
  EXPECT_EQ(printed.size(), 6) << printed.join('\n').toStdString();
}

TEST(HammingDistance, CountsDifferingBitsOfEqualLengthHashes) {
  const struct {
    const char* a;
    const char* b;
    int distance;
  } cases[] = {
      {"0000000000000000", "0000000000000000", 0},  {"0000000000000000", "0000000000000001", 1},
      {"8000000000000000", "0000000000000000", 1},  {"ffffffffffffffff", "0000000000000000", 64},
      {"0f0f0f0f0f0f0f0f", "f0f0f0f0f0f0f0f0", 64}, {"00", "0000000000000000", 64},
      {"zzzzzzzzzzzzzzzz", "0000000000000003", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(ContentDeduplicator::hammingDistance(c.a, c.b), c.distance) << c.a << " " << c.b;
}

TEST(PerceptualHash, HashesWithinTheMatchDistanceOfUniformHaveNoStructure) {
  const struct {
    const char* hash;
    bool structured;
  } cases[] = {
      {"0000000000000000", false}, {"ffffffffffffffff", false}, {"00000000000000ff", false},
      {"00000000000001ff", true},  {"ffffffffffffff00", false}, {"fffffffffffffe00", true},
      {"f0f0f0f0f0f0f0f0", true},  {"not a hash", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ContentDeduplicator::hasStructure(c.hash, 8), c.structured) << c.hash;
}

TEST(PerceptualHash, AHugeImageFileIsHashedFromABoundedDecode) {
  // 12000 x 12000 pixels: beyond what an image reader decodes whole.
  const auto huge = ContentDeduplicator::computePerceptualHashOfFile(QStringLiteral(KORVEL_FIXTURES_DIR) +
                                                                     "/images/huge_bands.png");
  ASSERT_TRUE(huge);
  EXPECT_TRUE(ContentDeduplicator::hasStructure(*huge, 8)) << huge->toStdString();
  EXPECT_FALSE(ContentDeduplicator::computePerceptualHashOfFile("/no/such/picture.png"));
}

}  // namespace
}  // namespace korvel

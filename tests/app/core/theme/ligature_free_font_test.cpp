// The ligature-free copies of the bundled faces: "-->" and "!=" come out as
// each character's own glyph in the copy while the original joins them, the
// copy keeps its style and weight under its own family, Arabic still joins
// (which QFont::PreferNoShaping breaks), and files with nothing to rename, or
// no font at all, give no copy.
#include "core/theme/ligature_free_font.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QtEndian>

#include "core/theme/korvel_fonts.h"

namespace korvel {
namespace {

QByteArray bundled(const QString& file) {
  QFile font(QDir(bundledFontDirectory()).filePath(file));
  EXPECT_TRUE(font.open(QIODevice::ReadOnly)) << font.fileName().toStdString();
  return font.readAll();
}

// The feature tags of a font's substitution table, as a shaper looks them up.
QStringList substitutionFeatures(const QRawFont& font) {
  const QByteArray gsub = font.fontTable("GSUB");
  QStringList tags;
  if (gsub.size() < 10) return tags;
  const int list = qFromBigEndian<quint16>(gsub.constData() + 6);
  const int count = qFromBigEndian<quint16>(gsub.constData() + list);
  for (int i = 0; i < count; ++i) tags << QString::fromLatin1(gsub.mid(list + 2 + 6 * i, 4));
  return tags;
}

// The glyphs `text` is drawn with in `font`, all runs together.
QList<quint32> glyphsOf(const QString& text, const QFont& font) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  QList<quint32> glyphs;
  for (const QGlyphRun& run : layout.glyphRuns()) glyphs += run.glyphIndexes();
  return glyphs;
}

QFont fontOf(const QStringList& families) {
  QFont font;
  font.setFamilies(families);
  font.setPixelSize(20);
  return font;
}

TEST(LigatureFreeFont, TheCopyDrawsEachCharacterOfOperatorsAndArrows) {
  const struct {
    const char* file;
    const char* family;
    const char* text;
  } cases[] = {
      {"Inter-Regular.otf", "Inter", "a --> b -> c => d"},
      {"Inter-Bold.otf", "Inter", "a --> b -> c"},
      {"JetBrainsMono-Regular.ttf", "JetBrains Mono", "a --> b != c == d <= e => f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ensureBundledFamily(QString::fromLatin1(c.family));
    const QByteArray original = bundled(QString::fromLatin1(c.file));
    const QString family = QString::fromLatin1(c.family) + " Test Literal";
    const std::optional<QByteArray> copy = withoutDefaultLigatures(original, family);
    ASSERT_TRUE(copy.has_value());

    const QRawFont before(original, 20);
    const QRawFont after(*copy, 20);
    ASSERT_TRUE(after.isValid());
    EXPECT_EQ(after.familyName(), family);
    EXPECT_EQ(after.weight(), before.weight());
    EXPECT_EQ(after.style(), before.style());
    EXPECT_EQ(after.styleName(), before.styleName());
    const QStringList features = substitutionFeatures(after);
    for (const char* joining : {"calt", "liga", "clig"}) EXPECT_FALSE(features.contains(joining)) << joining;
    EXPECT_TRUE(features.contains("ccmp")) << "the other features stay";
    EXPECT_EQ(features.size(), substitutionFeatures(before).size());

    const int id = QFontDatabase::addApplicationFontFromData(*copy);
    ASSERT_GE(id, 0);
    ASSERT_EQ(QFontDatabase::applicationFontFamilies(id), QStringList{family});
    // Each character drawn with its own glyph, as the character map gives it.
    const QString text = QString::fromLatin1(c.text);
    const QList<quint32> nominal = before.glyphIndexesForString(text);
    EXPECT_EQ(glyphsOf(text, fontOf({family})), nominal);
    EXPECT_NE(glyphsOf(text, fontOf({QString::fromLatin1(c.family)})), nominal)
        << "the original face joins or swaps them, so the test can tell";
    QFontDatabase::removeApplicationFont(id);
  }
}

// The registered copy is what a file's text is drawn in; its script
// fallbacks still shape Arabic, whose letters join, as they must.
TEST(LigatureFreeFont, ScriptsThatJoinStayJoined) {
  if (!QFontDatabase::hasFamily("Noto Sans Arabic")) GTEST_SKIP() << "no Arabic face installed";
  const QString literal = ensureLiteralFamily("Inter");
  ASSERT_EQ(literal, "Inter Literal");
  EXPECT_EQ(ensureLiteralFamily("Inter"), literal) << "registered once";
  // Two letters beh: joined, the first takes its initial form and the second its final one.
  const QString beh = QStringLiteral("\u0628\u0628");
  const QList<quint32> joined = glyphsOf(beh, fontOf({literal, "Noto Sans Arabic"}));
  ASSERT_EQ(joined.size(), 2);
  EXPECT_NE(joined[0], joined[1]);
  QFont unshaped = fontOf({literal, "Noto Sans Arabic"});
  unshaped.setStyleStrategy(QFont::PreferNoShaping);
  const QList<quint32> apart = glyphsOf(beh, unshaped);
  ASSERT_EQ(apart.size(), 2);
  EXPECT_EQ(apart[0], apart[1]) << "without shaping both are the isolated letter";
}

TEST(LigatureFreeFont, NothingToRenameOrNoFontGivesNoCopy) {
  EXPECT_FALSE(withoutDefaultLigatures(bundled("Inconsolata-Regular.otf"), "X").has_value())
      << "a face without ligatures is used as it is";
  EXPECT_EQ(ensureLiteralFamily("Inconsolata"), "Inconsolata");
  EXPECT_EQ(ensureLiteralFamily("Sans Serif"), "Sans Serif");  // not bundled
  EXPECT_FALSE(withoutDefaultLigatures(QByteArray("not a font at all"), "X").has_value());
  EXPECT_FALSE(withoutDefaultLigatures(QByteArray(), "X").has_value());
  QByteArray collection = bundled("Inter-Regular.otf");
  collection.replace(0, 4, "ttcf");
  EXPECT_FALSE(withoutDefaultLigatures(collection, "X").has_value());
  // A table directory that points past the end of the file.
  QByteArray cut = bundled("Inter-Regular.otf");
  cut.truncate(300);
  EXPECT_FALSE(withoutDefaultLigatures(cut, "X").has_value());
}

}  // namespace
}  // namespace korvel

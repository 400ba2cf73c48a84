// Clip icons: the letter tile, the icon table, and which picture a link
// shows as its metadata and logo arrive.
#include <gtest/gtest.h>

#include <QDir>
#include <QHostAddress>
#include <QImage>
#include <QPainter>

#include "core/models/clip_utils.h"
#include "core/services/public_address.h"
#include "core/widgets/clip_icons.h"
#include "detail_fixture.h"
#include "features/triage/presentation/providers/clip_providers.h"
#include "support/logging_proxy.h"
#include "support/nudge_builders.h"

namespace korvel::test {
namespace {

using Kind = ClipIconLook::Kind;

TEST(ClipIconTextTest, LetterTilesAreStableAcrossRunsAndThemes) {
  for (const auto& [source, letter] : std::initializer_list<std::pair<const char*, const char*>>{
           {"https://www.github.com", "G"},
           {"HTTP://x.org", "H"},
           {"   ", "?"},
           {"", "?"},
           {"http://www.", "?"},
           {"  élan.fr ", "É"},
           {"www.https://a", "H"},  // "www." goes only after the scheme
       })
    EXPECT_EQ(clip_icons::tileLetter(QString::fromUtf8(source)), QString::fromUtf8(letter)) << source;
  EXPECT_EQ(clip_icons::tileLetter(QString::fromUtf8("😀 smile")), QString::fromUtf8("😀"));

  // FNV-1a over UTF-16 units: fixed values, so one colour in every run.
  EXPECT_EQ(clip_icons::fnv1a(""), 2166136261u);
  EXPECT_EQ(clip_icons::fnv1a("a"), 0xE40C292Cu);
  EXPECT_EQ(clip_icons::tileColor("https://www.github.com"),
            QColor::fromRgba(clip_icons::tileColors().at(clip_icons::fnv1a("https://www.github.com") % 13)));
  EXPECT_EQ(clip_icons::tileColors().size(), 13);
  // The whole source is hashed: its cleaning does not change the colour's input.
  EXPECT_EQ(clip_icons::tileLetter("https://github.com"), clip_icons::tileLetter("github.com"));
}

TEST(ClipIconTextTest, ContentIconsFollowTheTable) {
  struct Case {
    const char* type;
    const char* payload;
    const char* icon;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"imagePath", "/home/me/a.png", "image"},
           {"videoPath", "/home/me/a.mp4", "video"},
           {"filePath", "/home/me/report.pdf", "pdf"},
           {"filePath", "/home/me/font.ttf", "text"},
           {"filePath", "/home/me/analysis.ipynb", "code"},
           {"filePath", "/home/me/sheet.xlsx", "file"},
           {"filePath", "/home/me/data.json", "file"},
           {"filePath", "/home/me/main.rs", "code"},
           {"filePath", "/home/me/notes.txt", "text"},
           {"filePath", "/home/me/site.zip", "archive"},
           // Kinds that share a subtype with others have icons of their own.
           {"filePath", "/home/me/hull.obj", "cube"},
           {"filePath", "/home/me/bracket.STL", "cube"},
           {"filePath", "/home/me/track.gpx", "map"},
           {"filePath", "/home/me/coast.topojson", "map"},
           {"filePath", "/home/me/crew.vcf", "users"},
           {"filePath", "/home/me/clip.mp3", "media"},
           {"text", "just words", "text"},
       }) {
    const ClipEvent clip = makeClip("x", c.payload, c.type);
    EXPECT_EQ(clip_icons::contentIconKey(clip), c.icon) << c.payload;
  }
  EXPECT_EQ(clip_icons::clipIconKeyFor(makeClip("x", "https://a.org", "url")), "url");
}

// A key file whose name does not say so carries the lock once its bytes gave
// it a key's tag, and its header names no document; a script its "#!" line
// made source code carries the code icon.
TEST(ClipIconTextTest, FilesToldByTheirBytesLookLikeWhatTheyAre) {
  struct Case {
    const char* payload;
    std::optional<QString> tag;
    const char* icon;
    const char* subtype;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"/etc/ssl/private/server.key", QStringLiteral("#PrivateKey"), "lock", "file"},
           {"/home/me/.ssh/id_ed25519.pub", QStringLiteral("#PublicKey"), "lock", "file"},
           {"/etc/ssl/certs/fullchain.orig", QStringLiteral("#SecurityCertificate"), "lock", "file"},
           {"/etc/ssl/certs/server.pem", std::nullopt, "lock", "file"},
           {"/home/me/Quarterly.key", QStringLiteral("#Document"), "pdf", "document"},
           // A script its "#!" line made source code.
           {"/home/me/bin/backup-photos", QStringLiteral("#SourceCode"), "code", "file"},
           {"/home/me/bin/README", QStringLiteral("#FileArtifact"), "file", "file"},
       }) {
    ClipEvent clip = makeClip("x", c.payload, "filePath");
    clip.tag = c.tag;
    EXPECT_EQ(clip_icons::contentIconKey(clip), c.icon) << c.payload;
    EXPECT_EQ(clip_utils::subtypeLabel(clip), c.subtype) << c.payload;
  }
  // A script that has a subject tag keeps the code icon by its text.
  ClipEvent script = makeClip("x", "/home/me/bin/backup-photos", "filePath");
  script.tag = QStringLiteral("Technology ▷ System Administration");
  script.articleText = QStringLiteral("#!/bin/sh\nrsync -a ~/Pictures/ nas:/photos/\n");
  EXPECT_EQ(clip_icons::contentIconKey(script), "code");
}

class ClipIconTest : public DetailFixture {
 protected:
  QString iconFile(const QString& name, QColor colour) {
    const QString file = env.root() + "/" + name + ".png";
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(colour);
    EXPECT_TRUE(image.save(file, "PNG"));
    return file;
  }
  ClipIconLook settled(ClipIcon* icon) {
    EXPECT_TRUE(waitUntil([&] { return icon->look().kind != Kind::progress; }));
    return icon->look();
  }
};

TEST_F(ClipIconTest, ALinkShowsItsFaviconElseItsLogoElseItsLetter) {
  const ClipEvent link = store(ClipEventsCompanion::insert("l1", "created", "url", "https://www.github.com/x", "h1"));
  const QString favicon = iconFile("favicon", Qt::red);
  metadata("l1", QString("GitHub"), {}, {}, {}, favicon);
  auto* icon = put(new ClipIcon(*container, link, 32));
  EXPECT_EQ(icon->look().kind, Kind::progress) << "the metadata is still loading";
  EXPECT_EQ(settled(icon), (ClipIconLook{Kind::picture, favicon, link.payload, {}}));
  ASSERT_TRUE(waitUntil([&] { return icon->grab().toImage().pixelColor(16, 16) == QColor(Qt::red); }));

  // The cache was cleared: no logo can be had offline, so the letter tile.
  QFile::remove(favicon);
  ASSERT_TRUE(waitUntil([&] { return icon->look().kind == Kind::letter; }));
  EXPECT_EQ(icon->look().source, link.payload);

  // A row without a favicon asks the logo; a file that does not decode shows the letter.
  const ClipEvent bare = store(ClipEventsCompanion::insert("l2", "created", "url", "https://example.org", "h2"));
  metadata("l2", QString("Example"));
  auto* logo = put(new ClipIcon(*container, bare, 32));
  EXPECT_EQ(settled(logo).kind, Kind::letter);
  const QString broken = env.root() + "/broken.png";
  QFile out(broken);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write("not an image");
  out.close();
  QImage canvas(32, 32, QImage::Format_ARGB32);
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  ClipIconPainter::paint(&painter, QRectF(0, 0, 32, 32), ClipIconLook{Kind::picture, broken, "https://b.org", {}});
  painter.end();
  const QColor tint = canvas.pixelColor(4, 16);  // the tile's fill beside the letter
  EXPECT_GT(tint.alpha(), 0);
  EXPECT_NEAR(tint.hsvHue(), clip_icons::tileColor("https://b.org").hsvHue(), 8) << "the letter tile's colour";

  // Other clips draw their content icon at once, in light grey.
  auto* file = put(new ClipIcon(*container, makeClip("f", "/tmp/report.pdf", "filePath"), 24));
  EXPECT_EQ(file->look(), (ClipIconLook{Kind::icon, {}, {}, "pdf"}));
}

// A link that holds a secret is drawn without a request of any kind (not
// its page, not its site's icon, not a logo service), so a one-time link is
// not spent and its key goes nowhere; a plain link beside it is asked for as
// usual. Every request leaves through the system's proxy, which records it.
TEST_F(ClipIconTest, ALinkThatHoldsASecretIsNeverAskedForToDrawItsIcon) {
  LoggingProxy proxy;
  SystemProxyEnvironment environment(proxy);
  // Each host stands for a public site at an address of its own, so the
  // proxy's records tell them apart (tunnels name the address).
  const std::pair<const char*, const char*> sites[] = {{"vault.keyhouse-api.com", "203.0.114.11"},
                                                       {"news.example-paper.com", "203.0.114.12"},
                                                       {"logos.lookup-one.com", "203.0.114.13"},
                                                       {"logos.lookup-two.com", "203.0.114.14"}};
  for (const auto& [host, address] : sites) mapHostForTests(host, {QHostAddress(address)});
  PreferenceStore::shared().setString(kFaviconLookupBaseKey, "https://logos.lookup-one.com");
  PreferenceStore::shared().setString(kIconLookupBaseKey, "https://logos.lookup-two.com");

  ClipEventsCompanion secretRow = ClipEventsCompanion::insert(
      "s1", "created", "url", "https://vault.keyhouse-api.com/v1/export?api_key=Zq8LmN4vT2xR7wK9pB3sY6hD", "h1");
  secretRow.tag = QStringLiteral("#Sensitive");
  const ClipEvent secret = store(secretRow);
  const ClipEvent plain =
      store(ClipEventsCompanion::insert("p1", "created", "url", "https://news.example-paper.com/story/42", "h2"));
  ClipIconPainter icons(*container, [] {});
  EXPECT_EQ(icons.clipLook(secret), (ClipIconLook{Kind::icon, {}, {}, "url"}));
  ASSERT_TRUE(waitUntil([&] {
    return icons.clipLook(plain).kind != Kind::progress && icons.clipLook(secret).kind != Kind::progress;
  }, 20000));
  EXPECT_EQ(icons.clipLook(plain).kind, Kind::letter) << "the proxy answered no tunnel";
  EXPECT_FALSE(proxy.headsNaming("203.0.114.12").isEmpty()) << "the plain link's page was asked for";
  EXPECT_FALSE(proxy.headsNaming("203.0.114.13").isEmpty()) << "and a logo service about its site";
  EXPECT_TRUE(proxy.headsNaming("203.0.114.11").isEmpty()) << proxy.requestLines().join('\n').toStdString();
  EXPECT_TRUE(proxy.headsNaming("keyhouse").isEmpty());
  EXPECT_TRUE(proxy.headsNaming("api_key").isEmpty());
  for (const auto& [host, address] : sites) mapHostForTests(host, {});
}

}  // namespace
}  // namespace korvel::test

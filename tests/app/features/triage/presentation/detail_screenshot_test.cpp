// Screenshots of a clip's detail column (header, link card, quick summary,
// analytical details, related clips, source material) for a link, a file
// and a text clip, in both themes, under <build>/screenshots/triage/.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QTest>

#include "detail_fixture.h"
#include "features/triage/presentation/providers/clip_providers.h"
#include "features/triage/presentation/widgets/accordion_section.h"
#include "features/triage/presentation/widgets/analytical_details_section.h"
#include "features/triage/presentation/widgets/clip_header_section.h"
#include "features/triage/presentation/widgets/quick_summary_section.h"
#include "features/triage/presentation/widgets/url_preview_section.h"
#include "support/local_http_server.h"

namespace korvel::test {
namespace {

// Builds a column of the real section widgets for one stored clip and grabs it into PNG files, a
// light one and a dark one. The test first writes the clip and whatever hangs on it (link
// metadata, folders, a related clip) through the fixture, then passes the row read back to the
// shooting helper. The sections share the fixture's container, so the data must be in the database
// before they are built. Pictures are only saved, not compared, so a run checks that the files
// could be written.
class DetailScreenshotTest : public DetailFixture {
 protected:
  QByteArray heroPng() {
    QImage image(960, 400, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 960, 400);
    sky.setColorAt(0, QColor(0x1e, 0x3a, 0x8a));
    sky.setColorAt(1, QColor(0xf5, 0x9e, 0x0b));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor(255, 255, 255, 60));
    painter.setPen(Qt::NoPen);
    // The six circles step from (120, 260) to (870, 160); with a radius of 70 they stay inside the
    // 960 by 400 picture.
    for (int i = 0; i < 6; ++i) painter.drawEllipse(QPointF(120 + i * 150, 260 - i * 20), 70, 70);
    // The painter must let go of the image before it is saved.
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
  }

  // Void because ASSERT_TRUE returns from the function it stands in: a folder that can't be made
  // ends this call, not the test's body.
  void shoot(const ClipEvent& clip, const QString& name) {
    const QString folder = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/triage";
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const bool dark : {false, true}) {
      // A new page for each theme: it owns its theme host and sections as children, so the light
      // ones are gone before the dark ones are built.
      QWidget page;
      auto* theme = new KorvelThemeHost(&page, true);
      theme->setTheme(dark ? KorvelTheme::darkThemeForVariant(ThemeVariant::astra)
                           : KorvelTheme::lightThemeForVariant(ThemeVariant::astra),
                      false);
      page.setAutoFillBackground(true);
      auto* pageColumn = new QVBoxLayout(&page);
      pageColumn->setContentsMargins(24, 24, 24, 24);
      pageColumn->setSpacing(16);
      pageColumn->addWidget(new ClipHeaderSection(*container, clip, &page));
      if (clip.contentType == "url") pageColumn->addWidget(new UrlPreviewSection(*container, clip.id, &page));
      pageColumn->addWidget(new QuickSummarySection(*container, clip, &page));
      auto* analytical = new AnalyticalDetailsSection(*container, clip, &page);
      auto* related = new RelatedClipsSection(*container, clip, &page);
      auto* source = new SourceMaterialSection(*container, clip, &page);
      // The cast gives the three section types one common pointer type, which the braced list
      // needs.
      for (QWidget* section : {static_cast<QWidget*>(analytical), static_cast<QWidget*>(related),
                               static_cast<QWidget*>(source)})
        pageColumn->addWidget(section);
      pageColumn->addStretch(1);
      page.resize(760, 400);
      page.show();
      QTest::qWait(200);  // metadata, folders and the hero image arrive
      analytical->accordion()->setExpanded(true);
      // Unlike the analytical section, this one may have no accordion to open.
      if (related->accordion()) related->accordion()->setExpanded(true);
      QTest::qWait(300);
      // The height is read only now, with the sections open and filled; taken earlier, it would
      // fit the closed column and cut the picture off.
      page.resize(760, page.sizeHint().height());
      QTest::qWait(50);
      // EXPECT, so a failed light picture doesn't keep the dark one from being tried.
      EXPECT_TRUE(page.grab().save(folder + "/" + name + (dark ? "-dark.png" : "-light.png")));
    }
  }
};

TEST_F(DetailScreenshotTest, ALinkAFileAndATextClip) {
  const QByteArray png = heroPng();
  // Answers every path with the same PNG, so "/hero.png" below is just a name. The handler holds
  // `png` by reference, which works because `png` is declared first and so outlives the server.
  LocalHttpServer server([&](const HttpRequest&) {
    HttpResponse response;
    response.headers = {{"Content-Type", "image/png"}};
    response.body = png;
    return response;
  });
  QImage favicon(32, 32, QImage::Format_ARGB32);
  favicon.fill(QColor(0xf9, 0x73, 0x16));
  const QString faviconFile = env.root() + "/favicon.png";
  ASSERT_TRUE(favicon.save(faviconFile, "PNG"));
  // The row ids are kept to put the link in both folders further down.
  const qint64 research = folder("Research", 0xFF9C27B0);
  const qint64 energy = folder("Energy", 0xFF4CAF50);

  // Stored first, so the id in the link's similarClipIds below names a row that exists.
  text("rel-1", "Grid-scale batteries: what the 2024 auction results mean for storage prices");
  ClipEventsCompanion link = ClipEventsCompanion::insert("link-1", "created", "url",
                                                         "https://www.example-energy.org/reports/home-storage-2024",
                                                         "3f1c9a7be2d04c55a9e1b0f6d27c8e41");
  link.tag = QStringLiteral("#research");
  // A fixed local time, so the stored date doesn't change from run to run.
  link.timestamp = QDateTime(QDate(2024, 9, 12), QTime(14, 5, 31));
  link.articleText = QStringLiteral(
      "Home batteries now pay back within eight years in most of the regions we surveyed. Falling cell prices and "
      "lower feed-in tariffs both push households towards using their own solar power in the evening.\n\nThe "
      "report compares payback periods across twelve markets and finds the largest gains where tariffs dropped.");
  link.generatedSummary = QStringLiteral(
      "Home batteries pay back within eight years in most surveyed regions as cell prices and feed-in tariffs fall.");
  // List columns hold JSON arrays as text; raw strings spare the escaped quotes.
  link.extractedKeywords = QStringLiteral(R"(["home battery", "payback", "feed-in tariff", "solar"])");
  link.implicitCategories = QStringLiteral(R"(["Energy", "Economics"])");
  link.similarClipIds = QStringLiteral(R"(["rel-1"])");
  const ClipEvent linkClip = store(link);
  // The picture comes from the loopback server, which the fixture's address check allows, and the
  // icon is a plain file path.
  metadata("link-1", QString("Home storage in 2024: the payback question"),
           QString("Twelve markets, one question: when does a home battery pay for itself?"),
           QString("Example Energy"), server.url("/hero.png").toString(), faviconFile,
           QString("https://www.example-energy.org/reports/home-storage-2024"));
  await(db().addClipToCollection("link-1", research));
  await(db().addClipToCollection("link-1", energy));
  shoot(linkClip, "detail-link");

  ClipEventsCompanion file = ClipEventsCompanion::insert("file-1", "created", "filePath",
                                                         "/home/alex/Documents/Reports/Q3 battery market.pdf",
                                                         "a9d2e47f01bc33d8e5f6a7b8c9d0e1f2");
  file.timestamp = QDateTime(QDate(2024, 10, 2), QTime(9, 41, 0));
  // The 68 characters of prose plus 600 dots give a text of 668 characters, the dots being one run
  // without a space.
  file.articleText = QStringLiteral("Q3 battery market overview. Shipments rose 18 % quarter on quarter. ") +
                     QString(600, QLatin1Char('.'));
  file.extractedKeywords = QStringLiteral(R"(["shipments", "Q3", "battery market"])");
  shoot(store(file), "detail-file");

  // Only the payload and time are set, so this shows the column with no summary, keywords or
  // related clips stored.
  ClipEventsCompanion note = ClipEventsCompanion::insert("text-1", "created", "text",
                                                         "Call the installer about the inverter warranty before Friday "
                                                         "— ask whether the battery upgrade keeps the 10-year cover.",
                                                         "c0ffee00c0ffee00c0ffee00c0ffee00");
  note.timestamp = QDateTime(QDate(2024, 10, 3), QTime(17, 2, 9));
  shoot(store(note), "detail-text");
}

}  // namespace
}  // namespace korvel::test

// The document previews on large files: reading a 50 MB word-processing
// document (about 100 MB of body XML beside its pictures) and a 50 MB
// presentation (600 slides, about 12 MB of slide XML, beside pictures), and refusing a small archive whose
// body inflates past the cap while stating a small size, each with its time
// and the peak memory it added to the process.
// Run: build/default/bench/bench_document_previews_bench

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QRandomGenerator>

#include "features/triage/domain/previews/office_document_parsing.h"
#include "features/triage/domain/previews/presentation_parsing.h"

#include "../../tests/support/zip_builder.h"
#include "../support/peak_memory.h"

using namespace korvel;
using bench::peakRiseMiB;
using bench::startPeak;
using test::ZipPart;
using test::zipOf;

namespace {

constexpr qint64 kFileSize = 50LL * 1000 * 1000;

const char* const kWords[] = {"survey", "station", "logger", "tide", "salinity", "estuary", "record", "spring",
                              "probe", "the", "of", "and", "a", "to", "with", "water", "temperature", "coastal",
                              "team", "reference", "sample", "season", "calibrated", "between", "every"};

// Words of running text, `count` of them, from a fixed seed.
QByteArray sentence(QRandomGenerator& random, int count) {
  QByteArray out;
  for (int i = 0; i < count; ++i) {
    if (i) out += ' ';
    out += kWords[random.bounded(int(std::size(kWords)))];
  }
  return out;
}

// Picture bytes that do not compress, stored, to bring the archive to 50 MB.
QList<ZipPart> pictures(qint64 archiveSoFar, const QString& folder) {
  QList<ZipPart> parts;
  QRandomGenerator random(7);
  qint64 missing = kFileSize - archiveSoFar;
  for (int n = 1; missing > 0; ++n) {
    QByteArray picture(int(qMin<qint64>(missing, 4 * 1000 * 1000)), Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32*>(picture.data()), picture.size() / 4);
    parts << ZipPart{QStringLiteral("%1/image%2.png").arg(folder).arg(n), picture, false};
    missing -= picture.size() + 100;
  }
  return parts;
}

const QByteArray& bigDocument() {
  static const QByteArray bytes = [] {
    QRandomGenerator random(42);
    QByteArray body = "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
    // Paragraphs of a few runs, some bold, until the body holds about 100 MB.
    while (body.size() < 100 * 1000 * 1000) {
      body += "<w:p><w:pPr><w:pStyle w:val=\"BodyText\"/></w:pPr>";
      for (int run = 0; run < 4; ++run) {
        body += run == 2 ? "<w:r><w:rPr><w:b/><w:lang w:val=\"en-GB\"/></w:rPr>" : "<w:r><w:rPr><w:lang w:val=\"en-GB\"/></w:rPr>";
        body += "<w:t xml:space=\"preserve\">" + sentence(random, 3 + random.bounded(12)) + " </w:t></w:r>";
      }
      body += "</w:p>";
    }
    body += "</w:body></w:document>";
    QList<ZipPart> parts{
        {"docProps/core.xml", "<cp:coreProperties xmlns:cp=\"c\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                              "<dc:creator>Ada Lovelace</dc:creator></cp:coreProperties>"},
        {"word/document.xml", body}};
    parts += pictures(zipOf(parts).size(), "word/media");
    return zipOf(parts);
  }();
  return bytes;
}

const QByteArray& bigPresentation() {
  static const QByteArray bytes = [] {
    QRandomGenerator random(42);
    QList<ZipPart> parts;
    for (int n = 1; n <= 600; ++n) {
      QByteArray shapes;
      // A title, bullet shapes and a text box of notes: about 20 KB of XML a slide.
      for (int shape = 0; shape < 20; ++shape) {
        shapes += "<p:sp><p:nvSpPr><p:cNvPr id=\"" + QByteArray::number(shape + 2) +
                  "\" name=\"Shape\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
                  "<a:ext cx=\"100\" cy=\"100\"/></a:xfrm></p:spPr><p:txBody><a:bodyPr/><a:lstStyle/>";
        for (int para = 0; para < (shape == 19 ? 40 : 4); ++para)
          shapes += "<a:p><a:r><a:rPr lang=\"en-GB\" dirty=\"0\"/><a:t>" + sentence(random, 4 + random.bounded(10)) +
                    "</a:t></a:r></a:p>";
        shapes += "</p:txBody></p:sp>";
      }
      parts << ZipPart{QStringLiteral("ppt/slides/slide%1.xml").arg(n),
                       "<p:sld xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
                       "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><p:cSld><p:spTree>" +
                           shapes + "</p:spTree></p:cSld></p:sld>"};
      parts << ZipPart{QStringLiteral("ppt/slides/_rels/slide%1.xml.rels").arg(n), "<Relationships/>"};
    }
    parts += pictures(zipOf(parts).size(), "ppt/media");
    return zipOf(parts);
  }();
  return bytes;
}

void BM_ReadA50MbDocx(benchmark::State& state) {
  const QByteArray& bytes = bigDocument();
  double peak = 0;
  qint64 words = 0;
  for (auto _ : state) {
    const qint64 start = startPeak();
    const office_document::DocumentInfo info = office_document::parseDocx(bytes);
    peak = peakRiseMiB(start);
    words = info.wordCount;
  }
  state.counters["file_MB"] = double(bytes.size()) / 1e6;
  state.counters["words"] = double(words);
  state.counters["peak_rise_MiB"] = peak;
}

void BM_ReadA50MbPptx(benchmark::State& state) {
  const QByteArray& bytes = bigPresentation();
  double peak = 0;
  qint64 slides = 0;
  for (auto _ : state) {
    const qint64 start = startPeak();
    const presentation::PresentationLoad load = presentation::parsePptx(bytes);
    peak = peakRiseMiB(start);
    slides = load.slides.size();
  }
  state.counters["file_MB"] = double(bytes.size()) / 1e6;
  state.counters["slides"] = double(slides);
  state.counters["peak_rise_MiB"] = peak;
}

// A body of one endless text run that states a size of 4 KB: it stops at the cap.
void BM_RefuseABodyPastTheCap(benchmark::State& state) {
  static const QByteArray bomb = test::zipWithBomb(
      {}, "word/document.xml",
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p><w:r><w:t>",
      'a', 2LL * 1024 * 1024 * 1024, 4096);
  double peak = 0;
  for (auto _ : state) {
    const qint64 start = startPeak();
    try {
      office_document::parseDocx(bomb);
      state.SkipWithError("the cap was not applied");
    } catch (const PackageLimitError&) {
    }
    peak = peakRiseMiB(start);
  }
  state.counters["file_MB"] = double(bomb.size()) / 1e6;
  state.counters["peak_rise_MiB"] = peak;
}

}  // namespace

BENCHMARK(BM_ReadA50MbDocx)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ReadA50MbPptx)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RefuseABodyPastTheCap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

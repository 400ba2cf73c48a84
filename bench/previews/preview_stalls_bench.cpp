// How long the window stops answering while a preview opens and closes.
//
// The real application in this process (the history view, an empty library,
// on the X display); each case stores one clip and opens its preview the way
// the user does (selected in the history view, its frame opened), until the
// pane shows its content or its failure, then closes it again. The UI
// thread's longest gap over the whole (`UiGapWatch`) is what a user feels as
// a window that does not answer. Target: under 100 ms in every case.
//
// Each case runs in a process of its own (the program starts itself once per
// case), since the first preview of a kind loads its libraries once: the
// sound and video cases are the first media previews of their session.
//
// Cases: a PDF of 30,000 pages and the PDF that KORVEL_STALL_PDF names
// (a file written by another program; also: the resident memory each leaves
// after closing), a script of 10 MB on one line, a script of 1 MB in lines, the
// first sound and the first video, a video link whose server answers 404, a
// video link whose server sends a web page, and links to a PDF, a picture, a
// sound, a video and a web page on a server that takes the connection and
// never answers (also: the time until the pane gives up, and what it said
// meanwhile).
//
// Run under an X server:
//   xvfb-run -a -s "-screen 0 1440x900x24" build/default/bench/bench_preview_stalls_bench
// One case: --benchmark_filter=BM_PreviewStall/first-sound (then in this process).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtMath>

#include <cstdio>
#include <functional>
#include <unistd.h>

#include "../support/event_loop.h"
#include "../support/in_process_app.h"
#include "../support/preview_opening.h"
#include "../support/ui_gap.h"
#include "core/database/korvel_database.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"

using namespace korvel;
using bench::runEventsFor;

namespace {

// --- Files -------------------------------------------------------------------

// A PDF of `pages` pages of one line of text each, in a page tree of 100 pages a node.
QByteArray manyPagePdf(int pages) {
  QByteArray pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  QList<qint64> offsets;  // of object 1, 2, ...
  const auto object = [&](const QByteArray& body) {
    offsets << pdf.size();
    pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  const int nodes = (pages + 99) / 100;
  // 1 catalog, 2 root, 3 font, 4 .. 3 + nodes the nodes, then a page and its content per page.
  const int firstPage = 4 + nodes;
  object("<< /Type /Catalog /Pages 2 0 R >>");
  QByteArray kids;
  for (int n = 0; n < nodes; ++n) kids += QByteArray::number(4 + n) + " 0 R ";
  object("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>");
  object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (int n = 0; n < nodes; ++n) {
    QByteArray leaves;
    const int count = std::min(100, pages - n * 100);
    for (int i = 0; i < count; ++i) leaves += QByteArray::number(firstPage + 2 * (n * 100 + i)) + " 0 R ";
    object("<< /Type /Pages /Parent 2 0 R /Kids [" + leaves + "] /Count " + QByteArray::number(count) + " >>");
  }
  for (int page = 0; page < pages; ++page) {
    const int self = firstPage + 2 * page;
    object("<< /Type /Page /Parent " + QByteArray::number(4 + page / 100) +
           " 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
           QByteArray::number(self + 1) + " 0 R >>");
    const QByteArray text = "BT /F1 24 Tf 72 700 Td (Ledger page " + QByteArray::number(page + 1) + ") Tj ET";
    object("<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text + "\nendstream");
  }
  const qint64 xref = pdf.size();
  pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (qint64 offset : offsets) pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
  pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         QByteArray::number(xref) + "\n%%EOF\n";
  return pdf;
}

// Minified script: `bytes` of JavaScript without a line break.
QByteArray oneLineScript(qsizetype bytes) {
  const QByteArray unit =
      "var harbour=function(t,e){return t.level>e?{name:t.name,rise:t.level-e,note:\"high water\"}:null};";
  QByteArray script;
  script.reserve(bytes + unit.size());
  for (int i = 0; script.size() < bytes; ++i) script += unit + "var s" + QByteArray::number(i) + "=harbour;";
  script.truncate(bytes);
  return script;
}

// `bytes` of Python in lines.
QByteArray pythonLines(qsizetype bytes) {
  const QByteArray unit =
      "def rise(station, by: float) -> float:\n"
      "    \"\"\"Raise the station's level and return it.\"\"\"\n"
      "    if by < 0:\n"
      "        raise ValueError(f\"cannot rise by {by}\")\n"
      "    station.level += by * 1.5  # the gauge reads high\n"
      "    return station.level\n\n";
  QByteArray code;
  code.reserve(bytes + unit.size());
  while (code.size() < bytes) code += unit;
  code.truncate(bytes);
  return code;
}

// Three seconds of a 440 Hz tone as 16-bit mono PCM at 22,050 Hz.
QByteArray toneWav() {
  const int rate = 22050;
  const int samples = rate * 3;
  QByteArray pcm(samples * 2, Qt::Uninitialized);
  for (int i = 0; i < samples; ++i) {
    const qint16 value = qint16(12000 * qSin(2 * M_PI * 440 * i / rate));
    pcm[2 * i] = char(value & 0xFF);
    pcm[2 * i + 1] = char((value >> 8) & 0xFF);
  }
  const auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
  const auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
  return "RIFF" + le32(36 + pcm.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(rate) + le32(rate * 2) +
         le16(2) + le16(16) + "data" + le32(pcm.size()) + pcm;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// --- Servers -----------------------------------------------------------------

// A web server on this computer: `answer` gets the request's head and gives
// the whole reply, or nothing to keep the connection open without a word.
class LocalServer : public QTcpServer {
 public:
  explicit LocalServer(std::function<QByteArray(const QByteArray& head)> answer) : answer_(std::move(answer)) {
    listen(QHostAddress::LocalHost);
    connect(this, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = nextPendingConnection()) {
        ++connections_;
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          heads_[socket] += socket->readAll();
          if (!heads_[socket].contains("\r\n\r\n")) return;
          const QByteArray reply = answer_(heads_.take(socket));
          if (reply.isEmpty()) return;  // silent: the connection stays open
          socket->write(reply);
          socket->disconnectFromHost();
        });
      }
    });
  }
  QString address(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(serverPort()).arg(path); }
  int connections() const { return connections_; }

 private:
  std::function<QByteArray(const QByteArray&)> answer_;
  QHash<QTcpSocket*, QByteArray> heads_;
  int connections_ = 0;
};

QByteArray reply(const QByteArray& status, const QByteArray& type, const QByteArray& body) {
  return "HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// --- Cases -------------------------------------------------------------------

struct Case {
  const char* name;
  // Makes the clip's file or address; empty when it could not be made (the reason in `why`).
  std::function<QString(const QString& folder, QString& why)> make;
  const char* contentType;
  int timeoutMs = 30000;
  bool memory = false;  // also print what the resident set keeps after closing
};

std::unique_ptr<LocalServer> gServer;

LocalServer& server() {
  if (!gServer)
    gServer = std::make_unique<LocalServer>([](const QByteArray& head) -> QByteArray {
      const QByteArray path = head.split(' ').value(1);
      if (path.startsWith("/silent/")) return {};
      if (path.startsWith("/page/"))
        return reply("200 OK", "text/html; charset=utf-8", "<!doctype html><p>Not a video but a page.</p>");
      return reply("404 Not Found", "text/html; charset=utf-8", "<p>Not found.</p>");
    });
  return *gServer;
}

QString fileCase(const QString& folder, const QString& name, const QByteArray& bytes, QString& why) {
  const QString path = folder + "/" + name;
  if (!writeFile(path, bytes)) {
    why = QStringLiteral("could not write ") + path;
    return {};
  }
  return path;
}

QString videoFile(const QString& folder, QString& why) {
  const QString path = folder + "/pier-clip.mp4";
  const int code = QProcess::execute(
      QStringLiteral("ffmpeg"),
      {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=640x360:rate=25:duration=4", "-f", "lavfi", "-i",
       "sine=frequency=330:duration=4", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path});
  if (code != 0) {
    why = QStringLiteral("ffmpeg could not make the video");
    return {};
  }
  return path;
}

const QList<Case>& cases() {
  static const QList<Case> all = {
      {"pdf-30000-pages",
       [](const QString& f, QString& why) { return fileCase(f, "ledger.pdf", manyPagePdf(30000), why); }, "filePath",
       60000, true},
      {"pdf-named",
       [](const QString&, QString& why) {
         const QString path = qEnvironmentVariable("KORVEL_STALL_PDF");
         if (path.isEmpty() || !QFile::exists(path)) why = QStringLiteral("set KORVEL_STALL_PDF to a PDF file");
         return QFile::exists(path) ? path : QString();
       },
       "filePath", 60000, true},
      {"script-10mb-one-line",
       [](const QString& f, QString& why) { return fileCase(f, "bundle.min.js", oneLineScript(10 << 20), why); },
       "filePath"},
      {"script-1mb-lines",
       [](const QString& f, QString& why) { return fileCase(f, "stations.py", pythonLines(1 << 20), why); },
       "filePath"},
      {"first-sound", [](const QString& f, QString& why) { return fileCase(f, "tone.wav", toneWav(), why); },
       "filePath"},
      {"first-video", [](const QString& f, QString& why) { return videoFile(f, why); }, "videoPath"},
      {"network-video-404", [](const QString&, QString&) { return server().address("missing/pier.mp4"); }, "url"},
      {"network-video-page", [](const QString&, QString&) { return server().address("page/pier.mp4"); }, "url"},
      {"silent-server-pdf", [](const QString&, QString&) { return server().address("silent/report.pdf"); }, "url",
       120000},
      {"silent-server-image", [](const QString&, QString&) { return server().address("silent/chart.png"); }, "url",
       120000},
      {"silent-server-sound", [](const QString&, QString&) { return server().address("silent/tone.mp3"); }, "url",
       120000},
      {"silent-server-video", [](const QString&, QString&) { return server().address("silent/pier.mp4"); }, "url",
       120000},
      {"silent-server-page", [](const QString&, QString&) { return server().address("silent/notes.html"); }, "url",
       120000},
  };
  return all;
}

double rssMiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong() / 1024.0;
  return 0;
}

// The words the section shows now: its labels' and notices' texts.
QStringList shownWords(QWidget* section) {
  QStringList words;
  for (QLabel* label : section->findChildren<QLabel*>())
    if (label->isVisible() && !label->text().trimmed().isEmpty()) words << label->text().simplified();
  for (ArtifactNotice* notice : section->findChildren<ArtifactNotice*>())
    if (notice->isVisible()) words << notice->text().simplified();
  return words;
}

void runCase(benchmark::State& state, const Case& c) {
  if (!bench::hasDisplay()) {
    state.SkipWithError("needs an X display (run under xvfb-run)");
    return;
  }
  QTemporaryDir folder;
  QString why;
  const QString content = c.make(folder.path(), why);
  if (content.isEmpty()) {
    state.SkipWithError(qPrintable(why));
    return;
  }
  for (auto _ : state) {
    bench::InProcessApp run(0);
    if (!bench::showHistory(run)) {
      state.SkipWithError("the application did not start");
      return;
    }
    dbProvider(run.container)
        .insert(ClipEventsCompanion::insert("stall", "created", c.contentType, content, "h-stall"))
        .waitForFinished();
    // Start-up settles.
    runEventsFor(6000);
    const double before = rssMiB();

    double openGap = 0;
    double closeGap = 0;
    QElapsedTimer clock;
    QStringList waitingWords;  // what the pane said while its spinner turned
    bool shown = false;
    double shownMs = 0;
    double shownRss = 0;
    QStringList endWords;
    {
      bench::UiGapWatch watch(openGap);
      clock.start();
      shown = bench::openPreview(run, QStringLiteral("stall"), c.timeoutMs, [&](ArtifactPreviewSection* section) {
        for (const QString& words : shownWords(section))
          if (!waitingWords.contains(words)) waitingWords << words;
      });
      shownMs = std::max<qint64>(0, clock.elapsed() - 300);  // openPreview waits 300 ms without a spinner
      if (ArtifactPreviewSection* section = bench::shownSection(run.app->window(), QStringLiteral("stall")))
        endWords = shownWords(section);
      shownRss = rssMiB();
    }
    {
      bench::UiGapWatch watch(closeGap);
      bench::closePreview(run);
      runEventsFor(c.memory ? 6000 : 1000);
    }
    const double after = rssMiB();

    std::fprintf(stderr, "\n%s: longest gap of the UI thread %.0f ms while opening, %.0f ms while closing "
                         "(target: under 100 ms)\n",
                 c.name, openGap, closeGap);
    std::fprintf(stderr, "  %s after %.1f s\n", shown ? "shown" : "still loading", shownMs / 1000.0);
    if (!waitingWords.isEmpty())
      std::fprintf(stderr, "  while loading it said: %s\n", qPrintable(waitingWords.join(QStringLiteral(" | "))));
    std::fprintf(stderr, "  then: %s\n", qPrintable(endWords.join(QStringLiteral(" | ")).left(600)));
    if (c.memory)
      std::fprintf(stderr, "  resident: %.1f MiB before, %.1f MiB shown, %.1f MiB after closing (kept %+.1f MiB)\n",
                   before, shownRss, after, after - before);
    state.SetIterationTime(shownMs / 1000.0);
    state.counters["open_gap_ms"] = openGap;
    state.counters["close_gap_ms"] = closeGap;
    state.counters["shown_s"] = shownMs / 1000.0;
    if (c.memory) state.counters["kept_MiB"] = after - before;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool filtered = [&] {
    for (int i = 1; i < argc; ++i)
      if (QByteArray(argv[i]).startsWith("--benchmark_filter") || QByteArray(argv[i]).startsWith("--benchmark_list"))
        return true;
    return false;
  }();
  if (!filtered) {
    // Each case in a process of its own.
    QCoreApplication parent(argc, argv);
    int failed = 0;
    for (const Case& c : cases()) {
      QProcess child;
      child.setProcessChannelMode(QProcess::ForwardedChannels);
      QStringList arguments = QCoreApplication::arguments().mid(1);
      arguments << QStringLiteral("--benchmark_filter=^BM_PreviewStall/%1/").arg(QString::fromLatin1(c.name));
      child.start(QCoreApplication::applicationFilePath(), arguments);
      child.waitForFinished(-1);
      failed += child.exitCode() != 0 ? 1 : 0;
    }
    return failed == 0 ? 0 : 1;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  // The web engine's sandbox refuses to run as root (as scripts/run does for the app).
  if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QApplication application(argc, argv);
  for (const Case& c : cases())
    benchmark::RegisterBenchmark((std::string("BM_PreviewStall/") + c.name).c_str(),
                                 [&c](benchmark::State& state) { runCase(state, c); })
        ->UseManualTime()
        ->Unit(benchmark::kSecond)
        ->Iterations(1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gServer.reset();
  return 0;
}

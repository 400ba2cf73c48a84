// The memory of an open web preview (this process and the web engine's
// helper processes, after a local page has loaded), and a 20-megapixel JPEG
// decoded straight into the image pane's box, beside a full decode.
// Run: QTWEBENGINE_DISABLE_SANDBOX=1 build/default/bench/bench_media_preview_bench
// (the variable only where the bench runs as root).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QTcpServer>
#include <QTcpSocket>

#include <fstream>
#include <string>

#include "../support/peak_memory.h"
#include "features/triage/domain/previews/preview_image_decoding.h"
#include "features/triage/presentation/widgets/previews/web_artifact_preview.h"

using namespace korvel;

namespace {

// Runs the event loop in slices of up to 5 ms until `done` holds. There is no time limit, so the
// condition has to be one that the processed events will bring about.
template <class Pred>
void spinUntil(Pred done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Finds the VmRSS line in the process's status and reads the number after its six-character label;
// stol skips the padding and stops before the unit. A process that has ended, or one without that
// line, counts as 0.
long residentKb(const QString& pid) {
  std::ifstream status(("/proc/" + pid + "/status").toStdString());
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

QString parentOf(const QString& pid) {
  std::ifstream stat(("/proc/" + pid + "/stat").toStdString());
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The process name sits in parentheses and may itself hold spaces or a ')', so the fields are
  // counted from the last one: "42 (a) b) S 7" leaves "S 7", whose second field is the parent, 7.
  const auto close = all.rfind(')');
  if (close == std::string::npos) return {};
  // After ") " come the state and then the parent's id.
  return QString::fromStdString(all.substr(close + 2)).section(' ', 1, 1);
}

// This process and every process below it.
long treeResidentKb() {
  const QString self = QString::number(QCoreApplication::applicationPid());
  QStringList tree{self};
  bool grew = true;
  const QStringList all = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  // A child can be listed before its parent, so passes repeat until one adds nothing. With 900 as
  // this process, 950 its child and 120 a child of 950, the first pass adds 950 and the second
  // adds 120.
  while (grew) {
    grew = false;
    for (const QString& pid : all) {
      bool number = false;
      pid.toInt(&number);
      if (!number || tree.contains(pid)) continue;
      if (tree.contains(parentOf(pid))) {
        tree << pid;
        grew = true;
      }
    }
  }
  long total = 0;
  // Pages shared between processes are counted once in each of them, so the total can exceed the
  // physical memory in use.
  for (const QString& pid : tree) total += residentKb(pid);
  return total;
}

// A one-page web server on the loopback interface.
class PageServer {
 public:
  PageServer() {
    // Port 0 lets the system choose a free port, which url() then reads back. Requests are
    // answered from this thread's event loop, so a page loads only while events run.
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
          socket->readAll();
          QByteArray body = "<!doctype html><html><body><h1>Notes</h1>";
          for (int i = 0; i < 200; ++i) body += "<p>Paragraph " + QByteArray::number(i) + " of the page.</p>";
          body += "</body></html>";
          socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                        QByteArray::number(body.size()) + "\r\n\r\n" + body);
          // Closes only after the queued reply has been written; the disconnected signal then
          // releases the socket.
          socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1/notes").arg(server_.serverPort()); }

 private:
  QTcpServer server_;
};

void BM_OpenWebPaneMemory(benchmark::State& state) {
  PageServer server;
  long growthKb = 0;
  long firstGrowthKb = -1;
  for (auto _ : state) {
    // Taken anew for each pane, so the growth leaves out what earlier panes left behind.
    const long before = treeResidentKb();
    auto pane = std::make_unique<WebArtifactPreview>(server.url());
    pane->resize(760, 620);
    pane->show();
    spinUntil([&] { return !pane->isLoading(); });
    growthKb = treeResidentKb() - before;
    if (firstGrowthKb < 0) firstGrowthKb = growthKb;  // the web engine starts with the first pane
    pane.reset();
    // Destroys objects that were handed to deleteLater during closing, so they don't weigh on the
    // next pane's starting figure.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  state.counters["first_pane_mb"] = double(firstGrowthKb) / 1024.0;
  // Holds the last iteration's growth, here the third pane's.
  state.counters["later_pane_mb"] = double(growthKb) / 1024.0;
  state.counters["tree_rss_after_mb"] = double(treeResidentKb()) / 1024.0;
}

QByteArray twentyMegapixelJpeg() {
  // 5472 x 3648 is 19,961,856 pixels, about 76 MiB at four bytes each.
  QImage photo(5472, 3648, QImage::Format_RGB32);
  for (int y = 0; y < photo.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
    for (int x = 0; x < photo.width(); ++x) line[x] = qRgb((x * 255) / photo.width(), (y * 255) / photo.height(), (x ^ y) & 0xFF);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpg");
  writer.setQuality(85);
  writer.write(photo);
  return bytes;
}

void BM_TwentyMegapixelJpegIntoTheBox(benchmark::State& state) {
  // Encoded before the peak measurement starts and outside the timed loop, so neither figure
  // includes making the JPEG.
  static const QByteArray jpeg = twentyMegapixelJpeg();
  const qint64 start = bench::startPeak();
  QSize shown;
  for (auto _ : state) {
    const DecodedPreviewImage decoded = decodePreviewImage(jpeg, QSize(1600, 288));
    shown = decoded.image.size();
  }
  state.counters["peak_rise_mib"] = bench::peakRiseMiB(start);
  state.counters["shown_width"] = shown.width();
  state.counters["jpeg_mb"] = double(jpeg.size()) / (1024.0 * 1024.0);
}

void BM_TwentyMegapixelJpegFullDecode(benchmark::State& state) {
  static const QByteArray jpeg = twentyMegapixelJpeg();
  const qint64 start = bench::startPeak();
  for (auto _ : state) {
    const QImage full = QImage::fromData(jpeg);
    benchmark::DoNotOptimize(full.constBits());
  }
  state.counters["peak_rise_mib"] = bench::peakRiseMiB(start);
}

}  // namespace

BENCHMARK(BM_TwentyMegapixelJpegIntoTheBox)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_TwentyMegapixelJpegFullDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
// Registered last, so the web engine starts after both JPEG benchmarks have read their peaks.
BENCHMARK(BM_OpenWebPaneMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv) {
  // Must precede QApplication, which picks its platform plugin on construction; a value already
  // set is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// The archive, package and certificate previews on large files: listing a
// 2 GB ZIP archive, a 1 GB tar.gz archive, archives of 50,000 entries (ZIP
// and tar.gz) and a 500 MB JAR, and scanning a 100 MB PEM file (blocks, and
// a file of BEGIN lines that never end), each with its time and the peak
// memory it added to the process.
// Run: build/default/bench/bench_archive_previews_bench
// The files are written to a temporary folder for the run. The ZIP archives
// hold stored entries whose data are holes in a sparse file (listing reads
// only their directory); the tar.gz holds 1 GiB of incompressible data made
// by gzip (about 1 GB on disk), so the whole stream is inflated.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <random>

#include "../support/peak_memory.h"
#include "features/triage/domain/previews/archive_listing.h"
#include "features/triage/domain/previews/certificate_reading.h"
#include "features/triage/domain/previews/package_analysis.h"

using namespace korvel;

namespace {

QTemporaryDir& scratch() {
  static QTemporaryDir dir;
  return dir;
}

void put16(QByteArray& to, quint16 v) { to.append(char(v & 0xff)).append(char(v >> 8)); }
void put32(QByteArray& to, quint32 v) {
  put16(to, quint16(v & 0xffff));
  put16(to, quint16(v >> 16));
}

// A ZIP archive of `count` stored entries of `entrySize` bytes each; the
// entries' data are left as holes, so the file costs only its headers on disk.
QString sparseZip(const QString& name, int count, quint32 entrySize) {
  const QString path = scratch().filePath(name);
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  QByteArray directory;
  for (int i = 0; i < count; ++i) {
    const QByteArray entryName = "data/part-" + QByteArray::number(i).rightJustified(5, '0') + ".bin";
    const quint32 offset = quint32(file.pos());
    auto header = [&](QByteArray& to, bool central) {
      put32(to, central ? 0x02014b50 : 0x04034b50);
      if (central) put16(to, 20);
      put16(to, 20);
      put16(to, 0);
      put16(to, 0);  // stored
      put16(to, 0);
      put16(to, 0x21);
      put32(to, 0);  // no check sum: the listing never reads the data
      put32(to, entrySize);
      put32(to, entrySize);
      put16(to, quint16(entryName.size()));
      put16(to, 0);
      if (central) {
        put16(to, 0);
        put16(to, 0);
        put16(to, 0);
        put32(to, 0);
        put32(to, offset);
      }
      to += entryName;
    };
    QByteArray local;
    header(local, false);
    file.write(local);
    file.seek(file.pos() + entrySize);
    header(directory, true);
  }
  const quint32 directoryOffset = quint32(file.pos());
  QByteArray end = directory;
  put32(end, 0x06054b50);
  put16(end, 0);
  put16(end, 0);
  put16(end, quint16(count));
  put16(end, quint16(count));
  put32(end, quint32(directory.size()));
  put32(end, directoryOffset);
  put16(end, 0);
  file.write(end);
  return path;
}

// One ustar header of a regular file.
QByteArray tarHeader(const QByteArray& name, qint64 size) {
  QByteArray header(512, '\0');
  header.replace(0, name.size(), name);
  header.replace(100, 7, "0000644");
  header.replace(108, 7, "0001750");
  header.replace(116, 7, "0001750");
  header.replace(124, 11, QByteArray::number(size, 8).rightJustified(11, '0'));
  header.replace(136, 11, "14614440000");
  header[156] = '0';
  header.replace(257, 6, QByteArray("ustar\0", 6));
  header.replace(263, 2, "00");
  header.replace(148, 8, "        ");
  unsigned sum = 0;
  for (char c : header) sum += quint8(c);
  header.replace(148, 7, QByteArray::number(sum, 8).rightJustified(6, '0') + '\0');
  return header;
}

// A TAR archive of 1 GiB of random data in 1024 entries, compressed by gzip.
const QString& bigTarGz() {
  static const QString path = [] {
    const QString tar = scratch().filePath("big.tar");
    {
      QFile file(tar);
      file.open(QIODevice::WriteOnly);
      std::mt19937_64 random(42);
      QByteArray block(1 << 20, Qt::Uninitialized);
      for (int entry = 0; entry < 1024; ++entry) {
        file.write(tarHeader("data/chunk-" + QByteArray::number(entry) + ".bin", 1 << 20));
        auto* words = reinterpret_cast<quint64*>(block.data());
        for (int i = 0; i < block.size() / 8; ++i) words[i] = random();
        file.write(block);
      }
      file.write(QByteArray(1024, '\0'));
    }
    QProcess::execute(QStringLiteral("gzip"), {QStringLiteral("-1"), tar});
    return tar + QStringLiteral(".gz");
  }();
  return path;
}

// About 100 MB of PEM text: certificates and keys one after another.
QString pemFile(const QString& name, bool unmatched) {
  const QString path = scratch().filePath(name);
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  QByteArray body;
  for (int i = 0; i < 20; ++i) body += QByteArray(64, char('A' + i % 26)) + "\n";
  const QByteArray block = unmatched ? QByteArray("-----BEGIN CERTIFICATE-----\n")
                                     : "-----BEGIN CERTIFICATE-----\n" + body + "-----END CERTIFICATE-----\n" +
                                           "-----BEGIN PRIVATE KEY-----\n" + body + "-----END PRIVATE KEY-----\n";
  QByteArray chunk;
  while (chunk.size() < (1 << 20)) chunk += block;
  for (int i = 0; i < 100; ++i) file.write(chunk);
  return path;
}

void BM_ListA2GbZip(benchmark::State& state) {
  static const QString path = sparseZip(QStringLiteral("big.zip"), 2000, 1000u * 1000u);  // 2 GB
  double peak = 0;
  archive_preview::ArchiveResult result;
  for (auto _ : state) {
    const qint64 start = bench::startPeak();
    result = archive_preview::loadArchive(path);
    peak = bench::peakRiseMiB(start);
  }
  state.counters["entries_listed"] = double(result.entries.size());
  state.counters["original_GB"] = double(result.originalSize) / 1e9;
  state.counters["peak_rise_MiB"] = peak;
}
BENCHMARK(BM_ListA2GbZip)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ListA1GbTarGz(benchmark::State& state) {
  const QString& path = bigTarGz();
  double peak = 0;
  archive_preview::ArchiveResult result;
  for (auto _ : state) {
    const qint64 start = bench::startPeak();
    result = archive_preview::loadArchive(path);
    peak = bench::peakRiseMiB(start);
  }
  state.counters["entries"] = double(result.entries.size());
  state.counters["file_GB"] = double(QFileInfo(path).size()) / 1e9;
  state.counters["peak_rise_MiB"] = peak;
}
BENCHMARK(BM_ListA1GbTarGz)->Unit(benchmark::kMillisecond)->Iterations(1);

// A TAR archive of `count` small entries, compressed by gzip.
QString manyEntryTarGz(const QString& name, int count) {
  const QString tar = scratch().filePath(name);
  {
    QFile file(tar);
    file.open(QIODevice::WriteOnly);
    for (int entry = 0; entry < count; ++entry) {
      const QByteArray body = "reading " + QByteArray::number(entry) + "\n";
      file.write(tarHeader("logs/day-" + QByteArray::number(entry) + ".txt", body.size()));
      file.write(body + QByteArray(512 - body.size(), '\0'));
    }
    file.write(QByteArray(1024, '\0'));
  }
  QProcess::execute(QStringLiteral("gzip"), {QStringLiteral("-f"), tar});
  return tar + QStringLiteral(".gz");
}

// 50,000 entries: listed up to 200, every one counted.
void BM_ListFiftyThousandEntries(benchmark::State& state) {
  const bool zip = state.range(0) == 0;
  static const QString zipPath = sparseZip(QStringLiteral("fifty.zip"), 50000, 10);
  static const QString tarPath = manyEntryTarGz(QStringLiteral("fifty.tar"), 50000);
  double peak = 0;
  archive_preview::ArchiveResult result;
  for (auto _ : state) {
    const qint64 start = bench::startPeak();
    result = archive_preview::loadArchive(zip ? zipPath : tarPath);
    peak = bench::peakRiseMiB(start);
  }
  state.SetLabel(zip ? "ZIP" : "tar.gz");
  state.counters["listed"] = double(result.entries.size());
  state.counters["counted"] = double(result.totalEntries);
  state.counters["peak_rise_MiB"] = peak;
}
BENCHMARK(BM_ListFiftyThousandEntries)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ListA500MbJar(benchmark::State& state) {
  static const QString path = sparseZip(QStringLiteral("big.jar"), 5000, 100u * 1000u);  // 500 MB
  double peak = 0;
  package_preview::PackageLoad load;
  for (auto _ : state) {
    const qint64 start = bench::startPeak();
    load = package_preview::loadPackage(path);
    peak = bench::peakRiseMiB(start);
  }
  state.counters["listed"] = double(load.info ? load.info->contents.size() : -1);
  state.counters["peak_rise_MiB"] = peak;
}
BENCHMARK(BM_ListA500MbJar)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScanA100MbPem(benchmark::State& state) {
  const bool unmatched = state.range(0) == 1;
  static const QString blocks = pemFile(QStringLiteral("blocks.pem"), false);
  static const QString begins = pemFile(QStringLiteral("begins.pem"), true);
  double peak = 0;
  certificate_preview::CertificateInfo info;
  for (auto _ : state) {
    const qint64 start = bench::startPeak();
    info = certificate_preview::loadCertificate(unmatched ? begins : blocks);
    peak = bench::peakRiseMiB(start);
  }
  state.SetLabel(unmatched ? "BEGIN lines without END" : "certificate and key blocks");
  state.counters["blocks"] = double(info.pemBlocks ? info.pemBlocks->size() : 0);
  state.counters["peak_rise_MiB"] = peak;
}
BENCHMARK(BM_ScanA100MbPem)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

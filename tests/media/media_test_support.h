#pragma once

// Shared pieces of the media pane tests: the fixture files, clips, and a web
// source that answers byte ranges as the players ask for them.

#include <QFile>

#include <cmath>
#include <QString>

#include "core/database/korvel_tables.g.h"
#include "support/local_http_server.h"

namespace korvel::test {

inline QString mediaFixture(const QString& name) { return QStringLiteral(KORVEL_FIXTURES_DIR) + "/media/" + name; }

inline QByteArray mediaFixtureBytes(const QString& name) {
  QFile file(mediaFixture(name));
  file.open(QIODevice::ReadOnly);
  return file.readAll();
}

inline ClipEvent mediaClip(const QString& contentType, const QString& payload, const QString& id = "clip-1") {
  ClipEvent c;
  c.id = id;
  c.contentType = contentType;
  c.payload = payload;
  return c;
}

// A mono 8-bit WAV file of `seconds` of a 440 Hz tone at 8 kHz (its header states its length).
inline QByteArray toneWav(int seconds) {
  const quint32 rate = 8000;
  const quint32 samples = rate * quint32(seconds);
  QByteArray out;
  const auto u32 = [&out](quint32 v) { for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF); };
  const auto u16 = [&out](quint16 v) { out += char(v & 0xFF); out += char(v >> 8); };
  out += "RIFF";
  u32(36 + samples);
  out += "WAVEfmt ";
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(rate);
  u32(rate);  // bytes per second
  u16(1);     // block size
  u16(8);     // bits per sample
  out += "data";
  u32(samples);
  for (quint32 i = 0; i < samples; ++i) out += char(128 + int(40 * std::sin(2 * M_PI * 440 * i / rate)));
  return out;
}

// Serves `body` for `path` with byte ranges ("Range: bytes=a-b"), 404 elsewhere.
inline HttpResponse serveWithRanges(const HttpRequest& request, const QByteArray& path, const QByteArray& body,
                                    const QByteArray& type) {
  HttpResponse response;
  if (!request.target.startsWith(path)) {
    response.status = 404;
    response.body = "not here";
    return response;
  }
  response.headers << qMakePair(QByteArray("Content-Type"), type)
                   << qMakePair(QByteArray("Accept-Ranges"), QByteArray("bytes"));
  const QByteArray range = request.header("Range");
  if (!range.startsWith("bytes=")) {
    response.body = body;
    return response;
  }
  const QList<QByteArray> bounds = range.mid(6).split('-');
  const qint64 from = bounds.value(0).toLongLong();
  qint64 to = bounds.value(1).isEmpty() ? body.size() - 1 : bounds.value(1).toLongLong();
  to = std::min<qint64>(to, body.size() - 1);
  if (from >= body.size() || from > to) {
    response.status = 416;
    return response;
  }
  response.status = 206;
  response.headers << qMakePair(QByteArray("Content-Range"),
                                "bytes " + QByteArray::number(from) + "-" + QByteArray::number(to) + "/" +
                                    QByteArray::number(body.size()));
  response.body = body.mid(from, to - from + 1);
  return response;
}

}  // namespace korvel::test

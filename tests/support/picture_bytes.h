#pragma once

// Pictures made in a test, as the bytes a program would copy: a still in
// any format Qt writes, an animated WebP (its frames as Qt encodes a still,
// in WebP's animation container, which Qt does not write), and an SVG.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

namespace korvel::test {

// `image` written as `format` ("PNG", "JPG", "WEBP"); `quality` as Qt takes it (100 for a lossless WebP).
inline QByteArray pictureBytes(const QImage& image, const char* format, int quality = -1) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format, quality);
  return bytes;
}

// A picture of `size` in one colour with a block of another, so no two
// positions of the block look the same.
inline QImage blockPicture(QSize size, int blockX, QColor background = QColor(250, 250, 250),
                           QColor block = QColor(30, 140, 90)) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(background);
  for (int y = size.height() / 4; y < size.height() * 3 / 4; ++y)
    for (int x = blockX; x < blockX + size.width() / 4 && x < size.width(); ++x) image.setPixelColor(x, y, block);
  return image;
}

namespace detail {

inline void appendLe(QByteArray& out, quint32 value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.append(char((value >> (8 * i)) & 0xff));
}

inline QByteArray riffChunk(const QByteArray& tag, const QByteArray& payload) {
  QByteArray chunk = tag;
  appendLe(chunk, quint32(payload.size()), 4);
  chunk += payload;
  if (payload.size() % 2) chunk.append('\0');
  return chunk;
}

// The image chunks of a still WebP (VP8 or VP8L, and ALPH), as they stand in the file.
inline QByteArray webpImageChunks(const QByteArray& still) {
  QByteArray chunks;
  for (qsizetype at = 12; at + 8 <= still.size();) {
    const QByteArray tag = still.mid(at, 4);
    quint32 size = 0;
    for (int i = 0; i < 4; ++i) size |= quint32(quint8(still[at + 4 + i])) << (8 * i);
    const qsizetype whole = 8 + qsizetype(size) + (size % 2);
    if (tag == "VP8 " || tag == "VP8L" || tag == "ALPH") chunks += still.mid(at, whole);
    at += whole;
  }
  return chunks;
}

}  // namespace detail

// An animated WebP: `frames` (all of one size) shown `delayMs` each, looping.
inline QByteArray animatedWebp(const QList<QImage>& frames, int delayMs = 300) {
  const QSize size = frames.value(0).size();
  QByteArray vp8x;
  vp8x.append(char(0x02));  // animation
  vp8x.append(QByteArray(3, '\0'));
  detail::appendLe(vp8x, quint32(size.width() - 1), 3);
  detail::appendLe(vp8x, quint32(size.height() - 1), 3);
  QByteArray anim;
  detail::appendLe(anim, 0xffffffff, 4);  // background
  detail::appendLe(anim, 0, 2);           // loop for ever
  QByteArray body = "WEBP" + detail::riffChunk("VP8X", vp8x) + detail::riffChunk("ANIM", anim);
  for (const QImage& frame : frames) {
    QByteArray anmf;
    detail::appendLe(anmf, 0, 3);
    detail::appendLe(anmf, 0, 3);
    detail::appendLe(anmf, quint32(size.width() - 1), 3);
    detail::appendLe(anmf, quint32(size.height() - 1), 3);
    detail::appendLe(anmf, quint32(delayMs), 3);
    anmf.append(char(0x02));  // no blending, keep the frame
    anmf += detail::webpImageChunks(pictureBytes(frame, "WEBP", 100));
    body += detail::riffChunk("ANMF", anmf);
  }
  QByteArray riff = "RIFF";
  detail::appendLe(riff, quint32(body.size()), 4);
  return riff + body;
}

// A small SVG drawing: a square of `colour` on a 40 x 30 canvas.
inline QByteArray svgDrawing(const QString& colour = QStringLiteral("#1e8c5a")) {
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\" viewBox=\"0 0 40 30\">"
             "<rect x=\"5\" y=\"5\" width=\"20\" height=\"20\" fill=\"%1\"/></svg>\n")
      .arg(colour)
      .toUtf8();
}

}  // namespace korvel::test

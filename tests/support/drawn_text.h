#pragma once

// What a view really draws as text: the view rendered onto a device that keeps
// each text item (its characters and the font it is set in) instead of
// pixels, and whether a font draws a text character by character, as typed,
// or joins and swaps some of them by their neighbours (a ligature, or a
// contextual alternate that turns "1920x1080" into "1920×1080" and "->" into
// an arrow).

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QRawFont>
#include <QString>
#include <QTextItem>
#include <QTextLayout>
#include <QWidget>

#include <memory>

namespace korvel::test {

struct DrawnText {
  QString text;
  QFont font;
};

namespace detail {

class TextRecordingEngine : public QPaintEngine {
 public:
  explicit TextRecordingEngine(QList<DrawnText>* out) : QPaintEngine(QPaintEngine::AllFeatures), out_(out) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawPath(const QPainterPath&) override {}
  void drawTextItem(const QPointF&, const QTextItem& item) override { *out_ << DrawnText{item.text(), item.font()}; }
  Type type() const override { return QPaintEngine::User; }

 private:
  QList<DrawnText>* out_;
};

class TextRecordingDevice : public QPaintDevice {
 public:
  TextRecordingDevice(QSize size, QList<DrawnText>* out) : size_(size), engine_(out) {}
  QPaintEngine* paintEngine() const override { return &engine_; }

 protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth: return size_.width();
      case PdmHeight: return size_.height();
      case PdmWidthMM: return size_.width() * 254 / 960;
      case PdmHeightMM: return size_.height() * 254 / 960;
      case PdmNumColors: return 0x7fffffff;
      case PdmDepth: return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return 96;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
    }
    return 0;
  }

 private:
  QSize size_;
  mutable TextRecordingEngine engine_;
};

}  // namespace detail

// Every text item `widget` and its children draw, in drawing order.
inline QList<DrawnText> drawnTexts(QWidget* widget) {
  QList<DrawnText> out;
  detail::TextRecordingDevice device(widget->size(), &out);
  widget->render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
  return out;
}

// The glyphs `text` is shaped into in `font`, every run together.
inline QList<quint32> shapedGlyphs(const QString& text, const QFont& font) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  QList<quint32> glyphs;
  for (const QGlyphRun& run : layout.glyphRuns()) glyphs += run.glyphIndexes();
  return glyphs;
}

// Whether `font` draws `text` (characters its own face holds) as each
// character's own glyph, as the face's character map gives it.
inline bool drawsCharactersApart(const QString& text, const QFont& font) {
  return shapedGlyphs(text, font) == QRawFont::fromFont(font).glyphIndexesForString(text);
}

}  // namespace korvel::test

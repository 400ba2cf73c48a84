#pragma once

// The pieces of the review screen's insight hub: the section header, the
// theme card (it grows a little and glows while hovered), the learning
// section with its metric pills, pattern cards and telemetry controls, and
// the closing status card with its pulsing dot. They draw with the theme
// around them and read no review selection.

#include <QStringList>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

#include "core/models/triage_result.h"
#include "core/widgets/radial_glow.h"
#include "features/triage/presentation/providers/insight_telemetry_provider.h"

class QLabel;
class QVBoxLayout;

namespace korvel {

class BreathingAnimation;
class KorvelIconView;
class ProviderContainer;
class TelemetryControlsPanel;
struct DetailLook;

// An icon, the title in small heavy capitals and a count badge on one line;
// the subtitle, when given, below in a muted smaller font.
class HubSectionHeader : public QWidget {
  Q_OBJECT
 public:
  HubSectionHeader(const QString& title, const QString& subtitle, const QString& iconKey, int count,
                   QWidget* parent = nullptr);
  QString title() const;
  QString subtitle() const;
  int count() const { return count_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void applyLook();
  int count_;
  KorvelIconView* icon_;
  QLabel* title_;
  QLabel* badge_;
  QLabel* subtitle_ = nullptr;
};

// One theme: its label, how many clips it connects, and up to four keyword
// tags. Painted whole, so its hover scale (1.02) and glow take the text with them.
class ThemeCard : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHoverMs = 200;
  static constexpr int kMaxTags = 4;
  static constexpr int kHeight = 160;
  // The room around a card for its hover growth and glow.
  static constexpr int kBleed = 8;
  static constexpr double kHoverScale = 1.02;

  ThemeCard(ThematicAtom atom, std::function<void()> onTap, QWidget* parent = nullptr);
  const ThematicAtom& atom() const { return atom_; }
  // "#KEYWORD" for each tag shown.
  QStringList tagTexts() const;
  QString clipCountText() const;
  // The label as drawn at the current width (cut with an ellipsis when long).
  QString shownLabel() const;
  double hoverValue() const { return hover_; }
  double scale() const { return 1.0 + (kHoverScale - 1.0) * hover_; }
  // How far the tag row is scrolled sideways.
  double tagOffset() const { return tagOffset_; }
  double maxTagOffset() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  QFont labelFont() const;
  QFont tagFont() const;
  QRectF contentRect() const;
  void setHovered(bool hovered);

  ThematicAtom atom_;
  std::function<void()> onTap_;
  double hover_ = 0;
  double tagOffset_ = 0;
  QVariantAnimation hoverAnimation_;
};

// "Label: value" in a fully rounded accent-tinted pill.
class MetricPill : public QWidget {
  Q_OBJECT
 public:
  MetricPill(QString label, QString value, QWidget* parent = nullptr);
  const QString& label() const { return label_; }
  const QString& value() const { return value_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString label_;
  QString value_;
};

// A pattern's title with its confidence on one line, its description below.
class PatternCard : public QWidget {
  Q_OBJECT
 public:
  explicit PatternCard(const InsightPatternSummary& pattern, QWidget* parent = nullptr);
  const InsightPatternSummary& pattern() const { return pattern_; }
  // "25% confidence".
  QString strengthText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void applyLook();
  InsightPatternSummary pattern_;
  QLabel* title_;
  QLabel* strength_;
  QLabel* description_;
};

// "PATTERNS & LEARNING": the snapshot's figures, the telemetry controls, the
// patterns and the learned interests. Takes no room while the snapshot loads
// or could not be computed.
class LearningInsightsSection : public QWidget {
  Q_OBJECT
 public:
  explicit LearningInsightsSection(ProviderContainer& container, QWidget* parent = nullptr);

  HubSectionHeader* header() const { return header_; }
  QList<MetricPill*> pills() const;
  QList<PatternCard*> patternCards() const;
  QStringList interests() const;
  TelemetryControlsPanel* controls() const { return controls_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuild();
  QColor fill() const;  // the section's own colour over the window
  ProviderContainer& container_;
  QVBoxLayout* column_;
  QWidget* figures_ = nullptr;  // everything above the controls
  QWidget* details_ = nullptr;  // patterns and interests
  HubSectionHeader* header_ = nullptr;
  TelemetryControlsPanel* controls_ = nullptr;
  std::optional<InsightLearningSnapshot> shown_;
};

// The closing card: a pulsing accent dot beside "GHOST PIPELINE ACTIVE".
class AnalyticalPulse : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kPulseMs = 800;
  static constexpr double kPulseScale = 1.5;
  static constexpr double kDotRadius = 4;
  // The glow's radius grows from 12 to 18 px: a step for each half pixel.
  static constexpr int kPulseSteps = 12;

  explicit AnalyticalPulse(QWidget* parent = nullptr);
  double dotScale() const;
  bool isPulsing() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  static QColor tint(const DetailLook& look);  // the card's own fill
  void applyLook();
  QPointF dotCentre() const;
  // Where the dot and its glow paint at their largest.
  QRect dotBounds() const;
  BreathingAnimation* pulse_;
  KeptGlow glow_;
  QLabel* heading_;
  QLabel* text_;
};

}  // namespace korvel

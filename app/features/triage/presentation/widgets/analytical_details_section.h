#pragma once

// What the application worked out about one clip, as three collapsed cards
// of its detail: "Analytical Context" (identifier rows, implicit categories,
// extracted keywords and the button that runs the enrichment again),
// "RELATED CLIPS" (the clips the analysis found similar) and "DETAILS &
// EXTRACTED CONTENT" (the full text behind the clip). Each shows the row it
// is given; new keywords appear when the enclosing view passes a new row.

#include <QList>
#include <QPair>
#include <QWidget>

#include <memory>
#include <optional>

#include "core/database/korvel_tables.g.h"

class QVBoxLayout;

namespace korvel {

class AccordionSection;
class ProviderContainer;
class ReprocessError;
class ReprocessLoading;
class SecondaryActionButton;

class AnalyticalDetailsSection : public QWidget {
  Q_OBJECT
 public:
  AnalyticalDetailsSection(ProviderContainer& container, const ClipEvent& clip, QWidget* parent = nullptr);
  ~AnalyticalDetailsSection() override;
  AccordionSection* accordion() const { return accordion_; }

  // The identifier rows as (label, value), in order, for the link metadata
  // given. A sensitive clip's content hash reads "Hidden" until revealed: a
  // card number or a short password is found again from its hash.
  // The subtype is `kind` when given (a text's, read off the UI thread), else
  // the quick subtype label.
  static QList<QPair<QString, QString>> identifierRows(const ClipEvent& clip,
                                                       const std::optional<UrlMetadataData>& metadata,
                                                       bool hashRevealed = false,
                                                       const std::optional<QString>& kind = std::nullopt);

  // What the card says while the clip has no keywords and no categories:
  // pending only while the enrichment will still come ("#Processing").
  static QString emptyAnalysisText(const ClipEvent& clip);

 private:
  QWidget* buildBody(QWidget* parent);
  void refreshReprocess();
  void refreshControl(QWidget* control);

  ProviderContainer& container_;
  ClipEvent clip_;
  std::shared_ptr<ReprocessLoading> loading_;
  std::shared_ptr<ReprocessError> error_;
  AccordionSection* accordion_ = nullptr;
  bool hashRevealed_ = false;
  std::optional<QString> kind_;
};

class RelatedClipsSection : public QWidget {
  Q_OBJECT
 public:
  RelatedClipsSection(ProviderContainer& container, const ClipEvent& clip, QWidget* parent = nullptr);
  // Null when the clip has no similar ids (the section shows nothing).
  AccordionSection* accordion() const { return accordion_; }

 private:
  AccordionSection* accordion_ = nullptr;
};

// One related clip: its title as a link that selects it in the history view.
class SimilarClipItem : public QWidget {
  Q_OBJECT
 public:
  SimilarClipItem(ProviderContainer& container, QString clipId, QWidget* parent = nullptr);
  const QString& clipId() const { return clipId_; }
  // The title shown, or none while loading or without a clip.
  std::optional<QString> title() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void refresh();

  ProviderContainer& container_;
  QString clipId_;
  std::optional<ClipEvent> clip_;
  bool hovered_ = false;
  QVBoxLayout* column_ = nullptr;
  QWidget* content_ = nullptr;
};

class SourceMaterialSection : public QWidget {
  Q_OBJECT
 public:
  static constexpr qsizetype kDisplayLimit = 100'000;
  static constexpr const char* kTruncatedMarker = "[CONTENT TRUNCATED FOR PERFORMANCE]";

  SourceMaterialSection(ProviderContainer& container, const ClipEvent& clip, QWidget* parent = nullptr);
  // Null when the clip has no source text (the section shows nothing).
  AccordionSection* accordion() const { return accordion_; }

  // The text as shown: whole up to the limit, else cut there with the marker.
  static QString displayText(const QString& text);

 private:
  void refresh(const std::optional<UrlMetadataData>& metadata);

  ProviderContainer& container_;
  ClipEvent clip_;
  std::optional<QString> text_;
  QVBoxLayout* column_ = nullptr;
  AccordionSection* accordion_ = nullptr;
};

}  // namespace korvel

#pragma once

// The "QUICK SUMMARY" card of a clip's detail: the generated summary, else
// the link's description, else the article text or (for text clips) the text
// itself, condensed; nothing when there is none.

#include <QWidget>

#include <optional>

#include "core/database/korvel_tables.g.h"

class QLabel;

namespace korvel {

class ProviderContainer;

// The "QUICK SUMMARY" card: the clip's short summary, or nothing.
class QuickSummarySection : public QWidget {
  Q_OBJECT
 public:
  QuickSummarySection(ProviderContainer& container, const ClipEvent& clip, QWidget* parent = nullptr);
  // The summary shown, or none.
  std::optional<QString> summary() const { return summary_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void refresh(const std::optional<UrlMetadataData>& metadata);
  void applyLook();

  ClipEvent clip_;
  std::optional<QString> summary_;
  QLabel* heading_ = nullptr;
  QLabel* text_ = nullptr;
};

}  // namespace korvel

#pragma once

// The review screen's full detail of one clip: a close button above one
// scrolling column of its sections (header, link card for links, quick
// summary, preview, analytical details, related clips, source material).

#include <QWidget>

#include <functional>

#include "core/database/korvel_tables.g.h"

class QScrollArea;
class QToolButton;

namespace korvel {

class ProviderContainer;

class RichItemDetailView : public QWidget {
  Q_OBJECT
 public:
  RichItemDetailView(ProviderContainer& container, ClipEvent clip, std::function<void()> onClose,
                     QWidget* parent = nullptr);
  const ClipEvent& clip() const { return clip_; }
  QToolButton* closeButton() const { return close_; }
  // The sections in the column, top to bottom.
  QList<QWidget*> sections() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void tintClose();
  ClipEvent clip_;
  QToolButton* close_;
  QScrollArea* scroll_;
  QWidget* column_;
};

}  // namespace korvel

#pragma once

// The frame of every preview pane: a collapsible card with the pane's title,
// its hint while collapsed, and a badge and actions in the header's trailing
// area. The frame keeps no room below its card: the column it stands in
// spaces it from the next section like any other. The body is made each time
// the frame opens and destroyed when it closes.
//
// A pane the section frames is the body itself, so it loads on every opening.
// A pane that draws its own frame lives as long as the section shows it and
// hands the frame a body factory reading its current state; when that state
// changes it calls `rebuildBody()` (and `setSubtitle()` when the hint differs).

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

#include "features/triage/presentation/widgets/accordion_section.h"

namespace korvel {

class ArtifactShell : public QWidget {
  Q_OBJECT
 public:
  ArtifactShell(QString title, std::optional<QString> subtitle, QWidget* badge, QList<QWidget*> actions,
                AccordionSection::ChildFactory body, QWidget* parent = nullptr);

  AccordionSection* section() const { return section_; }
  const QString& title() const { return section_->title(); }
  bool isOpen() const { return section_->isExpanded(); }
  void setOpen(bool open) { section_->setExpanded(open); }
  // The body while open, else null.
  QWidget* body() const { return section_->child(); }

  void setTitle(QString title) { section_->setTitle(std::move(title)); }
  void setSubtitle(std::optional<QString> subtitle) { section_->setSubtitle(std::move(subtitle)); }
  void rebuildBody() { section_->rebuildChild(); }

 private:
  AccordionSection* section_;
};

}  // namespace korvel

/*
 * Wraps one accordion section that fills the widget and is handed the title, the hint, the header
 * widgets and the body factory.
 */
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"

#include <QVBoxLayout>

namespace korvel {

ArtifactShell::ArtifactShell(QString title, std::optional<QString> subtitle, QWidget* badge, QList<QWidget*> actions,
                             AccordionSection::ChildFactory body, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("artifactShell"));
  QList<QWidget*> trailing;
  // Without a badge the list holds just the actions, with no null entry in front.
  if (badge) trailing << badge;
  trailing << actions;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  section_ = new AccordionSection(std::move(title), std::move(subtitle), trailing, std::move(body), this);
  column->addWidget(section_);
}

}  // namespace korvel

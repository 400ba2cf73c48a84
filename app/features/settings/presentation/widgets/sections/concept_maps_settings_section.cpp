/*
 * Builds a card with one clickable row that selects the taxonomy view through the selected view
 * provider; the card itself keeps no state beyond the pointer to that row.
 */
#include "features/settings/presentation/widgets/sections/concept_maps_settings_section.h"

#include <QVBoxLayout>

#include "core/state/app_state.h"
#include "features/settings/presentation/widgets/sections/settings_sections.h"

namespace korvel {

ConceptMapsSettingsSection::ConceptMapsSettingsSection(ProviderContainer& container, const SettingsSectionData& data,
                                                       QWidget* parent)
    : SettingsSectionCard(data.header, data.icon, parent) {
  // The click callback holds the container by reference, so the container has to outlive the row.
  // Nothing is selected until the row is activated.
  row_ = new SettingsRow(QStringLiteral("Explore Master Taxonomy"),
                         QStringLiteral("View and configure the overarching knowledge representation schema and "
                                        "semantic category rules of your master corpus"),
                         new RouteBadge(QStringLiteral("TAXONOMY VIEW")),
                         // Through the view history, so going back returns here.
                         [&container] { selectedViewProvider(container).select(ViewType::taxonomy); });
  row_->setObjectName(QStringLiteral("taxonomyRow"));
  body()->addWidget(row_);
}

}  // namespace korvel

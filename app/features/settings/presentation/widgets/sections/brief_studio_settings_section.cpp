/*
 * Builds a settings card from two pieces of fixed text: a row naming the export destination and a
 * wrapped note below it. It reads no provider, connects no signal and stores no pointer, so the
 * card stays as the constructor made it. The wording describes export behaviour that this code
 * does not control, so a change to that behaviour has to be repeated here by hand.
 */
#include "features/settings/presentation/widgets/sections/brief_studio_settings_section.h"

#include <QVBoxLayout>

#include "features/settings/presentation/widgets/sections/settings_sections.h"

namespace korvel {

// The container is left unnamed because nothing here reads it.
BriefStudioSettingsSection::BriefStudioSettingsSection(ProviderContainer&, const SettingsSectionData& data,
                                                       QWidget* parent)
    : SettingsSectionCard(data.header, data.icon, parent) {
  QLabel* destination = settingsLabel(QStringLiteral("Desktop or Documents"), 13, QFont::Bold, QPalette::Link,
                                      this);
  destination->setObjectName(QStringLiteral("exportDestination"));
  destination->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  destination->setMaximumWidth(240);
  body()->addWidget(new SettingsRow(QStringLiteral("PDF Export Destination"),
                                    QStringLiteral("Prompt payloads save to Desktop when available, otherwise Documents."),
                                    destination));
  QLabel* note = settingsLabel(QStringLiteral("Korvel now uses a fixed local-only export flow for Brief Studio and "
                                              "opens the exported file automatically after each PDF export."),
                               11.5, QFont::Normal, QPalette::PlaceholderText, this);
  note->setObjectName(QStringLiteral("exportNote"));
  // A label keeps its text on one line by default, which would make the card as wide as the whole
  // note.
  note->setWordWrap(true);
  body()->addWidget(note);
}

}  // namespace korvel

/*
 * Supplies the fixed wording for brief sections: the starter list and the placeholder body for
 * each section type.
 */
#include "features/brief_studio/domain/models/brief_section_templates.h"

namespace korvel {

const std::vector<BriefSectionTemplate>& briefStarterSections() {
  // Built on the first call, which C++ makes safe across threads, and kept until the program ends,
  // so callers may hold the reference. The order of the entries is the order callers see.
  static const std::vector<BriefSectionTemplate> sections{
      {BriefSectionType::system, QStringLiteral("Framing & Tone"),
       QStringLiteral("You are an expert collaborator. Follow the provided context carefully and stay grounded in the "
                      "supplied material.")},
      {BriefSectionType::context, QStringLiteral("Background & Sources"),
       QStringLiteral("Add supporting notes, extracted PDF passages, images, links, and clipboard research here.")},
      {BriefSectionType::task, QStringLiteral("The Directive"),
       QStringLiteral("Describe the exact task this assembled brief should support.")},
  };
  return sections;
}

QString briefManualSectionContent(BriefSectionType type) {
  switch (type) {
    case BriefSectionType::system: return QStringLiteral("Define the role, guardrails, and success criteria.");
    case BriefSectionType::context: return QStringLiteral("Add local reference material or notes.");
    case BriefSectionType::task: return QStringLiteral("Describe the concrete output you want.");
  }
  // Reached by a value outside the enum. Leaving out a default case lets the compiler warn when a
  // new type has no body.
  return {};
}

}  // namespace korvel

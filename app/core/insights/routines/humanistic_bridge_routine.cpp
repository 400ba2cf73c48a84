/*
 * Classifies the keywords of both atoms of each bridge and makes a nudge when their sets of
 * domains differ. A class is a text with parts joined by "::"; what stands before the first
 * separator is its domain, and what follows the last is the subgroup shown to the user. The
 * bridges come from the context's artifacts, so the routine that finds them has to run first, or
 * the loop has nothing to do.
 */
#include "core/insights/routines/humanistic_bridge_routine.h"

#include <algorithm>

#include "core/insights/codex_registry.h"
#include "core/utils/logger.h"

namespace korvel {
namespace {

const QString kSeparator = QStringLiteral("::");

// Keeps each domain once, in the order of first appearance. A class without a separator is its own
// domain, because left returns the whole text for a negative length.
QStringList domainsOf(const QStringList& classes) {
  QStringList domains;
  for (const QString& cls : classes) {
    const QString domain = cls.left(cls.indexOf(kSeparator));
    if (!domains.contains(domain)) domains << domain;
  }
  return domains;
}

QString subgroupOf(const QString& cls) { return cls.mid(cls.lastIndexOf(kSeparator) + kSeparator.size()); }

}  // namespace

HumanisticBridgeRoutine::HumanisticBridgeRoutine(ProviderContainer& container)
    : OnboardRoutine(container, QStringLiteral("humanistic"), QStringLiteral("Humanistic Observer")) {}

// The subgroups are left out only when both equal their labels, where the brackets would merely
// repeat them; if just one matches, the longer form is used.
QString HumanisticBridgeRoutine::buildMessage(const QString& labelA, const QString& labelB, const QString& subgroupA,
                                              const QString& subgroupB) {
  if (subgroupA == labelA && subgroupB == labelB)
    return QStringLiteral("I noticed a bridge between \"") + labelA + QStringLiteral("\" and \"") + labelB +
           QStringLiteral("\". They seem to be orbiting the same bigger question \u2014 shall I look for sources that "
                          "bring both together?");
  return QStringLiteral("I noticed you've been collecting quite a bit about \"") + labelA + QStringLiteral("\" (") +
         subgroupA + QStringLiteral(") and separately \"") + labelB + QStringLiteral("\" (") + subgroupB +
         QStringLiteral("). These feel like they're orbiting the same bigger question \u2014 shall I look for sources "
                        "that bring both together?");
}

QFuture<RoutineOutput> HumanisticBridgeRoutine::execute(const RoutineContext& context) {
  RoutineOutput output;
  const std::optional<SubjectCodex> codex = codexRegistryProvider(container_).get(QStringLiteral("subject_codex"));
  // Without the codex the routine ends normally with an empty output, not with a failed future.
  if (!codex) {
    logger().warning(QStringLiteral("HumanisticBridgeRoutine: subject_codex not found in registry."));
    return readyOutput(std::move(output));
  }
  for (const ThematicBridge& bridge : context.artifacts.bridges.value_or(std::vector<ThematicBridge>())) {
    const QStringList classesA = codex->classifyAll(bridge.atomA.commonKeywords);
    const QStringList classesB = codex->classifyAll(bridge.atomB.commonKeywords);
    // An atom the codex cannot place has no domain to compare, and the calls to first() below need
    // a class on each side.
    if (classesA.isEmpty() || classesB.isEmpty()) continue;
    const QStringList domainsA = domainsOf(classesA);
    const QStringList domainsB = domainsOf(classesB);
    // Collects the domains found on one side only. A shared domain does not rule a bridge out:
    // {science, arts} against {science} leaves arts, while two equal sets leave nothing and end
    // the step.
    QStringList crossDomains;
    for (const QString& domain : domainsA)
      if (!domainsB.contains(domain)) crossDomains << domain;
    for (const QString& domain : domainsB)
      if (!domainsA.contains(domain)) crossDomains << domain;
    if (crossDomains.isEmpty()) continue;

    // The first class in the codex's order stands for the whole atom in the message and the seed
    // query.
    const QString subgroupA = subgroupOf(classesA.first());
    const QString subgroupB = subgroupOf(classesB.first());
    const QString& labelA = bridge.atomA.label;
    const QString& labelB = bridge.atomB.label;
    Nudge nudge = makeNudge(context, bridge.atomA,
                            {QStringLiteral("Humanistic[") + subgroupA + QStringLiteral(" \u00d7 ") + subgroupB +
                             QStringLiteral("]")});
    nudge.id = QStringLiteral("humanistic_") + labelA + QLatin1Char('_') + labelB;
    nudge.message = buildMessage(labelA, labelB, subgroupA, subgroupB);
    nudge.relatedAtoms = {bridge.atomB};
    // Two shared keywords give 0.76, and four or more reach the cap of 0.92.
    nudge.confidence = std::clamp(0.6 + 0.08 * double(bridge.sharedKeywords.size()), 0.6, 0.92);
    nudge.kind = NudgeKind::humanistic;
    nudge.triggerLabel = QStringLiteral("Cross-Domain Bridge");
    nudge.metadata = OrderedJson{{"subgroupA", toStd(subgroupA)},
                                 {"subgroupB", toStd(subgroupB)},
                                 {"crossDomains", crossDomains},
                                 {"seedQuery", toStd(subgroupA + QLatin1Char(' ') + subgroupB)}};
    output.nudges.push_back(std::move(nudge));
  }
  return readyOutput(std::move(output));
}

}  // namespace korvel

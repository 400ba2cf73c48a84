#pragma once

// What a nudge card says and which colours it takes: the routine's icon and
// plain-words intent, the badge, the explanation, the build line and the
// keyword lists its actions start a discovery with. Pure functions.

#include <QColor>
#include <QString>
#include <QStringList>

#include "core/models/nudge.h"

namespace korvel {

struct KorvelColors;

namespace nudge_card {

// A nudge counts as high-confidence above 0.85 (0.85 itself does not).
inline constexpr double kHighConfidence = 0.85;
bool isHighConfidence(const Nudge& nudge);
// High-confidence and humanistic cards pulse for as long as they show.
bool pulses(const Nudge& nudge);

// The icon key of the routine type ("tag_pulse" → "satellite", ...).
QString routineIcon(const QString& routineType);
// One sentence on why such a nudge exists, by the routine type in lower case.
QString intentDescription(const QString& routineType);
// The badge label of a title (the producing routine's display name).
QString humanizeRoutine(const QString& title);
// The badge: the label and the confidence as a whole percent cut toward zero.
QString badgeText(const QString& label, double confidence);
// "From N related clips ..." or "Triggered by ... % confidence."
QString whyThisSummary(const Nudge& nudge);
// "Built from your recent clips." or "Built from: " + the steps in plain words.
QString humanizeTrace(const QStringList& trace);
QString humanizeTraceStep(const QString& step);
// Every word (a run of ASCII letters, digits and "_") with a capital first
// letter; double blanks made single.
QString capitalizeWord(const QString& text);

// The accent of the nudge's kind.
QColor kindAccent(NudgeKind kind, const KorvelColors& colors);
// Kinds that tint and border their card with the accent (all but standard and insight).
bool kindIsTinted(NudgeKind kind);

// The seeds of "SYNTHESIZE": the metadata's "seedQuery" alone, else the
// atom's and then each related atom's keywords, first occurrence kept.
QStringList synthesizeSeeds(const Nudge& nudge);
// The keywords of "explore more": the summary's keywords when it has any,
// else the atom's.
QStringList exploreKeywords(const Nudge& nudge);
// The engine's context for a dismissal: the provenance's trigger name, else the routine type.
QString dismissalContext(const Nudge& nudge);

}  // namespace nudge_card
}  // namespace korvel

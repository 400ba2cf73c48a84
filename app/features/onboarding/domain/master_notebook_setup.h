#pragma once

// What the end of onboarding writes: the default notebook "master_corpus"
// and its research profile from the three texts of the notebook page.

#include <QFuture>
#include <QString>
#include <QStringList>

namespace korvel {

class KorvelDatabase;

inline constexpr const char* kDefaultResearchDomain = "General Research";

// Splits at every ",", trims and lower-cases each piece, drops empty ones and
// duplicates, and sorts the rest by UTF-16 code units.
QStringList termsFrom(const QString& text);
// The compact JSON array text of `terms`.
QString termsJson(const QStringList& terms);

// In one transaction: the notebook "master_corpus" ("Master Corpus") when it
// is missing (an existing one keeps its name and times), and its profile's
// domain (blank: "General Research"), watchwords and noise terms. An existing
// profile keeps everything else it learned (compression bias, term history).
QFuture<void> saveMasterNotebookProfile(KorvelDatabase& db, const QString& domainText, const QString& watchwordsText,
                                        const QString& noiseText);

}  // namespace korvel

/*
 * Looks a keyword up in a fixed set of explicit words, first whole and then piece by piece; a
 * piece must equal an entry, so "sussex" does not match through "sex".
 */
#include "core/utils/safety_filters.h"

#include <QRegularExpression>
#include <QSet>

namespace korvel {

bool isStandardNsfwKeyword(const QString& keyword) {
  static const QSet<QString> words{
      "adult-content", "anal",     "aroused",      "arousal", "bdsm",    "breast",      "breasts",      "climax",
      "cum",           "dildo",    "erotic",       "erotica", "fetish",  "genital",     "genitals",     "horny",
      "masturbate",    "masturbation", "nipple",   "nipples", "nsfw",    "nude",        "nudity",       "orgasm",
      "penis",         "porn",     "pornographic", "pornography", "semen", "sex",       "sexting",      "sexual",
      "sexually",      "testicle", "testicles",    "vagina"};
  static const QRegularExpression separators(QStringLiteral("[^a-z0-9]+"));
  // The whole keyword goes first because "adult-content" holds a hyphen: split, it gives "adult"
  // and "content", neither of which is in the set.
  if (words.contains(keyword)) return true;
  for (const QString& piece : keyword.split(separators, Qt::SkipEmptyParts))
    if (piece.size() >= 2 && words.contains(piece)) return true;
  return false;
}

}  // namespace korvel

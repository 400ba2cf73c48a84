#pragma once

// What a clip says in its own words, as the analysis reads it: keywords,
// themes, map words, discovery words and summaries come from this text only,
// never from the metadata report of a file or from a path or link. This is
// also the one place where the analysis leaves secrets alone: a clip tagged
// "#Sensitive" has no text here, and a password, token or card number inside
// any other clip's text is blanked out.

#include <QSet>
#include <QString>

#include "core/database/korvel_tables.g.h"

namespace korvel {

// The clip's text: its article (extracted or page text, without the line
// that says where a file's stored text stops) unless that is only a
// metadata report; else the payload of a text clip. Empty for a file,
// picture, video or link that has no text of its own, and for a sensitive
// clip. Secrets in the text are blanks (the text keeps its length).
QString clipOwnText(const ClipEvent& clip);

// The better of a run's extracted text and the payload for a clip whose row
// is not at hand: the extracted text unless it is a report, else the payload
// unless it is a path or link; secrets blanked as above.
QString ownTextOf(const std::optional<QString>& extracted, const QString& payload);

// The clip as an analysis that reads more than its own text may see it (the
// site discovery reads links too): none for a sensitive clip, else the clip
// with the secrets of its payload, article and summary blanked.
std::optional<ClipEvent> clipForAnalysis(const ClipEvent& clip);

// True for a whitespace-free piece of text that names a place rather than
// saying something: a link, an absolute or relative path, a home path, a
// mail address.
bool isPathOrLink(QStringView piece);

// The text with every link and path blanked out (same length): the folders
// and hosts they name are places, not what the text says.
QString withoutPathsAndLinks(const QString& text);

// The words of the metadata reports and of routing (keys, kinds, subtypes,
// artifact tags), lower-case: never a keyword, theme or map word.
const QSet<QString>& metadataWords();

}  // namespace korvel

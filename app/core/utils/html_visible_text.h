#pragma once

// The text a reader sees in a piece of HTML (a copy offered only as
// "text/html"): the text of the body without scripts, styles or the head,
// white space collapsed as a browser shows it, block elements and line
// breaks on lines of their own, preformatted text as written.

#include <QString>

namespace korvel {

QString htmlVisibleText(const QString& html);

}  // namespace korvel

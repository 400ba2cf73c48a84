#pragma once

// The kind a clip's detail names it by (the header's badge, the analytical
// details' "Subtype"): `clip_utils::subtypeLabel`, except that a copied text
// is judged by what it reads as. Code in a language the code highlighter
// knows, as the insights read it (core/insights/code_syntax.h), is a "code
// snippet", also PHP, Ruby or Lua that holds no brace; a text that does not read
// as code is a "text snippet", however many braces or words like "let" its
// prose holds. Only without the highlighter's word lists (a build without
// them) does the plain guess stay.

#include <QString>

namespace korvel {

struct ClipEvent;

// The kind of a copied text. Reads its first 32 KiB; the first call loads the
// highlighter's word lists, so call it off the UI thread.
QString textKindLabel(const QString& text);

// The kind of any clip: `textKindLabel` of a text clip's payload, the subtype
// label of the others. Any thread, as above.
QString clipKindLabel(const ClipEvent& clip);

// Whether the kind of `clip` is read from its text (a text clip): the screens
// show the quick subtype label until `clipKindLabel` has answered.
bool kindReadFromText(const ClipEvent& clip);

}  // namespace korvel

#pragma once

// File names come from outside (a download, an archive, a mail attachment)
// and may hold characters that show nothing themselves but change what the
// rest shows: a right-to-left override turns "invoice<RLO>txt.exe" into
// "invoiceexe.txt" on screen. Wherever a file name or path is shown, it goes
// through `visibleFileName`, which writes each such character as a visible
// mark ("‹U+202E›"), so the name reads in the order it is stored and its real
// extension shows.

#include <QString>

namespace korvel {

// Whether `c` is written as a mark: a bidirectional control (embeddings,
// overrides, isolates, the directional marks), an invisible format character
// (zero-width space, word joiner, invisible operators, byte order mark, soft
// hyphen, ...), a control character or a line or paragraph separator. The
// joiners U+200C and U+200D are not: scripts and emoji sequences need them.
bool isHiddenNameCharacter(char32_t c);

// `name` with every such character written as "‹U+XXXX›"; unchanged when it
// holds none.
QString visibleFileName(const QString& name);

}  // namespace korvel

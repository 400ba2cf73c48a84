#pragma once

// The typefaces that come with the application (copied next to the App
// library at build time) are registered once, before the first theme is built.

#include <QString>
#include <QStringList>

namespace korvel {

// Registers every bundled font file once per process (later calls do nothing)
// and gives the families now available. Needs the GUI application object; before
// it exists nothing is loaded and a later call tries again.
QStringList ensureBundledFonts();

// Where the bundled font files are looked for.
QString bundledFontDirectory();

}  // namespace korvel

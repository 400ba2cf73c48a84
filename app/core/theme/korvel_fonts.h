#pragma once

// The typefaces that come with the application (copied next to the App
// library at build time). A family's files are registered the first time the
// family is asked for, so a start registers only what its first frame draws:
// the current theme's display and body faces and Inter behind them. Fonts
// built by the theme (`KorvelTextStyle::font`, `KorvelThemeData::defaultFont`)
// ask for their families; code that names a bundled family itself calls
// `ensureBundledFamily` first.

#include <QString>
#include <QStringList>

namespace korvel {

// Registers the bundled files of `family` once per process; true when the
// family is bundled and now available. Families that are not bundled are left
// to the system. Needs the GUI application object: before it exists nothing
// is registered and a later call tries again.
bool ensureBundledFamily(const QString& family);
void ensureBundledFamilies(const QStringList& families);

// The family to show a file's own text in: a copy of the bundled `family`
// whose ligatures and contextual alternates are off ("-->" and "!=" drawn as
// the characters typed), registered once per process as `family` + "
// Literal"; `family` itself when it is not bundled or has no such feature.
// Unlike QFont::PreferNoShaping, scripts that need shaping (Arabic, Indic,
// emoji sequences) are still shaped. Needs the GUI application object.
QString ensureLiteralFamily(const QString& family);

// `families` with each bundled one preceded by its ligature-free copy
// (ensureLiteralFamily), for fonts that draw words a user or a file wrote.
QStringList literalFamilies(const QStringList& families);

// Registers every bundled font file and gives the families available from them.
QStringList ensureBundledFonts();

// Where the bundled font files are looked for.
QString bundledFontDirectory();

// Unregisters every bundled font, so that the next requests register them
// again (for measuring a fresh start).
void forgetBundledFonts();

}  // namespace korvel

#pragma once

// The languages of the code pane. A file's language comes from its name
// (the registry's language, else its extension key); where one name is worn
// by several languages, the code itself settles it (`codeLanguageOf`): a .h
// file is C, C++ or Objective-C, a .m file Objective-C or MATLAB, a .pl file
// Perl or Prolog, a .v file Verilog or Coq. `normalizeCodeLanguage` gives
// the highlighter's grammar of a language (looked up whole, lower-cased, in a
// fixed table; a name the table does not hold, markdown among them, is shown
// as plain text), `codeLanguageLabel` the name the pane's header shows.

#include <QString>
#include <QStringView>

#include <optional>

namespace korvel {

inline const QString kPlainTextLanguage = QStringLiteral("plaintext");

QString normalizeCodeLanguage(const QString& language);

// The language of `code`, whose name gives `language` (the registry's, or
// the extension key when the registry names none) and the extension key
// `extensionKey`: the name's own language unless the name is one several
// languages share and the code reads as one of the others. Reads at most
// the code's first 64 KiB.
QString codeLanguageOf(const QString& language, const QString& extensionKey, QStringView code);

// The language of a script whose name does not say, told by the program its
// "#!" line names (python3, node, Rscript); none when that program writes no
// language the pane knows.
std::optional<QString> scriptLanguageOf(QStringView code);

// The name a reader knows a language by ("C++", "Objective-C", "TOML");
// an id without one of its own is shown in capitals ("PY").
QString codeLanguageLabel(const QString& language);

}  // namespace korvel

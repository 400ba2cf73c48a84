#pragma once

// The forms a word takes as a keyword and when it is looked up in a word
// list, in every script. Pure functions, safe on any thread.

#include <QString>
#include <QStringView>

namespace korvel::text {

// The lower-case form of `text` that keywords, map words and the library's
// terms use, whatever the case it was written in: full Unicode lower-casing,
// with a capital dotted I as a plain i ("İstanbul" gives "istanbul", as
// "Istanbul" does) except in a Turkish word, whose capital I is a dotless ı
// ("IŞIKLI" gives "ışıklı", as "Işıklı" does), a Greek sigma that ends a
// word as the final sigma ("ΟΔΟΣ" gives "οδος", not "οδοσ"), and without the
// Hebrew points and Arabic vowel marks a writer may add or leave out
// ("שָׁלוֹם" gives "שלום").
QString keywordCase(QStringView text);

// The form under which a word is looked up in a list of words: case folded,
// and without the marks its script leaves to the writer: Hebrew points,
// Arabic vowel marks and the tatweel, Greek accents and diaeresis. "מָה" and
// "מה", "ΕΊΝΑΙ" and "είναι", "οδός" and "ΟΔΟΣ" each look up alike. Latin and
// the other scripts keep their marks ("été" is not "ete").
QString lookupForm(QStringView word);

}  // namespace korvel::text

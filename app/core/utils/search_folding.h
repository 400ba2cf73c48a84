#pragma once

// The one form in which words are compared when searching, so that a word is
// found however its writers spell it: with or without accents and vowel
// marks, in upper or lower case, with the letters people commonly write in
// place of one another.
//
// `foldedForSearch` gives, for a word:
//   - full Unicode case folding with the compatibility forms folded too
//     (NFKC_Casefold): "STRASSE" and "Straße" give "strasse", "ΟΔΟΣ" and
//     "οδός" give "οδοσ", full-width "ＡＢＣ" gives "abc", "ﬁ" gives "fi";
//   - the marks a writer may leave out removed: Latin, Greek and Cyrillic
//     accents ("é", "ό", "ё"), Hebrew points (niqqud, cantillation), Arabic
//     vowel marks (harakat) and the kashida, Vietnamese tone marks;
//   - letters commonly written for one another made one: æ → ae, œ → oe,
//     ł → l, đ and ð → d, ø → o, ħ → h, ŧ → t, dotless ı → i (so "ILIK"
//     finds "ılık").
// Marks that belong to the spelling stay: the vowel signs of Indic scripts,
// Thai vowels and tones, the voicing marks of kana. The result is in NFC.
//
// The index and the query fold alike, so a word typed one way finds it
// stored another. The stored text itself is never changed. Pure functions,
// safe on any thread.

#include <QString>
#include <QStringView>

namespace korvel::text {

QString foldedForSearch(QStringView word);

// True for a combining mark that `foldedForSearch` removes.
bool isOptionalMark(char32_t c);

}  // namespace korvel::text

#pragma once

// Whether a word reads as random: the shape of a key, a token, a hash or a
// generated password rather than of a word. The screening of secrets uses it
// for the value of a setting that names a secret, and the analysis as its
// second line: whatever the screening missed never leaves it as a keyword, a
// map word, a theme's name, a nudge's label, a key of the session memory or a
// discovery query when it reads as random.
//
// What reads as random, in a word of ASCII letters, digits and the joiners
// "-", "_", ".", "~", "+", "/" and "=":
// - twelve or more hexadecimal digits with a digit among them (joiners
//   aside: a UUID, a digest, a key);
// - within one piece between joiners, letters and digits that change places
//   five times or more ("s3cr3t", "k3n1jn11csbg"), four times in eight
//   characters or more unless its letters spell syllables ("chacha20poly1305"
//   stays a word), or three times in ten or more when a run of its letters
//   cannot be spoken (five consonants in a row, or five letters without a
//   vowel: "hmst1yigtijdgmpa");
// - upper and lower case changing places letter by letter, as no name
//   written in camel case does ("xKqZjVbNwP");
// - twenty characters or more of a piece with a digit among them and more
//   than 4.3 bits of entropy per character.
// Real words with digits stay words: "mp3", "h264", "ipv6", "x86_64",
// "utf-8", "i18n", "python3", "sha256sum". A word of any other script never
// reads as random. Pure and thread-safe.

#include <QString>
#include <QStringView>

namespace korvel {

bool readsAsRandom(QStringView word);

// Whether a run of letters can be spoken: some vowel in five letters or
// more, and never five consonants in a row ("sch", "ch", "th", "ph", "sh"
// and "ck" count as one: "Schwarzschild", "phenolphthalein").
bool canBeSpoken(QStringView letters);

// Whether any word of `text` (a label, a key, a query: words between blanks
// and other signs, with "-", "_", "." and "/" kept inside) reads as random.
bool holdsRandomWord(QStringView text);

// `text` with every run of word characters and joiners that reads as random
// replaced by blanks: same length, so positions stay where they were.
QString withoutRandomWords(const QString& text);

// Shannon entropy of the characters of `text`, in bits per character.
double characterEntropy(QStringView text);

// Hexadecimal digits only (at least one), joiners ("-", ":") aside.
bool isHexadecimalText(QStringView text);

// A UUID in its written form: 8-4-4-4-12 hexadecimal digits.
bool isUuidText(QStringView text);

}  // namespace korvel

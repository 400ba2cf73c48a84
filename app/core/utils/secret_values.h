#pragma once

// What the value of a secret looks like, for the shapes of secret_shapes.h:
// the checks that tell a password or a token from the stand-ins, references
// and words written where one would go. Pure and thread-safe.

#include <QStringView>

namespace korvel {

// A value written where a secret would go but that holds none: a stand-in
// word ("changeme", "password", "none", "required"), words that ask for one
// ("INSERT_YOUR_API_KEY_HERE", "your-token-here"), a mask or an elision
// ("********", "sk-...", "xxxxxxxx"), a value made mostly of runs of one
// character ("aaaa1111bbbb2222"), and a template, variable or form field
// ("<password>", "${DB_PASSWORD}", "{{token}}", "%(pw)s", "$TOKEN",
// "[password]", "PASSWORD").
bool isPlaceholderValue(QStringView value);

// A value that names where the secret comes from instead of holding it: a
// call ("load_api_key_from_keychain()", "getpass()"), a lookup of the
// environment or of settings ("os.environ['KEY']", "process.env.TOKEN",
// "config.secret"), a path or a link.
bool isReferenceValue(QStringView value);

// A password line's value: three characters or more, neither a run of one
// character ("********") nor a placeholder or a reference.
bool isPasswordValue(QStringView value);

// Letters with digits or signs, as chosen passwords are ("Tr4mpoline#88"),
// unlike a word of prose ("forgotten").
bool isMixedPasswordValue(QStringView value);

// Letters and digits both, six characters or more ("geheim123",
// "gato-azul-7"): a value that stays a password when prose follows it,
// unlike "forgotten" or "12345678".
bool isChosenPasswordValue(QStringView value);

// The user-info password of an address, however short ("mongodb+srv://u:p@"):
// only the documentation's stand-ins ("user:password@host"), masks
// ("user:****@host") and placeholder forms are not secrets.
bool isConnectionPassword(QStringView value);

// Base64 of "user:password", as a container registry's "auth" and npm's
// "_auth" hold a login.
bool isBase64Login(QStringView value);

// The value of a setting that names a key, token or secret: eight
// characters or more without blanks that read as random (random_text.h),
// a UUID or a long hexadecimal number, or sixteen characters or more mixing
// three of lower case, upper case, digits and signs; no placeholder or
// reference. Percent escapes are read as the characters they stand for.
bool isTokenValue(QStringView value);

// A token that needs no name beside it to be one: a token value of twelve
// characters or more that reads as random, a UUID or a long hexadecimal
// number.
bool isStrongTokenValue(QStringView value);

}  // namespace korvel

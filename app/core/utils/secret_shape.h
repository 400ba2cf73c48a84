#pragma once

// One shape of a secret, as the table of secret_shapes.cpp screens a text
// with it: what it is, and where its values lie, found either by a pattern
// with the checks on what it matched or by a finder of its own.

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include <vector>

#include "core/utils/secret_span.h"
#include "core/utils/sensitivity.h"

namespace korvel {

struct SecretShape {
  SensitivityResult screening;
  QString kind;  // how screens name it: "Password", "Secret token", ...
  // Its one group holds the value, else the whole match is it.
  QRegularExpression pattern;
  bool (*accepts)(QStringView value) = nullptr;
  // Where a block's secret ends, from the end of the line that opens it.
  qsizetype (*extent)(QStringView text, qsizetype matchEnd) = nullptr;
  // The shape counts only in a text that passes.
  bool (*appliesTo)(QStringView text) = nullptr;
  // The whole match must pass as well, read where it stands in the text
  // (the line a value is read from, what comes before its name).
  bool (*acceptsWhole)(QStringView text, const QRegularExpressionMatch& match) = nullptr;
  // A finder used in place of the pattern.
  QList<SecretSpan> (*find)(QStringView text) = nullptr;
};

// What the password shapes find, and how screens name it.
const SensitivityResult& passwordScreening();
const QString& passwordKind();

// The verbs and particles that join a name to its value in the languages
// people write it in ("is", "ist", "lautet", "est", "c'est", "es", "é",
// "to", "это"), as an alternation of a regular expression.
const QString& valueVerbs();

// The shapes of password lines, in screening order: a passphrase line, a
// password line, a password followed by a note or by prose, a password named
// in a sentence in the languages people write it in, and the words that also
// mean "word" or "code".
void addPasswordLineShapes(std::vector<SecretShape>& table);

}  // namespace korvel

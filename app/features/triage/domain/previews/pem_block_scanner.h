#pragma once

// Finds the PEM blocks of a text: a line "-----BEGIN <label>-----", then any
// text, then "-----END <label>-----" repeating the label exactly, where a
// label holds capital letters, digits ("X509 CRL") and white space only. Blocks are found left to
// right without overlap, each ending at the first END line of its label; a
// BEGIN line whose END never comes starts no block. The scan takes time in
// proportion to the text, however many BEGIN lines go unmatched.

#include <QList>
#include <QString>
#include <QStringView>

namespace korvel {

struct PemBlock {
  QString label;              // trimmed of surrounding white space
  qsizetype begin = 0;        // where "-----BEGIN" starts
  qsizetype bodyStart = 0;    // just after the BEGIN line's closing dashes
  qsizetype bodyEnd = 0;      // where "-----END" starts
  qsizetype end = 0;          // just after the END line's closing dashes
};

QList<PemBlock> scanPemBlocks(QStringView text);

// The white space of the block pattern (that of ECMAScript regular expressions).
bool isPemSpace(QChar c);
// `text` without the white space at either end.
QString trimPemSpace(QStringView text);

}  // namespace korvel

/*
 * Turns the raw bytes of a mail into headers, one readable body and a list of attachments.
 * loadEmailMessage reads the file, and parseEmailMessage checks for mail headers, takes those to
 * show and hands the whole message to Walk::part. That method calls itself for the pieces of a
 * multipart body and collects into the shared Walk: the first plain text, the first HTML text and
 * the attachments. Only when the walk is done is the body chosen, plain text first, then trimmed
 * and cut to length.
 */
#include "features/triage/domain/previews/email_message_parsing.h"

#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <vector>

#include "core/utils/html_visible_text.h"
#include "features/triage/domain/previews/preview_file_reading.h"
#include "features/triage/domain/previews/preview_parse_cancel.h"
#include "features/triage/domain/previews/preview_text_decoding.h"

namespace korvel::email_preview {
namespace {

// Multipart levels followed at most: a message nested deeper is listed, not read.
constexpr int kMaxDepth = 16;
// Parts looked at at most, however the message nests them.
constexpr int kMaxParts = 2000;

using Header = QPair<QByteArray, QByteArray>;  // lower-cased name, value with folding undone

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Where the header block ends and the body starts (after the empty line);
// a text without an empty line is all headers.
std::pair<qsizetype, qsizetype> headerEnd(QByteArray bytes) {
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n') continue;
    const qsizetype next = i + 1;
    // The first offset ends the headers before their last newline, the second starts the body
    // behind the empty line. Lines ending in "\n" and in "\r\n" are both recognised; a "\r" left
    // on the last header is taken off by parseHeaders.
    if (next < bytes.size() && bytes[next] == '\n') return {i, next + 1};
    if (next + 1 < bytes.size() && bytes[next] == '\r' && bytes[next + 1] == '\n') return {i, next + 2};
    // With a lone newline as first byte there are no headers, and the body starts right behind it.
    if (i == 0) return {0, 1};
  }
  return {bytes.size(), bytes.size()};
}

QList<Header> parseHeaders(QByteArray block) {
  QList<Header> headers;
  for (QByteArray line : block.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    if (line.isEmpty()) continue;
    if (isBlank(line[0])) {
      // A folded line is joined to the header above with a single space; one that comes before the
      // first header has nothing to join and is dropped.
      if (!headers.isEmpty()) headers.last().second += ' ' + line.trimmed();
      continue;
    }
    const qsizetype colon = line.indexOf(':');
    // Lines without a colon, or with nothing in front of it, are not headers.
    if (colon <= 0) continue;
    headers.append({line.first(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
  }
  return headers;
}

QByteArray headerOf(const QList<Header>& headers, const char* name) {
  // The first header of a name wins. Names must be asked for in lower case, as parseHeaders stores
  // them, and a missing header looks the same as an empty one.
  for (const Header& header : headers)
    if (header.first == name) return header.second;
  return {};
}

QString decodedIn(const QByteArray& bytes, const QByteArray& charset) {
  const QByteArray name = charset.trimmed().toLower();
  // Unnamed and "us-ascii" text goes straight to the general decoding below, which also takes over
  // for an unknown charset.
  if (!name.isEmpty() && name != "us-ascii") {
    QStringDecoder decoder(name.constData());
    if (decoder.isValid()) {
      QString text = decoder.decode(bytes);
      // Bytes that do not fit the declared charset are not shown with replacement characters; they
      // are decoded afresh below.
      if (!decoder.hasError()) return text;
    }
  }
  return decodePreviewText(bytes).text;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Quoted-printable: "=XX" a byte, "=" at a line's end joins it to the next;
// in a header's Q encoding "_" is a blank.
QByteArray fromQuotedPrintable(QByteArray text, bool header) {
  QByteArray out;
  // Decoding never makes the text longer, so one reservation is enough.
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Both digits must be there and valid: "=E2" becomes 14 * 16 + 2 = 226. An "=" that fits
    // neither this nor a line end is copied as it is.
    if (c == '=' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else if (c == '=' && !header && (i + 1 == text.size() || text[i + 1] == '\r' || text[i + 1] == '\n')) {
      // Takes "\r\n", a lone "\r" or a lone "\n", so the two lines join without a break.
      if (i + 1 < text.size() && text[i + 1] == '\r') ++i;
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '_' && header) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

// One parameter of a structured header (Content-Type, Content-Disposition):
// plain ("name=value", quoted or not, encoded words read), extended
// ("name*=utf-8''%E2%82%AC.pdf") or continued ("name*0*=", "name*1*=").
std::optional<QString> parameterOf(const QByteArray& header, const QByteArray& name) {
  // One numbered section of a continued parameter. Extended sections are percent-encoded, others
  // are taken literally.
  struct Piece {
    int index = -1;
    bool extended = false;
    QByteArray value;
  };
  std::vector<Piece> pieces;
  std::optional<QByteArray> plain;
  qsizetype i = header.indexOf(';');
  // At the top of each round the index stands on the semicolon before the next parameter; -1, when
  // no semicolon is left, ends the loop.
  while (i >= 0 && i < header.size()) {
    ++i;
    while (i < header.size() && (isBlank(header[i]) || header[i] == ';')) ++i;
    const qsizetype equals = header.indexOf('=', i);
    if (equals < 0) break;
    const QByteArray key = header.mid(i, equals - i).trimmed().toLower();
    qsizetype j = equals + 1;
    while (j < header.size() && isBlank(header[j])) ++j;
    QByteArray value;
    if (j < header.size() && header[j] == '"') {
      for (++j; j < header.size() && header[j] != '"'; ++j) {
        // A backslash makes the next character literal, so an escaped quote does not end the
        // value.
        if (header[j] == '\\' && j + 1 < header.size()) ++j;
        value += header[j];
      }
      // Searched from the closing quote on, so semicolons inside the quotes do not split the
      // value.
      i = header.indexOf(';', j);
    } else {
      const qsizetype end = header.indexOf(';', j);
      value = header.mid(j, end < 0 ? -1 : end - j).trimmed();
      i = end;
    }
    if (key == name) {
      plain = value;
    } else if (key.startsWith(name + '*')) {
      QByteArray rest = key.mid(name.size() + 1);
      Piece piece;
      // For "filename", the key "filename*" leaves nothing and is extended section 0,
      // "filename*1*" leaves "1*" and is extended section 1, and "filename*1" is a literal section
      // 1.
      piece.extended = rest.endsWith('*') || rest.isEmpty();
      if (rest.endsWith('*')) rest.chop(1);
      bool ok = rest.isEmpty();
      piece.index = rest.isEmpty() ? 0 : rest.toInt(&ok);
      // A suffix that is no number is ignored. The position has already moved on, so skipping here
      // cannot repeat the same parameter.
      if (!ok) continue;
      piece.value = value;
      pieces.push_back(piece);
    }
  }
  // Sections win over the plain form, so where a header has both "filename=" and "filename*=", the
  // second one is used.
  if (pieces.empty()) {
    if (!plain) return std::nullopt;
    return decodedHeaderValue(*plain);
  }
  // Sections may stand in any order in the header; the numbers decide.
  std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.index < b.index; });
  QByteArray charset;
  QByteArray bytes;
  for (size_t n = 0; n < pieces.size(); ++n) {
    QByteArray value = pieces[n].value;
    if (pieces[n].extended && n == 0) {
      // charset'language'percent-encoded text
      const qsizetype first = value.indexOf('\'');
      // Only the first section names a charset. In "utf-8''%E2%82%AC.pdf" the quotes are at 5 and
      // 6, so the charset is "utf-8" and the value starts at "%E2".
      const qsizetype second = first < 0 ? -1 : value.indexOf('\'', first + 1);
      if (second > first) {
        charset = value.left(first);
        value = value.mid(second + 1);
      }
    }
    // The bytes are joined before decoding, so a character split between two sections still comes
    // out whole.
    bytes += pieces[n].extended ? QByteArray::fromPercentEncoding(value) : value;
  }
  return decodedIn(bytes, charset);
}

QByteArray mediaTypeOf(const QByteArray& contentType) {
  const qsizetype semicolon = contentType.indexOf(';');
  // "Text/HTML; charset=utf-8" gives "text/html". It serves for Content-Disposition too, which is
  // built the same way.
  return (semicolon < 0 ? contentType : contentType.left(semicolon)).trimmed().toLower();
}

QByteArray transferDecoded(QByteArray body, const QByteArray& encoding) {
  if (encoding == "base64") return QByteArray::fromBase64(body);
  if (encoding == "quoted-printable") return fromQuotedPrintable(body, false);
  // Other encodings, such as 7bit and 8bit, leave the bytes as they are.
  return body;
}

// The decoded size of a part without decoding it: base64 by its letters.
qint64 decodedSize(QByteArray body, const QByteArray& encoding) {
  if (encoding == "base64") {
    qint64 letters = 0, padding = 0;
    for (const char c : body) {
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/') ++letters;
      else if (c == '=') ++padding;
    }
    // Four letters stand for three bytes, less one for each padding sign: "SGVsbG8=" has 7 letters
    // and 1 sign, so 8 / 4 * 3 - 1 = 5 bytes. The lower bound covers a body with padding but too
    // few letters.
    return qMax<qint64>(0, (letters + padding) / 4 * 3 - padding);
  }
  // The size depends on how many escapes there are, so this encoding is decoded to count it.
  if (encoding == "quoted-printable") return fromQuotedPrintable(body, false).size();
  qint64 size = body.size();
  // One line break at the end is not counted.
  if (body.endsWith("\r\n")) size -= 2;
  else if (body.endsWith('\n')) size -= 1;
  return size;
}

// The parts between a multipart body's boundary lines (its preamble and epilogue left out).
QList<QByteArray> multipartParts(QByteArray body, const QByteArray& boundary) {
  QList<QByteArray> parts;
  const QByteArray marker = "--" + boundary;
  // Stays at -1 until the first boundary line, which is how the preamble is left out.
  qsizetype from = -1;  // where the current part starts
  qsizetype at = 0;
  while (at <= body.size()) {
    const qsizetype lineEnd = body.indexOf('\n', at);
    const qsizetype end = lineEnd < 0 ? body.size() : lineEnd;
    QByteArray line = body.mid(at, end - at);
    if (line.endsWith('\r')) line.chop(1);
    if (line.startsWith(marker)) {
      const QByteArray rest = line.mid(marker.size()).trimmed();
      // Only blanks or the closing "--" may follow the marker. With the boundary "abc", a line
      // "--abcd" is therefore ordinary content, as for a nested message with a longer boundary.
      if (rest.isEmpty() || rest == "--") {
        if (from >= 0) {
          // The line break before the boundary belongs to it.
          qsizetype partEnd = at;
          // The comparison with the start keeps an empty part from reaching back into the boundary
          // line before it.
          if (partEnd > from && body[partEnd - 1] == '\n') --partEnd;
          if (partEnd > from && body[partEnd - 1] == '\r') --partEnd;
          parts << body.mid(from, partEnd - from);
        }
        // Whatever follows the closing line is epilogue and is not looked at.
        if (rest == "--") return parts;
        from = lineEnd < 0 ? body.size() : lineEnd + 1;
      }
    }
    if (lineEnd < 0) break;
    at = lineEnd + 1;
  }
  if (from >= 0 && from < body.size()) parts << body.mid(from);  // a message cut before its closing line
  return parts;
}

// What the recursive walk shares: one message, one part counter for the whole tree and the first
// body of each kind. An empty optional means that no such text was met yet, which is different
// from an empty text.
struct Walk {
  EmailMessage message;
  std::optional<QString> plainBody;
  std::optional<QString> htmlBody;
  int parts = 0;
  const PreviewParseCancel* cancel = nullptr;

  void addAttachment(EmailAttachment attachment) {
    // Counted before the list's limit is applied, so the total stays right when the list is full.
    ++message.attachmentCount;
    if (message.attachments.size() < kMaxListedAttachments) message.attachments << std::move(attachment);
  }

  // Handles one part with its own headers, the whole message being the outermost part. It is
  // either split further, taken as a body, dropped as a repeated alternative or listed as an
  // attachment.
  void part(QByteArray bytes, int depth, bool inAlternative) {
    // Containers count as parts too. Past the limit, or once cancelled, parts are passed over
    // silently and what was collected so far stays.
    if (++parts > kMaxParts || (cancel && cancel->isCancelled())) return;
    const auto [headersEnd, bodyStart] = headerEnd(bytes);
    const QList<Header> headers = parseHeaders(bytes.first(headersEnd));
    const QByteArray body = bytes.mid(bodyStart);
    const QByteArray contentType = headerOf(headers, "content-type");
    const QByteArray declared = mediaTypeOf(contentType);
    // Mail without a content type is plain text. The declared type is kept separately, because an
    // attachment without one is listed as unknown binary data instead.
    const QByteArray type = declared.isEmpty() ? QByteArray("text/plain") : declared;
    const QByteArray disposition = headerOf(headers, "content-disposition");
    const QByteArray dispositionType = mediaTypeOf(disposition);
    const QByteArray encoding = headerOf(headers, "content-transfer-encoding").trimmed().toLower();
    // The disposition's file name goes first; the content type's "name" is the fallback.
    std::optional<QString> name = parameterOf(disposition, "filename");
    if (!name) name = parameterOf(contentType, "name");

    // A multipart that is nested too deep or has no boundary falls through and is listed like an
    // attachment.
    if (type.startsWith("multipart/") && depth < kMaxDepth) {
      const std::optional<QString> boundary = parameterOf(contentType, "boundary");
      if (boundary && !boundary->isEmpty()) {
        for (QByteArray inner : multipartParts(body, boundary->toUtf8()))
          part(inner, depth + 1, type == "multipart/alternative");
        return;
      }
    }
    // A part with a file name is an attachment even when its disposition says inline, so a named
    // text file does not become the body.
    const bool attached = dispositionType == "attachment" || (name && !name->isEmpty());
    const bool text = type == "text/plain" || type == "text/html";
    if (text && !attached) {
      const QByteArray charset = parameterOf(contentType, "charset").value_or(QString()).toLatin1();
      // The first unnamed text of each type is taken; the choice between plain and HTML waits
      // until the walk is done.
      if (type == "text/plain" && !plainBody) {
        plainBody = decodedIn(transferDecoded(body, encoding), charset);
        return;
      }
      if (type == "text/html" && !htmlBody) {
        htmlBody = htmlVisibleText(decodedIn(transferDecoded(body, encoding), charset));
        return;
      }
      // A later text of an alternative is the same words again.
      if (inAlternative) return;
    }
    // Also reached by a second text outside an alternative, which is listed so that it does not
    // vanish.
    EmailAttachment attachment;
    attachment.mimeType = declared.isEmpty() ? QStringLiteral("application/octet-stream") : QString::fromLatin1(declared);
    attachment.size = decodedSize(body, encoding);
    // A part without a disposition but with a content id counts as inline, since such an id lets
    // the HTML refer to it, as with embedded pictures.
    attachment.isInline = dispositionType == "inline" || (dispositionType.isEmpty() && !headerOf(headers, "content-id").isEmpty());
    if (type == "message/rfc822") {
      // A forwarded message is listed as a single attachment. Only its subject is read, for the
      // name; its own parts are neither walked nor counted.
      const auto [innerEnd, innerStart] = headerEnd(body);
      Q_UNUSED(innerStart);
      const QString subject = decodedHeaderValue(headerOf(parseHeaders(body.first(innerEnd)), "subject"));
      attachment.name = name && !name->isEmpty()
                            ? *name
                            : QStringLiteral("Forwarded message") +
                                  (subject.isEmpty() ? QString() : QStringLiteral(": ") + subject);
    } else {
      attachment.name = name && !name->isEmpty() ? *name : QStringLiteral("Unnamed attachment");
    }
    addAttachment(std::move(attachment));
  }
};

}  // namespace

QString EmailMessage::header(const QString& name) const {
  // Exact match on the labels parseEmailMessage writes, so "From" is found and "from" is not.
  for (const auto& [key, value] : headers)
    if (key == name) return value;
  return {};
}

EmailMessage EmailMessage::failure(QString message) {
  EmailMessage result;
  result.error = std::move(message);
  return result;
}

QString decodedHeaderValue(QByteArrayView rawView) {
  // Wraps the caller's bytes without copying them; they only need to last for this call.
  const QByteArray raw = QByteArray::fromRawData(rawView.data(), rawView.size());
  QString out;
  qsizetype i = 0;
  bool lastWasEncoded = false;
  // Blanks are held back because the next piece decides about them: between two encoded words they
  // are dropped, anywhere else they are written out.
  QByteArray pendingBlanks;
  while (i < raw.size()) {
    if (raw.mid(i).startsWith("=?")) {
      // =?charset?B|Q?text?=
      const qsizetype q1 = raw.indexOf('?', i + 2);
      const qsizetype q2 = q1 < 0 ? -1 : raw.indexOf('?', q1 + 1);
      // Searched from behind the second mark, because Q text may begin with "=": in "?Q?=C3" the
      // mark and the sign would otherwise look like the end.
      const qsizetype end = q2 < 0 ? -1 : raw.indexOf("?=", q2 + 1);
      // Exactly one letter may stand between the marks. In "=?utf-8?Q?Caf=C3=A9?=" they are at 7
      // and 9, and the result is "Café".
      if (q1 > 0 && q2 == q1 + 2 && end > q2) {
        QByteArray charset = raw.mid(i + 2, q1 - i - 2);
        if (const qsizetype star = charset.indexOf('*'); star >= 0) charset.truncate(star);  // a language tag
        // Setting this bit turns "B" and "Q" into lower case.
        const char method = char(raw[q1 + 1] | 0x20);
        const QByteArray text = raw.mid(q2 + 1, end - q2 - 1);
        if (method == 'b' || method == 'q') {
          const QByteArray bytes = method == 'b' ? QByteArray::fromBase64(text) : fromQuotedPrintable(text, true);
          // Blanks between two encoded words are not part of the text.
          if (!lastWasEncoded) out += QString::fromLatin1(pendingBlanks);
          pendingBlanks.clear();
          // Each encoded word is decoded by itself, as each one names its own charset.
          out += decodedIn(bytes, charset);
          lastWasEncoded = true;
          i = end + 2;
          continue;
        }
      }
    }
    const char c = raw[i];
    if (isBlank(c)) {
      pendingBlanks += c;
    } else {
      // Plain text: unfolded and read as UTF-8 where it is (some senders write it raw).
      out += QString::fromLatin1(pendingBlanks);
      pendingBlanks.clear();
      qsizetype j = i;
      while (j < raw.size() && !isBlank(raw[j]) && !raw.mid(j).startsWith("=?")) ++j;
      out += decodePreviewText(raw.mid(i, j - i)).text;
      lastWasEncoded = false;
      i = j;
      continue;
    }
    ++i;
  }
  if (!lastWasEncoded) out += QString::fromLatin1(pendingBlanks);
  return out.trimmed();
}

EmailMessage parseEmailMessage(QByteArrayView bytesView, const PreviewParseCancel* cancel) {
  // No copy is made, so the view's bytes must stay in place until the message is returned.
  const QByteArray bytes = QByteArray::fromRawData(bytesView.data(), bytesView.size());
  const auto [headersEnd, bodyStart] = headerEnd(bytes);
  const QList<Header> headers = parseHeaders(bytes.first(headersEnd));
  // One of these four with a value is enough. Without the check any text file would pass for a
  // message with a plain body.
  const bool looksLikeMail = !headerOf(headers, "from").isEmpty() || !headerOf(headers, "subject").isEmpty() ||
                             !headerOf(headers, "to").isEmpty() || !headerOf(headers, "date").isEmpty();
  if (!looksLikeMail) return EmailMessage::failure(QStringLiteral("This file holds no e-mail message."));
  Walk walk;
  walk.cancel = cancel;
  // Shown in this order whatever the order in the message, and left out when empty. The first
  // letter is raised, so "from" gets the label "From".
  for (const char* name : {"from", "to", "cc", "date", "subject"}) {
    const QByteArray value = headerOf(headers, name);
    if (value.isEmpty()) continue;
    QString label = QString::fromLatin1(name);
    label[0] = label[0].toUpper();
    walk.message.headers.append({label, decodedHeaderValue(value)});
  }
  // The message goes in whole, headers included, so a simple mail and a multipart one take the
  // same path.
  walk.part(bytes, 0, false);
  // A plain text of nothing but white space gives way to the HTML version.
  const bool fromHtml = !walk.plainBody || walk.plainBody->trimmed().isEmpty();
  QString body = fromHtml ? walk.htmlBody.value_or(QString()) : *walk.plainBody;
  body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  body = body.trimmed();
  // Measured after trimming, in UTF-16 units, so white space at the ends does not use up the
  // limit.
  if (body.size() > kMaxBodyCharacters) {
    qsizetype keep = kMaxBodyCharacters;
    // Steps back by one when the cut would leave the first half of a surrogate pair at the end.
    if (body.at(keep - 1).isHighSurrogate()) --keep;
    body.truncate(keep);
    walk.message.bodyIsCut = true;
  }
  walk.message.body = std::move(body);
  // False when there was no HTML text either, so an empty body is not labelled as coming from
  // HTML.
  walk.message.bodyFromHtml = fromHtml && walk.htmlBody;
  return walk.message;
}

EmailMessage loadEmailMessage(const QString& path, const PreviewParseCancel* cancel) {
  if (!QFileInfo::exists(path)) return EmailMessage::failure(QStringLiteral("File not found."));
  try {
    const QByteArray bytes = readPreviewFileBytes(path);
    // Checked here so that an empty file gets its own message; the parser would report it as
    // holding no e-mail.
    if (bytes.isEmpty()) return EmailMessage::failure(QStringLiteral("File is empty."));
    return parseEmailMessage(bytes, cancel);
  } catch (const std::exception& error) {
    return EmailMessage::failure(QStringLiteral("Failed to read message: ") + QString::fromUtf8(error.what()));
  }
}

}  // namespace korvel::email_preview

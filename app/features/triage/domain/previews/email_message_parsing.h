#pragma once

// What the e-mail preview tells of a saved message (.eml, RFC 5322 with
// MIME): its main headers (encoded words decoded), its text (the first plain
// text part, else the words of the first HTML part, in the character set
// each part names) and every attachment with its name, type and size, inline
// pictures and forwarded messages among them. Parts are walked without
// recursion past a fixed depth; an attachment is never decoded, only
// measured. Blocking: call from a worker thread.

#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace korvel {

class PreviewParseCancel;

namespace email_preview {

// Characters of the message's text that are kept.
inline constexpr qsizetype kMaxBodyCharacters = 20000;
// Attachments listed at most; the rest are counted.
inline constexpr int kMaxListedAttachments = 200;

struct EmailAttachment {
  QString name;      // as the sender named it; "Forwarded message: <subject>" for a message
  QString mimeType;  // lower-cased, "application/octet-stream" when none is given
  qint64 size = 0;   // decoded bytes (a base64 part's size is counted from its text)
  bool isInline = false;  // shown in the text by the sender's mail program (a picture)
  bool operator==(const EmailAttachment&) const = default;
};

struct EmailMessage {
  // "From", "To", "Cc", "Date", "Subject", in this order, those present.
  QList<QPair<QString, QString>> headers;
  QString body;
  bool bodyIsCut = false;
  bool bodyFromHtml = false;
  QList<EmailAttachment> attachments;  // the first kMaxListedAttachments
  qsizetype attachmentCount = 0;       // all of them
  std::optional<QString> error;

  QString header(const QString& name) const;
  static EmailMessage failure(QString message);
};

// A header's value with its RFC 2047 encoded words ("=?UTF-8?B?...?=") read.
QString decodedHeaderValue(QByteArrayView raw);

EmailMessage parseEmailMessage(QByteArrayView bytes, const PreviewParseCancel* cancel = nullptr);

// The whole load for a local path: "File not found.", "File is empty.", "This
// file holds no e-mail message." and "Failed to read message: " for a read that fails.
EmailMessage loadEmailMessage(const QString& path, const PreviewParseCancel* cancel = nullptr);

}  // namespace email_preview
}  // namespace korvel

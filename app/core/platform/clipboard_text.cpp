/*
 * Reads the clipboard's plain text, testing for the password manager's hint before asking for the
 * text, so marked content gives none, just as a missing clipboard does.
 */
#include "core/platform/clipboard_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace korvel {

// White space around the value is ignored, but case is not.
bool isSecretHint(const QByteArray& value) { return value.trimmed() == kPasswordManagerSecret; }

bool isMarkedSecret(const QMimeData* data) {
  const QString format = QString::fromLatin1(kPasswordManagerHintFormat);
  return data && data->hasFormat(format) && isSecretHint(data->data(format));
}

std::optional<QString> clipboardPlainText() {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return std::nullopt;
  const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
  if (!data || isMarkedSecret(data) || !data->hasText()) return std::nullopt;
  return data->text();
}

}  // namespace korvel

#pragma once

// The system clipboard's plain text as the application may read it on the
// user's request (a paste into the library, the preview of what a paste would
// bring): never content that a password manager marked secret.

#include <QByteArray>
#include <QString>

#include <optional>

class QMimeData;

namespace korvel {

// The format by which password managers mark what they copy, and its value.
inline constexpr const char* kPasswordManagerHintFormat = "x-kde-passwordManagerHint";
inline constexpr const char* kPasswordManagerSecret = "secret";

// True when `data` carries the password manager's "secret" hint.
bool isMarkedSecret(const QMimeData* data);
// The same test on the hint's raw value.
bool isSecretHint(const QByteArray& value);

// The clipboard's plain text; none when it holds no text or a secret. UI thread.
std::optional<QString> clipboardPlainText();

}  // namespace korvel

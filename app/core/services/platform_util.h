#pragma once

// Opening a link, a file or a bare host name with the user's default
// application. The text is never handed to a shell: it becomes a URL that
// the desktop's URL handler opens.

#include <QFuture>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;

namespace korvel::PlatformUtil {

// The URL `openNative` would open for `text`, or none. Texts without a scheme
// are an existing file's path or else a host name ("https://" + text).
std::optional<QUrl> resolveNativeTarget(const QString& text);

// Hands `text` to the system's default handler. Completes when the hand-over
// is done; never fails (an unusable text or a URL nobody opens is ignored).
QFuture<void> openNative(const QString& text);

// Hands `url` to the system's default handler; false when nothing opened it.
bool openUrl(const QUrl& url);

// Replaces what opens URLs (tests). Returns the previous opener; an empty
// opener restores the desktop's.
using UrlOpener = std::function<bool(const QUrl&)>;
UrlOpener setUrlOpener(UrlOpener opener);

// The share sheet on this system: `text` goes to the clipboard, and a short
// message in `context`'s window says so.
QFuture<void> shareText(const QString& text, QWidget* context);

inline constexpr const char* kSharedMessage = "Copied to clipboard";

}  // namespace korvel::PlatformUtil

/*
 * Turns a text into a URL and passes it to a replaceable opener or, without one, to the desktop.
 * Sharing takes a separate path through the clipboard.
 */
#include "core/services/platform_util.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QFileInfo>

#include <stdexcept>

#include "core/platform/clip_copy_back.h"
#include "core/theme/korvel_snack_bar.h"

namespace korvel::PlatformUtil {
namespace {

// One opener for the whole process, created empty on first use; empty means the desktop's handler.
UrlOpener& opener() {
  static UrlOpener current;
  return current;
}

}  // namespace

std::optional<QUrl> resolveNativeTarget(const QString& text) {
  const QUrl url(text, QUrl::StrictMode);
  // "C:" style one-letter schemes do not occur here; a scheme of two or more
  // letters is taken as given.
  if (url.isValid() && !url.scheme().isEmpty()) return url;
  const QFileInfo file(text);
  if (!text.isEmpty() && file.exists()) return QUrl::fromLocalFile(file.absoluteFilePath());
  const QUrl web(QStringLiteral("https://") + text, QUrl::StrictMode);
  if (text.trimmed().isEmpty() || !web.isValid() || web.host().isEmpty()) return std::nullopt;
  return web;
}

bool openUrl(const QUrl& url) {
  if (const UrlOpener& open = opener()) return open(url);
  return QDesktopServices::openUrl(url);
}

QFuture<void> openNative(const QString& text) {
  if (const std::optional<QUrl> url = resolveNativeTarget(text)) openUrl(*url);
  return QtFuture::makeReadyFuture();
}

UrlOpener setUrlOpener(UrlOpener next) {
  UrlOpener previous = std::move(opener());
  opener() = std::move(next);
  return previous;
}

QFuture<void> shareText(const QString& text, QWidget* context) {
  // Checked first, so the message never claims a copy that had no clipboard to go to.
  if (!QGuiApplication::clipboard())
    return QtFuture::makeExceptionalFuture(std::make_exception_ptr(std::runtime_error("There is no clipboard to share to")));
  copyTextToClipboard(text);
  if (context) showJoyfulSnackBar(context, QString::fromLatin1(kSharedMessage));
  return QtFuture::makeReadyFuture();
}

}  // namespace korvel::PlatformUtil

/*
 * Decides whether a path could start a program, then opens either the file or its folder through
 * the same URL call. The checks run from name to content: preview kind, extension, file type,
 * permission bits and last the first four bytes, so the file is read only when nothing earlier has
 * settled the answer.
 */
#include "features/triage/presentation/widgets/previews/shared/open_without_launching.h"

#include <QFileInfo>
#include <QUrl>

#include "core/services/platform_util.h"
#include "core/utils/file_type_utils.h"
#include "core/utils/preview_registry.h"
#include "features/triage/domain/previews/preview_file_reading.h"
#include "features/triage/presentation/widgets/previews/shared/accessible_path.h"

namespace korvel {

bool previewFileMayLaunch(const QString& path) {
  if (const FilePreviewSpec* spec = previewSpecForPath(path)) {
    if (spec->securitySensitive || spec->kind == PreviewKind::executable || spec->kind == PreviewKind::package)
      return true;
  }
  static const QStringList kLaunching = {
      QStringLiteral("desktop"), QStringLiteral("sh"),       QStringLiteral("bash"), QStringLiteral("zsh"),
      QStringLiteral("fish"),    QStringLiteral("csh"),      QStringLiteral("ksh"),  QStringLiteral("command"),
      QStringLiteral("run"),     QStringLiteral("appimage"), QStringLiteral("bat"),  QStringLiteral("cmd"),
      QStringLiteral("ps1"),     QStringLiteral("vbs"),      QStringLiteral("jar"),  QStringLiteral("exe"),
      QStringLiteral("msi"),     QStringLiteral("com"),      QStringLiteral("scr"),  QStringLiteral("x86_64")};
  if (kLaunching.contains(fileExtensionFromPath(path))) return true;
  const QFileInfo info(path);
  // A missing path gives false only after passing the kind and extension checks: a lost `a.sh` has
  // already returned true.
  if (!info.exists()) return false;
  if (info.isDir()) return false;
  if (info.permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther)) return true;
  try {
    PreviewFile file(path);
    const QByteArray head = file.read(4);
    // The literal is split after 7F because E is also a hex digit and would otherwise join the
    // escape.
    return head.startsWith("#!") || head == QByteArrayLiteral("\x7F" "ELF");
  } catch (const PreviewFileError&) {
    // Not a regular file (a FIFO, a device): nothing to hand to an application.
    return true;
  }
}

bool openPreviewFile(const QString& path) {
  if (previewFileMayLaunch(path)) {
    // A file that may launch is never opened as a fallback: without a folder the result is false.
    const std::optional<QString> folder = previewFolderOf(path);
    return folder && openPreviewFolder(*folder);
  }
  return PlatformUtil::openUrl(QUrl::fromLocalFile(path));
}

bool openPreviewFolder(const QString& folder) {
  if (folder.isEmpty()) return false;
  return PlatformUtil::openUrl(QUrl::fromLocalFile(folder));
}

}  // namespace korvel

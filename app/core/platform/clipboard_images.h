#pragma once

// Where the host keeps the pictures it reads off the clipboard, and how the
// application tells such a picture from any other image file.

#include <QString>

namespace korvel {

// `korvel-clipboard` in the private app data folder.
QString clipboardImageFolder();

// True for a "clipboard-image-*.png" (or ".gif") file directly inside that folder.
bool isClipboardImagePath(const QString& path);

}  // namespace korvel

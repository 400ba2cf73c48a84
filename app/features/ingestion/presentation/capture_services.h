#pragma once

// Puts clipboard capture, folder permissions and imports into the shell's
// slots: the host calls this once before the application starts.

namespace korvel {

void registerCaptureServices();

}  // namespace korvel

#include "core/utils/engine_display_words.h"

#include <array>
#include <utility>

namespace korvel {

QString engineTextForDisplay(const QString& text) {
  // Sentences about the user's own system; "macOS installer" or "executable
  // macOS software" describe the file and stay.
  static const std::array<std::pair<QLatin1String, QLatin1String>, 3> kRewords{{
      {QLatin1String("on your current macOS environment"), QLatin1String("on your current Linux environment")},
      {QLatin1String("not directly usable on macOS"), QLatin1String("not directly usable on Linux")},
      {QLatin1String("convert to macOS format"), QLatin1String("convert to Linux format")},
  }};
  QString shown = text;
  for (const auto& [from, to] : kRewords) shown.replace(from, to);
  return shown;
}

}  // namespace korvel

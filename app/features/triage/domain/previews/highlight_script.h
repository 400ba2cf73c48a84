#pragma once

// The JavaScript engine that runs the highlighter's tokeniser. It lives in the
// companion library KorvelCodeScript (Qt's QML engine), which registers its
// maker when it loads, so the window starts without the engine;
// `makeHighlightScript` loads it on first use.

#include <QString>

#include <memory>

namespace korvel {

class HighlightScript {
 public:
  virtual ~HighlightScript() = default;

  // Runs the tokeniser's `source` (read from `fileName`) and prepares the call
  // that highlights; false, with `error` set, when either fails.
  virtual bool load(const QString& source, const QString& fileName, QString* error) = 0;

  struct Run {
    enum class Outcome { html, unknownLanguage, failed, interrupted };
    Outcome outcome = Outcome::failed;
    QString text;  // the tokeniser's HTML, or the failure's text
  };
  // The tokeniser's output for `code` as `language` (lower case). An
  // interrupted call comes back as such, and the next call runs as usual.
  virtual Run highlight(const QString& language, const QString& code) = 0;
  virtual bool knows(const QString& language) = 0;

  // Stops the call that is running. Any thread.
  virtual void interrupt() = 0;
  virtual bool isInterrupted() const = 0;
  // Frees what earlier calls left to the engine's collector.
  virtual void collectGarbage() = 0;
};

using HighlightScriptMaker = std::unique_ptr<HighlightScript> (*)();
// The slot the companion fills when it loads.
void registerHighlightScriptMaker(HighlightScriptMaker maker);
// A new engine owned by the calling thread; none when the companion cannot be loaded.
std::unique_ptr<HighlightScript> makeHighlightScript();

}  // namespace korvel

#pragma once

// Syntax highlighting of code for the previews. The tokeniser (highlight.js,
// shipped with the application) runs in a JavaScript engine on one thread of
// its own that owns the engine (the companion library KorvelCodeScript,
// loaded by the first request: highlight_script.h); requests queue there in
// order and each future finishes on the caller's thread. The result is the code's token
// ranges with their styles from a theme; a language the tokeniser lacks, a
// tokeniser that is not installed or a failed run give no ranges, so the
// code stays plain.
//
// The engine with the tokeniser loaded is ended at the application's idle
// memory release (core/services/memory_release.h) while no request waits, and
// loaded again by the next request.
//
// A cancelled request that has not started yet is skipped, and one that is
// running is stopped within a check of the watchdog (a closed pane's code is
// not tokenised on). The watchdog ticks only while requests wait or run. A run that goes on past its time limit (a grammar caught
// in a pathological input) is interrupted and leaves that code plain; the
// next request runs as usual.

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>

#include "core/providers/provider_container.h"
#include "features/triage/domain/previews/highlight_theme.h"

class QThread;
class QTimer;

namespace korvel {

struct CodeTokenSpan {
  qsizetype start = 0;   // in UTF-16 units of the code
  qsizetype length = 0;
  HighlightStyle style;  // merged over the token's enclosing tokens
  bool operator==(const CodeTokenSpan&) const = default;
};

struct HighlightedCode {
  bool highlighted = false;  // false: the code stays plain
  QList<CodeTokenSpan> spans;  // in order, not overlapping
};

class CodeHighlighter : public QObject {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kDefaultRunLimit{10000};

  // `scriptPath` empty: the bundled tokeniser (`bundledHighlightScript`).
  explicit CodeHighlighter(QString scriptPath = {}, std::chrono::milliseconds runLimit = kDefaultRunLimit,
                           QObject* parent = nullptr);
  ~CodeHighlighter() override;

  // Tokenises `code` as `language` (a tokeniser name or alias, any case) and
  // styles it with `theme`.
  QFuture<HighlightedCode> highlight(const QString& code, const QString& language, const HighlightTheme& theme);

  // Whether the tokeniser knows `language` (blocks until the engine answers; tests).
  bool knowsLanguage(const QString& language);

  // Requests made so far, runs of the tokeniser, runs interrupted past their
  // time and runs stopped because their request was cancelled (tests).
  int requestCount() const { return requests_.load(); }
  int runCount() const { return runs_.load(); }
  int interruptedCount() const { return interrupted_.load(); }
  int cancelledRunCount() const { return cancelledRuns_.load(); }

  // Ends the engine once the requests queued before are answered, unless
  // another is waiting then; what the idle memory release does.
  void releaseEngineWhenIdle();
  // Engines loaded so far, and whether one is loaded now (tests).
  int engineLoadCount() const;
  bool engineLoaded() const;
  // Whether the run-time watchdog is ticking: only while requests wait or run (tests).
  bool watchdogActive() const;

 private:
  class Worker;
  struct ReleaseHook;
  void ensureThread();
  void checkRunTime();

  QString scriptPath_;
  QThread* thread_ = nullptr;
  Worker* worker_ = nullptr;
  std::chrono::milliseconds runLimit_;
  QTimer* watchdog_ = nullptr;
  std::atomic<int> requests_{0};
  std::atomic<int> runs_{0};
  std::atomic<int> interrupted_{0};
  std::atomic<int> cancelledRuns_{0};
  std::shared_ptr<ReleaseHook> releaseHook_;
};

// Where the tokeniser script is: beside the App library (bin/highlight/),
// else the system's copy.
QString bundledHighlightScript();

// The spans of a tokeniser's HTML output (<span class="hljs-…"> around
// escaped text) styled by `theme`; none when the text it carries is not
// `codeLength` long.
QList<CodeTokenSpan> codeTokenSpansFromHtml(QStringView html, const HighlightTheme& theme, qsizetype codeLength,
                                            bool* ok = nullptr);

// The application's one highlighter.
extern const Provider<CodeHighlighter> codeHighlighterProvider;

}  // namespace korvel

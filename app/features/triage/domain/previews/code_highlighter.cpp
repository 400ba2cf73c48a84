#include "features/triage/domain/previews/code_highlighter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QThread>
#include <QTimer>

#include <dlfcn.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/services/memory_release.h"
#include "core/utils/logger.h"
#include "features/triage/domain/previews/highlight_script.h"

namespace korvel {
namespace {

const QString kSystemScript = QStringLiteral("/usr/share/javascript/highlight.js/highlight.min.js");

HighlightStyle merged(const HighlightStyle& outer, const HighlightStyle* inner) {
  if (!inner) return outer;
  HighlightStyle style = outer;
  if (inner->color) style.color = inner->color;
  style.italic = style.italic || inner->italic;
  style.bold = style.bold || inner->bold;
  return style;
}

bool isPlain(const HighlightStyle& style) { return !style.color && !style.italic && !style.bold; }

}  // namespace

QList<CodeTokenSpan> codeTokenSpansFromHtml(QStringView html, const HighlightTheme& theme, qsizetype codeLength,
                                            bool* ok) {
  static const QLatin1String kOpen("<span class=\"");
  static const QLatin1String kClose("</span>");
  static const QLatin1String kPrefix("hljs-");
  QList<CodeTokenSpan> spans;
  std::vector<HighlightStyle> stack{HighlightStyle{}};
  qsizetype position = 0;
  qsizetype runStart = 0;
  const auto endRun = [&] {
    if (position > runStart && !isPlain(stack.back())) {
      if (!spans.isEmpty() && spans.last().start + spans.last().length == runStart &&
          spans.last().style == stack.back())
        spans.last().length += position - runStart;
      else
        spans.append(CodeTokenSpan{runStart, position - runStart, stack.back()});
    }
    runStart = position;
  };
  bool good = true;
  qsizetype i = 0;
  const qsizetype n = html.size();
  while (i < n && good) {
    const QChar c = html[i];
    if (c == QLatin1Char('<')) {
      if (html.mid(i).startsWith(kOpen)) {
        const qsizetype nameStart = i + kOpen.size();
        const qsizetype quote = html.indexOf(QLatin1Char('"'), nameStart);
        if (quote < 0 || quote + 1 >= n || html[quote + 1] != QLatin1Char('>')) {
          good = false;
          break;
        }
        QStringView name = html.mid(nameStart, quote - nameStart);
        endRun();
        // Sub-language blocks carry the language's name, without the prefix.
        const HighlightStyle* style =
            name.startsWith(kPrefix) ? theme.styleOf(name.mid(kPrefix.size()).toString()) : nullptr;
        stack.push_back(merged(stack.back(), style));
        i = quote + 2;
        continue;
      }
      if (html.mid(i).startsWith(kClose)) {
        if (stack.size() < 2) {
          good = false;
          break;
        }
        endRun();
        stack.pop_back();
        i += kClose.size();
        continue;
      }
      good = false;  // the tokeniser escapes every other "<"
      break;
    }
    if (c == QLatin1Char('&')) {
      const qsizetype semicolon = html.indexOf(QLatin1Char(';'), i);
      if (semicolon < 0 || semicolon - i > 10) {
        good = false;
        break;
      }
      i = semicolon + 1;
      ++position;
      continue;
    }
    ++position;
    ++i;
  }
  if (good) endRun();
  good = good && stack.size() == 1 && position == codeLength;
  if (ok) *ok = good;
  if (!good) spans.clear();
  return spans;
}

static qint64 steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Lives on the highlighter's thread and owns the engine there.
class CodeHighlighter::Worker : public QObject {
 public:
  Worker(QString scriptPath, std::atomic<int>* runs) : scriptPath_(std::move(scriptPath)), runs_(runs) {}

  // When the running call started (steady milliseconds), or -1 while idle.
  std::atomic<qint64> runStarted{-1};
  // Requests queued and not yet answered.
  std::atomic<int> pending{0};

  // The request that is running: the watchdog stops its run once its asker
  // has cancelled it (a pane closed while its code was being tokenised).
  void setRunning(std::optional<QFuture<HighlightedCode>> future) {
    std::lock_guard lock(runningMutex_);
    running_ = std::move(future);
  }
  bool runningIsCancelled() {
    std::lock_guard lock(runningMutex_);
    return running_ && running_->isCanceled();
  }

  // Once the queue is empty, the garbage of the runs (the marked-up copies of
  // the code, token lists) is collected rather than kept until the next runs.
  void collectWhenIdle() {
    if (pending.load() == 0 && script_) script_->collectGarbage();
  }

  // Stops the call that is running, if any; false when there is none to stop.
  // Any thread.
  bool interrupt() {
    std::lock_guard lock(engineMutex_);
    if (!script_ || script_->isInterrupted()) return false;
    script_->interrupt();
    return true;
  }

  // Ends the engine and the tokeniser loaded in it while no request waits;
  // the next request loads them again.
  void dropEngineWhenIdle() {
    if (pending.load() != 0 || !loaded_) return;
    {
      std::lock_guard lock(engineMutex_);
      script_.reset();
    }
    tried_ = false;
    loaded_ = false;
    engineLoaded.store(false);
    trimAllocator();
  }

  // Engines loaded so far (tests).
  std::atomic<int> loads{0};
  std::atomic<bool> engineLoaded{false};

  bool ready() {
    if (tried_) return loaded_;
    tried_ = true;
    QFile file(scriptPath_);
    if (!file.open(QIODevice::ReadOnly)) {
      logger().warning(QStringLiteral("Code highlighting is off: %1 cannot be read").arg(scriptPath_));
      return false;
    }
    // The engine is a companion library, loaded with the first code to highlight.
    std::unique_ptr<HighlightScript> script = makeHighlightScript();
    if (!script) {
      logger().warning(QStringLiteral("Code highlighting is off: its script engine could not be loaded"));
      return false;
    }
    {
      std::lock_guard lock(engineMutex_);
      script_ = std::move(script);
    }
    loads.fetch_add(1);
    QString error;
    loaded_ = script_->load(QString::fromUtf8(file.readAll()), scriptPath_, &error);
    engineLoaded.store(loaded_);
    if (!loaded_) logger().warning(QStringLiteral("Code highlighting is off: %1").arg(error));
    return loaded_;
  }

  bool knows(const QString& language) {
    if (!ready()) return false;
    return script_->knows(language.toLower());
  }

  HighlightedCode run(const QString& code, const QString& language, const HighlightTheme& theme) {
    HighlightedCode out;
    if (code.isEmpty() || !ready()) return out;
    runs_->fetch_add(1);
    runStarted.store(steadyMs());
    const HighlightScript::Run html = script_->highlight(language.toLower(), code);
    runStarted.store(-1);
    switch (html.outcome) {
      case HighlightScript::Run::Outcome::interrupted:
        if (!runningIsCancelled())
          logger().warning(QStringLiteral("Highlighting %1 took too long and was stopped").arg(language));
        return out;
      case HighlightScript::Run::Outcome::failed:
        logger().warning(QStringLiteral("Highlighting %1 failed: %2").arg(language, html.text));
        return out;
      case HighlightScript::Run::Outcome::unknownLanguage:
        return out;
      case HighlightScript::Run::Outcome::html:
        break;
    }
    bool ok = false;
    out.spans = codeTokenSpansFromHtml(html.text, theme, code.size(), &ok);
    out.highlighted = ok;
    return out;
  }

 private:
  QString scriptPath_;
  std::atomic<int>* runs_;
  bool tried_ = false;
  bool loaded_ = false;
  std::unique_ptr<HighlightScript> script_;  // replaced on this thread only, under the mutex
  std::mutex engineMutex_;
  std::mutex runningMutex_;
  std::optional<QFuture<HighlightedCode>> running_;  // a default QFuture counts as cancelled
};

QString bundledHighlightScript() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&bundledHighlightScript), &info) && info.dli_fname) {
    const QString beside =
        QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteDir().filePath(QStringLiteral("highlight/highlight.min.js"));
    if (QFileInfo::exists(beside)) return beside;
  }
  return kSystemScript;
}

CodeHighlighter::CodeHighlighter(QString scriptPath, std::chrono::milliseconds runLimit, QObject* parent)
    : QObject(parent),
      scriptPath_(scriptPath.isEmpty() ? bundledHighlightScript() : std::move(scriptPath)),
      runLimit_(runLimit) {}

// The idle memory release's way to the worker: it may run on another thread
// after the highlighter is gone.
struct CodeHighlighter::ReleaseHook {
  std::mutex mutex;
  Worker* worker = nullptr;  // none once the highlighter is gone
};

CodeHighlighter::~CodeHighlighter() {
  if (!thread_) return;
  {
    std::lock_guard lock(releaseHook_->mutex);
    releaseHook_->worker = nullptr;
  }
  // A run still going is stopped so the thread can end.
  worker_->interrupt();
  thread_->quit();
  thread_->wait();
}

void CodeHighlighter::ensureThread() {
  if (thread_) return;
  thread_ = new QThread(this);
  thread_->setObjectName(QStringLiteral("code-highlighter"));
  worker_ = new Worker(scriptPath_, &runs_);
  worker_->moveToThread(thread_);
  // The engine goes with its worker, on the worker's thread.
  connect(thread_, &QThread::finished, worker_, &QObject::deleteLater);
  thread_->start(QThread::LowPriority);
  // The engine with the tokeniser loaded holds megabytes that the next code
  // to highlight can load again: the application's idle memory release ends it.
  releaseHook_ = std::make_shared<ReleaseHook>();
  releaseHook_->worker = worker_;
  addIdleMemoryRelease([hook = std::weak_ptr<ReleaseHook>(releaseHook_)] {
    if (const std::shared_ptr<ReleaseHook> shared = hook.lock()) {
      std::lock_guard lock(shared->mutex);
      if (Worker* worker = shared->worker)
        QMetaObject::invokeMethod(worker, [worker] { worker->dropEngineWhenIdle(); }, Qt::QueuedConnection);
    }
  });
  // The watchdog ticks only while requests wait or run, so an idle
  // application is not woken by it.
  watchdog_ = new QTimer(this);
  watchdog_->setInterval(int(std::clamp<qint64>(runLimit_.count() / 4, 20, 1000)));
  connect(watchdog_, &QTimer::timeout, this, &CodeHighlighter::checkRunTime);
}

void CodeHighlighter::checkRunTime() {
  const qint64 started = worker_->runStarted.load();
  if (started < 0) {
    // Requests are counted before they are queued, on this thread: none
    // waiting means none can start before the next request starts the watchdog.
    if (worker_->pending.load() == 0) watchdog_->stop();
    return;
  }
  const bool cancelled = worker_->runningIsCancelled();
  if (!cancelled && steadyMs() - started < runLimit_.count()) return;
  if (worker_->interrupt()) (cancelled ? cancelledRuns_ : interrupted_).fetch_add(1);
}

void CodeHighlighter::releaseEngineWhenIdle() {
  if (!thread_) return;
  Worker* worker = worker_;
  QMetaObject::invokeMethod(worker_, [worker] { worker->dropEngineWhenIdle(); }, Qt::QueuedConnection);
}

int CodeHighlighter::engineLoadCount() const { return worker_ ? worker_->loads.load() : 0; }

bool CodeHighlighter::engineLoaded() const { return worker_ && worker_->engineLoaded.load(); }

bool CodeHighlighter::watchdogActive() const { return watchdog_ && watchdog_->isActive(); }

QFuture<HighlightedCode> CodeHighlighter::highlight(const QString& code, const QString& language,
                                                    const HighlightTheme& theme) {
  requests_.fetch_add(1);
  ensureThread();
  auto promise = std::make_shared<QPromise<HighlightedCode>>();
  QFuture<HighlightedCode> future = promise->future();
  promise->start();
  Worker* worker = worker_;
  worker->pending.fetch_add(1);
  if (!watchdog_->isActive()) watchdog_->start();
  QMetaObject::invokeMethod(
      worker_,
      [worker, promise, code, language, theme] {
        const bool ran = !promise->isCanceled();
        if (ran) {
          worker->setRunning(promise->future());
          promise->addResult(worker->run(code, language, theme));
          worker->setRunning(std::nullopt);
        }
        promise->finish();
        worker->pending.fetch_sub(1);
        if (ran) worker->collectWhenIdle();
      },
      Qt::QueuedConnection);
  return future;
}

bool CodeHighlighter::knowsLanguage(const QString& language) {
  ensureThread();
  bool known = false;
  Worker* worker = worker_;
  QMetaObject::invokeMethod(worker_, [worker, language, &known] { known = worker->knows(language); },
                            Qt::BlockingQueuedConnection);
  return known;
}

const Provider<CodeHighlighter> codeHighlighterProvider{
    "codeHighlighterProvider", [](ProviderContainer&) { return std::make_unique<CodeHighlighter>(); }};

}  // namespace korvel

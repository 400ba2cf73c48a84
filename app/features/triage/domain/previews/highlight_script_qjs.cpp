// The highlighter's tokeniser in Qt's JavaScript engine. Built into the
// companion library KorvelCodeScript, which registers this engine when it loads.

#include <QJSEngine>
#include <QJSValue>
#include <QLoggingCategory>

#include "features/triage/domain/previews/highlight_script.h"

namespace korvel {
namespace {

// The tokeniser is plain browser-era JavaScript: it looks for `exports`, may
// warn on `console`, and the engine's compiler notes its late declarations.
const QString kPrelude = QStringLiteral(
    "var exports = {};\n"
    "var console = { log: function() {}, warn: function() {}, error: function() {}, info: function() {} };\n");
// Evaluates to a function, not to a result, so `load` can keep it and `highlight` can call it
// again for each piece of code. Null stands for a language the tokeniser does not have.
const QString kRunner = QStringLiteral(
    "(function(language, code) {\n"
    "  if (!exports.getLanguage(language)) return null;\n"
    "  return exports.highlight(language, code, true).value;\n"
    "})");

QLoggingCategory::CategoryFilter previousFilter = nullptr;

// The compiler's notes about the tokeniser's style are not ours to act on.
void quietScriptCompiler(QLoggingCategory* category) {
  if (qstrcmp(category->categoryName(), "qt.qml.compiler") == 0) {
    // Critical messages stay on. Returning early keeps the earlier filter from switching these
    // three back on.
    category->setEnabled(QtWarningMsg, false);
    category->setEnabled(QtInfoMsg, false);
    category->setEnabled(QtDebugMsg, false);
    return;
  }
  // Qt passes the existing categories through a new filter while installing it, before
  // `previousFilter` is assigned. Those calls find null here and leave the category as it is.
  if (previousFilter) previousFilter(category);
}

void installQuietCompiler() {
  // The static's initialiser runs once, even when several threads load scripts together. A second
  // install would return this very filter as the previous one, and it would then call itself
  // without end.
  static const bool installed = [] {
    previousFilter = QLoggingCategory::installFilter(quietScriptCompiler);
    return true;
  }();
  Q_UNUSED(installed);
}

class JsHighlightScript : public HighlightScript {
 public:
  bool load(const QString& source, const QString& fileName, QString* error) override {
    installQuietCompiler();
    // Must come before the source, which looks for `exports` as it is evaluated; the runner then
    // reads the same global.
    engine_.evaluate(kPrelude);
    const QJSValue loaded = engine_.evaluate(source, fileName);
    if (loaded.isError()) {
      if (error) *error = loaded.toString();
      return false;
    }
    runner_ = engine_.evaluate(kRunner);
    if (runner_.isCallable()) return true;
    if (error) *error = runner_.isError() ? runner_.toString() : QStringLiteral("the tokeniser has no entry point");
    return false;
  }

  Run highlight(const QString& language, const QString& code) override {
    const QJSValue html = runner_.call({language, code});
    // Asked before the result is looked at, since an interrupted call also comes back as an error
    // and would pass for a failure. The flag stays set until cleared and would stop the next call
    // too.
    if (engine_.isInterrupted()) {
      engine_.setInterrupted(false);
      return {Run::Outcome::interrupted, {}};
    }
    if (html.isError()) return {Run::Outcome::failed, html.toString()};
    if (!html.isString()) return {Run::Outcome::unknownLanguage, {}};
    return {Run::Outcome::html, html.toString()};
  }

  bool knows(const QString& language) override {
    return !engine_.globalObject()
                .property(QStringLiteral("exports"))
                .property(QStringLiteral("getLanguage"))
                .call({language})
                .isUndefined();
  }

  void interrupt() override { engine_.setInterrupted(true); }
  bool isInterrupted() const override { return engine_.isInterrupted(); }
  void collectGarbage() override { engine_.collectGarbage(); }

 private:
  QJSEngine engine_;
  // A value of `engine_`, so it is declared after it and destroyed before it.
  QJSValue runner_;
};

std::unique_ptr<HighlightScript> makeJsHighlightScript() { return std::make_unique<JsHighlightScript>(); }

// Initialised as the library loads: the comma expression registers the maker, then yields true.
const bool kJsHighlightScriptRegistered = (registerHighlightScriptMaker(&makeJsHighlightScript), true);

}  // namespace
}  // namespace korvel

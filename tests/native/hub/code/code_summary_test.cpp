/*
 * Checks the one-line text that summarize_code builds from source code: the language, the counts
 * of classes and functions, and the names found by extract_imports. A table fixes the wording and
 * the counting per language; further cases press on import limits, deep nesting, a loaded machine
 * and small parse budgets. A refused source shows as an empty optional, which is not the same as a
 * summary with zero counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "code/code_summary.h"

namespace hub {
namespace {

// Each copy ends in a newline, so the result is count full lines; a count of zero or less gives an
// empty text.
std::string repeat_lines(const std::string& line, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line + "\n";
  return text;
}

TEST(CodeSummaryTest, SummarisesEachLanguageAsTheTemplateSays) {
  struct Case {
    std::string extension;
    std::string source;
    std::string summary;
  };
  // Imported names are cut to their first part, merged and sorted: os.path, sys and os come out as
  // "os, sys", and thirty equal use lines as one std. A relative path such as './app.css' yields
  // an empty name, which sorts first and leaves the leading comma in ", lodash, zed". In the Dart
  // row the class named in a comment counts too, hence 2 classes.
  const Case cases[] = {
      {"py",
       "import os.path\nimport sys\nfrom os import path\n\nclass A:\n    def one(self):\n        pass\n"
       "    def two(self):\n        def inner():\n            pass\n\ndef top():\n    pass\n",
       "Python source: Contains 1 Classes, 4 Functions. Imports: os, sys."},
      {"py", "class A:\n    def one(self): pass\n    def two(self): pass\n\ndef three(): pass\n",
       "Python source: Contains 1 Classes, 3 Functions. Imports: none."},
      {"rs",
       "use std::io::Read;\nstruct S { a: i32 }\nenum E { A, B }\ntrait T { fn t(&self); }\n"
       "impl S {\n    fn one(&self) {}\n    fn two(&self) {}\n}\nfn free() {}\n",
       "Rust source: Contains 2 Classes, 3 Functions. Imports: std."},
      {"rs", repeat_lines("use std::collections::HashMap;", 30), "Rust source: Contains 0 Classes, 0 Functions. Imports: std."},
      {"js", "import React from 'react';\nclass A { m() {} n() {} }\nfunction f() {}\nconst g = () => 1;\n",
       "JavaScript source: Contains 1 Classes, 3 Functions. Imports: none."},
      {"js", "const x = require('y');\n", "JavaScript source: Contains 0 Classes, 0 Functions. Imports: none."},
      {"js", "require('lodash/fp');\nimport './app.css';\nimport from 'zed';\n",
       "JavaScript source: Contains 0 Classes, 0 Functions. Imports: , lodash, zed."},
      {"ts", "import './x';\nfunction f(a: number): string { return ''; }\n",
       "TypeScript source: Contains 0 Classes, 1 Functions. Imports: ."},
      {"dart",
       "import 'package:foo/bar.dart';\nimport 'package:baz/qux.dart';\nimport \"package:x/y.dart\";\n"
       "import 'dart:async';\n// class Foo is only mentioned here\nclass Bar {}\nFuture<void> main() async {}\n"
       "int add(int a, int b) {\n  return a + b;\n}\n",
       "Dart source: Contains 2 Classes, 2 Functions. Imports: dart, package."},
      {"py", "", "Python source: Contains 0 Classes, 0 Functions. Imports: none."},
      {"dart", "", "Dart source: Contains 0 Classes, 0 Functions. Imports: none."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(summarize_code(c.extension, c.source), c.summary) << c.extension << ":\n" << c.source;
  }
}

TEST(CodeSummaryTest, ImportsStopAfterTwentyFourNamesAndCutAtTheFirstSeparator) {
  std::string text;
  // Starting at 100 keeps the names equally long. m123, made at i = 23, is the twenty-fourth name
  // and m124 the first one dropped.
  for (int i = 0; i < 30; ++i) text += "import m" + std::to_string(100 + i) + ".sub\n";
  const auto names = extract_imports("py", text);
  EXPECT_EQ(names.size(), 24u);
  EXPECT_TRUE(names.count("m123"));
  EXPECT_FALSE(names.count("m124"));

  EXPECT_EQ(extract_imports("py", "from os.path import join\nimport numpy as np\n"),
            (std::set<std::string>{"numpy", "os"}));
  EXPECT_EQ(extract_imports("rs", "use std::io::Read;\n  use crate::x;\n"), (std::set<std::string>{"crate", "std"}));
  EXPECT_EQ(extract_imports("dart", "import 'dart:io';\n"), (std::set<std::string>{"dart"}));
  EXPECT_EQ(extract_imports("py", "import \xC3\xA9t\xC3\xA9.x\n"), (std::set<std::string>{})) << "names start with ASCII";
  EXPECT_EQ(extract_imports("py", "import a\xC3\xA9\xE5\xAD\x97.x\n"), (std::set<std::string>{"a\xC3\xA9\xE5\xAD\x97"}))
      << "\\w is Unicode-aware";
}

// The brackets nest 20000 deep, so a walk that used one call per level would need as many stack
// frames. The def after them must still be counted, which shows that the walk got past the nest.
TEST(CodeSummaryTest, DeeplyNestedSourceIsWalkedWithoutExhaustingTheStack) {
  const std::string source = "x = " + std::string(20000, '[') + std::string(20000, ']') + "\ndef f(): pass\n";
  EXPECT_EQ(summarize_code("py", source), "Python source: Contains 0 Classes, 1 Functions. Imports: none.");
}

// The parse is bounded by the parser's own count of work: a busy machine
// gives the same answer as an idle one.
TEST(CodeSummaryTest, TheSameSourceGetsTheSameSummaryOnABusyMachine) {
  const std::string nested = "x = " + std::string(20000, '[') + std::string(20000, ']') + "\ndef f(): pass\n";
  std::string recovering;  // error recovery at every line
  for (int i = 0; i < 400; ++i) recovering += "def f" + std::to_string(i) + "(a, (b:\n    return [a, {b\n";
  const std::optional<std::string> idle_nested = summarize_code("py", nested);
  // Python text goes to the JavaScript parser on purpose, with brackets left open on every line.
  const std::optional<std::string> idle_recovering = summarize_code("js", recovering);
  // This may leave the test early, so it stands before the threads start: destroying a joinable
  // thread ends the process. idle_recovering has no such check, since two empty optionals also
  // compare equal below.
  ASSERT_TRUE(idle_nested);

  std::atomic<bool> stop{false};
  std::vector<std::thread> busy;
  // hardware_concurrency may return 0, so at least eight threads spin.
  for (unsigned i = 0; i < std::max(8u, std::thread::hardware_concurrency()); ++i) {
    busy.emplace_back([&stop] {
      volatile std::uint64_t spin = 0;
      while (!stop.load(std::memory_order_relaxed)) spin = spin + 1;
    });
  }
  const std::optional<std::string> loaded_nested = summarize_code("py", nested);
  const std::optional<std::string> loaded_recovering = summarize_code("js", recovering);
  // The flag must be set before the joins, or the spinning threads would never return.
  stop = true;
  for (auto& thread : busy) thread.join();
  EXPECT_EQ(loaded_nested, idle_nested);
  EXPECT_EQ(loaded_recovering, idle_recovering);
}

TEST(CodeSummaryTest, AParseThatOutlastsItsBudgetGivesNoSummary) {
  std::string source;
  for (int i = 0; i < 2000; ++i) source += "def f" + std::to_string(i) + "(a, b):\n    return [a, b, (a + b)]\n";
  const CodeParseBudget no_work{0, 0};  // no steps at all, whatever the size
  const CodeParseBudget too_little{100, 0};  // this file needs several hundred
  EXPECT_FALSE(summarize_code("py", source, no_work));
  EXPECT_FALSE(summarize_code("js", source, no_work));
  EXPECT_FALSE(summarize_code("py", source, too_little));
  CodeParseBudget past_guard;
  // A negative limit has already passed when the parse begins, while the step budget keeps its
  // default.
  past_guard.wall_clock_guard = std::chrono::milliseconds(-1);
  EXPECT_FALSE(summarize_code("py", source, past_guard)) << "the clock still guards a parse that never ends";
  // The default budget is enough for the same text, so the refusals above come from the budgets
  // and not from the source.
  EXPECT_EQ(summarize_code("py", source), "Python source: Contains 0 Classes, 2000 Functions. Imports: none.");
  // Dart is counted by patterns, without a tree to budget.
  EXPECT_TRUE(summarize_code("dart", "class A {}", no_work));
}

TEST(CodeSummaryTest, OtherExtensionsGetNoSummary) { EXPECT_FALSE(summarize_code("go", "package main")); }

}  // namespace
}  // namespace hub

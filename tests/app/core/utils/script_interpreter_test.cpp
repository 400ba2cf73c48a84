// The program a script's "#!" line names.
#include "core/utils/script_interpreter.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

TEST(ScriptInterpreter, TheProgramTheFirstLineNames) {
  const struct {
    QByteArray head;
    std::optional<QString> program;
  } cases[] = {
      {"#!/bin/sh\necho hi\n", "sh"},
      {"#! /usr/bin/python3.12\n", "python3.12"},
      {"#!/usr/bin/env bash\nset -e\n", "bash"},
      {"#!/usr/bin/env -S deno run --allow-net\n", "deno"},
      {"#!/usr/bin/env -i PATH=/bin node\n", "node"},
      {"#!/usr/local/bin/Rscript --vanilla\r\n", "Rscript"},
      // Not a script: the mark not at the start, no program, a relative path.
      {" #!/bin/sh\n", std::nullopt},
      {"#!\n", std::nullopt},
      {"#!/usr/bin/env\n", std::nullopt},
      {"#!python\n", std::nullopt},
      {"# not a script\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(scriptInterpreter(c.head), c.program) << c.head.constData();
}

}  // namespace
}  // namespace korvel

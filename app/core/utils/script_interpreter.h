#pragma once

// The program a script names on its first line: "#!/bin/sh" names sh,
// "#!/usr/bin/env -S python3 -u" names python3. A file without an extension
// that starts so is a script, whatever it is called.

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace korvel {

// The interpreter `head` (a file's first bytes) names, as its file name
// ("python3", "bash", "node"); none when the file does not start with "#!"
// and a program.
std::optional<QString> scriptInterpreter(QByteArrayView head);

}  // namespace korvel

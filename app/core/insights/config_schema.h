#pragma once

// The schema of configuration text: the keys of a YAML document (a
// Kubernetes manifest, a CI pipeline, a Compose file) or a JSON one (a
// package manifest, a compiler's settings) and the sections and keys of an
// INI or TOML file (a systemd unit, a Cargo manifest). Keys are
// the format's own words, the same in every file of its kind ("apiVersion",
// "runs-on", "restartPolicy", "ExecStart"): they say what the file is, not
// what it is about, so they are syntax like a language's keywords. The values
// ("checkout-api", "postgres:16") are the file's own, and so is the name of
// an entry a manifest lists with its version ("chrono = { version = ... }",
// "serde = \"1\"", "\"react\": \"^18.2.0\"").
// Pure functions, safe on any thread.

#include <QSet>
#include <QString>
#include <QStringView>

namespace korvel::analysis {

struct ConfigSchema {
  // "yaml", "json" or "ini" (TOML alike); empty when the text is no
  // configuration.
  QString format;
  // The keys and section names, lower case, each also split at its dots.
  QSet<QString> words;
};

// A text is configuration when at least three of its lines are keys, and
// keys (with YAML's list items, INI's section heads) make most of its lines
// that are not blank or comments.
ConfigSchema configSchemaOf(QStringView text);

}  // namespace korvel::analysis

#pragma once

// The values of settings whose name says they hold a secret
// (secret_key_names.h), in the syntaxes people copy them in:
// - "NAME=value", "NAME: value", "NAME := value", "NAME => value" with or
//   without quotes: .env files, shell exports, "docker run -e", "heroku
//   config:set", YAML, INI, TOML, HCL and Terraform variables, Java
//   properties, PHP arrays, code assignments, URL queries ("?sig=...");
// - a quoted name: JSON and dict members ("\"api_key\": \"...\"",
//   "'X-Api-Key': ..."), an index ("ENV[\"TOKEN\"] = ..."), a call's pair of
//   arguments ("setProperty(\"DB_PASSWORD\", \"...\")");
// - XML: an element ("<password>...</password>") and a name given as the
//   value of another field, with the value beside it ("<add
//   key=\"SmtpPassword\" value=\"...\"/>", "- name: API_TOKEN / value: ...",
//   "{\"name\": \"TOKEN\", \"value\": \"...\"}");
// - a command's flag ("--password=...", "--api-key ...", "-Password ...")
//   and a directive at the start of a line ("requirepass ...");
// - an HTTP header's credentials after its scheme ("Authorization: Token
//   ...").
// A password takes any value but a placeholder or a reference (a bare one
// when the setting ends with it, or when it mixes letters and digits before
// prose); a key or token takes only a value that reads as a token
// (secret_values.h). Pure and thread-safe.

#include <QList>
#include <QStringView>

#include "core/utils/secret_span.h"

namespace korvel {

// Every secret setting's value in `text`, in order.
QList<SecretSpan> findSecretSettings(QStringView text);

}  // namespace korvel

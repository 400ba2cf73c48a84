/*
 * Checks which words of a text count as the vocabulary of a configuration format and which belong
 * to its writer. One table holds YAML, INI-like and JSON samples next to ordinary prose, and a
 * single loop runs configSchemaOf over them. A case passes when the format matches, the listed
 * schema words are found and the writer's own words are absent.
 */
#include "core/insights/config_schema.h"

#include <gtest/gtest.h>

namespace korvel::analysis {
namespace {

// One string per line keeps the indentation visible, which carries the nesting in the YAML
// samples.
QString configText(const QStringList& lines) { return lines.join(u'\n'); }

TEST(ConfigSchemaTest, KeysAndFixedValuesAreSchemaWhileNamesAndValuesAreNot) {
  struct Case {
    const char* name;
    QString text;
    const char* format;
    // Written in lower case, the form the result uses: the key apiVersion is expected as
    // apiversion.
    QStringList schema;
    QStringList own;  // never schema
  };
  // Position matters as much as spelling. In the cargo sample, lto under [profile.release] is
  // schema, while chrono under [dependencies] is a name the writer chose; the header itself gives
  // both profile and release. Values differ too: IfNotPresent is a fixed value and counts, but
  // Deployment and Always are expected to stay out. TOML is reported as ini. The chat has a colon
  // after each speaker and still must give no format.
  const Case cases[] = {
      {"manifest",
       configText({"apiVersion: apps/v1", "kind: Deployment", "metadata:", "  name: checkout-api", "spec:",
               "  replicas: 3", "  template:", "    spec:", "      restartPolicy: Always", "      containers:",
               "        - name: checkout-api", "          imagePullPolicy: IfNotPresent",
               "      volumes:", "        - accessModes:", "            - ReadWriteOnce"}),
       "yaml", {"apiversion", "apps", "restartpolicy", "imagepullpolicy", "ifnotpresent", "readwriteonce", "spec",
                "replicas"},
       {"checkout-api", "deployment", "always"}},
      {"quoted keys and a pipeline",
       configText({"name: CI", "on:", "  push:", "    branches: [main]", "jobs:", "  test:", "    \"runs-on\": ubuntu-latest",
               "    steps:", "      - run: npm test"}),
       "yaml", {"runs-on", "jobs", "steps", "branches"}, {"npm", "ubuntu-latest"}},
      {"cargo manifest",
       configText({"[package]", "name = \"tide-tables\"", "version = \"0.3.1\"", "", "[dependencies]",
               "chrono = { version = \"0.4\", features = [\"serde\"] }", "serde = \"1\"", "",
               "[profile.release]", "lto = true"}),
       "ini", {"package", "name", "version", "dependencies", "profile", "release", "lto"},
       {"chrono", "serde", "tide-tables"}},
      {"systemd unit",
       configText({"[Unit]", "Description=MQTT bridge", "After=network-online.target", "[Service]",
               "ExecStart=/usr/local/bin/mqtt-bridge", "Restart=always"}),
       "ini", {"unit", "description", "after", "service", "execstart", "restart"}, {"mqtt"}},
      // A package manifest names its dependencies; its settings are schema.
      {"package manifest",
       configText({"{", "  \"name\": \"harbour-tides\",", "  \"version\": \"0.4.2\",", "  \"scripts\": {",
                   "    \"test\": \"vitest run\"", "  },", "  \"dependencies\": {", "    \"leaflet\": \"^1.9.4\",",
                   "    \"date-fns\": \"^3.6.0\"", "  },", "  \"engines\": { \"node\": \">=20\" }", "}"}),
       "json", {"name", "version", "scripts", "test", "dependencies", "engines"}, {"leaflet", "date-fns", "harbour-tides"}},
      // A chat, a form of prose and a recipe are no configuration.
      {"chat",
       configText({"Anna: are you coming to the station at six?", "Ben: yes, I will bring the tickets along",
               "Anna: great, see you on the platform then", "Ben: the train leaves at ten past"}),
       "", {}, {"anna", "ben"}},
      {"recipe",
       configText({"Ingredients:", "500 g flour, 10 g salt and a spoon of yeast", "Mix, knead and let it rise for an hour.",
               "Bake at 220 degrees until golden."}),
       "", {}, {"ingredients"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ConfigSchema schema = configSchemaOf(c.text);
    // An empty format stands for text that is no configuration. Converting to std::string makes
    // this a comparison of contents.
    EXPECT_EQ(schema.format.toStdString(), c.format);
    // These are membership checks, so further words in the result do not fail a case.
    for (const QString& word : c.schema) EXPECT_TRUE(schema.words.contains(word)) << qPrintable(word);
    for (const QString& word : c.own) EXPECT_FALSE(schema.words.contains(word)) << qPrintable(word);
  }
}

}  // namespace
}  // namespace korvel::analysis

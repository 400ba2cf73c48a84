/*
 * Reads a subject codex from JSON and puts texts under the first subgroup with a matching term.
 * Reading is strict: a checked member of the wrong type throws, so no partly read codex comes out.
 * Classifying walks domains, subgroups and terms in stored order and stops at the first hit, so
 * the codex's order decides between subjects, not the number of matches. The matching itself is
 * shared with the taxonomy classifier.
 */
#include "core/insights/subject_codex.h"

#include <stdexcept>

#include "core/insights/taxonomy_classifier.h"
#include "core/utils/text_words.h"

namespace korvel {
namespace {

void requireOptionalString(const OrderedJson& envelope, const char* key) {
  const auto it = envelope.find(key);
  if (it != envelope.end() && !it->is_null() && !it->is_string())
    throw std::invalid_argument(std::string("codex member \"") + key + "\" must be a string");
}

SubjectCodex::Data parsePlain(const OrderedJson& object) {
  if (!object.is_object()) throw std::invalid_argument("codex data must be an object");
  SubjectCodex::Data data;
  for (const auto& [domain, subgroups] : object.items()) {
    if (!subgroups.is_object()) throw std::invalid_argument("codex domain \"" + domain + "\" must be an object");
    SubjectCodex::Subgroups groups;
    for (const auto& [subgroup, terms] : subgroups.items()) {
      if (!terms.is_array()) throw std::invalid_argument("codex subgroup \"" + subgroup + "\" must be a list");
      QStringList list;
      for (const OrderedJson& term : terms) {
        if (!term.is_string()) throw std::invalid_argument("codex subgroup \"" + subgroup + "\" must list strings");
        list << fromStd(term.get<std::string>());
      }
      groups.append({fromStd(subgroup), list});
    }
    data.append({fromStd(domain), groups});
  }
  return data;
}

}  // namespace

SubjectCodex SubjectCodex::fromJson(const OrderedJson& object) {
  if (!object.is_object()) throw std::invalid_argument("a codex must be a JSON object");
  // Both members together mark the envelope; with only one of them the object is read as plain,
  // and that member as a domain. Of an envelope only "data" is kept, the members checked here are
  // dropped.
  if (object.contains("version") && object.contains("data")) {
    for (const char* key : {"version", "scope", "confidence", "source"}) requireOptionalString(object, key);
    if (const auto it = object.find("constraints"); it != object.end() && !it->is_null()) {
      // A value that is not a list starts as false, and the loop can't turn it true again.
      bool strings = it->is_array();
      for (const OrderedJson& item : *it) strings = strings && item.is_string();
      if (!strings) throw std::invalid_argument("codex member \"constraints\" must be a list of strings");
    }
    return SubjectCodex(parsePlain(object.at("data")));
  }
  return SubjectCodex(parsePlain(object));
}

// Only the text is lower-cased, so terms have to be stored in lower case to match.
std::optional<SubjectClass> SubjectCodex::classify(const QString& text) const {
  // Terms match whole words of the text (with their plurals and simple
  // inflections), never a piece of a longer word: "general" is no "gene".
  const QStringList words =
      text::words(text.toLower(), {.keepApostrophesAndHyphens = true, .keepUnderscores = true});
  for (const auto& [domain, subgroups] : data_) {
    for (const auto& [subgroup, terms] : subgroups) {
      for (const QString& term : terms) {
        if (analysis::taxonomyMatchCount(term, words) > 0) return SubjectClass{domain, subgroup};
      }
    }
  }
  return std::nullopt;
}

QStringList SubjectCodex::classifyAll(const QStringList& texts) const {
  QStringList out;
  for (const QString& text : texts) {
    const std::optional<SubjectClass> found = classify(text);
    if (!found) continue;
    const QString key = found->domain + QStringLiteral("::") + found->subgroup;
    // Texts classed as A, none, B, A give the list A, B.
    if (!out.contains(key)) out << key;
  }
  return out;
}

}  // namespace korvel

/*
 * Turns source text into one sentence with its class count, function count and imported names.
 * summarize_code picks the route by extension: Dart is counted with patterns over the text, the
 * others by parsing a syntax tree and walking it. parse_within limits that parse, and a spent
 * budget ends the summary before imports are looked at. Imports come from patterns for every
 * language, independent of the tree.
 */
#include "code/code_summary.h"

#include <tree_sitter/api.h>

#include <memory>

#include "text/unicode_pattern.h"

extern "C" {
const TSLanguage* tree_sitter_python();
const TSLanguage* tree_sitter_rust();
const TSLanguage* tree_sitter_javascript();
}

namespace hub {
namespace {

constexpr std::size_t kMaxImports = 24;

// The node kinds of all three grammars are pooled: the _item kinds are Rust's, class_definition is
// Python's and class_declaration is JavaScript's.
bool is_class_kind(std::string_view kind) {
  return kind == "enum_item" || kind == "struct_item" || kind == "class_definition" || kind == "class_declaration";
}

bool is_function_kind(std::string_view kind) {
  return kind == "function_item" || kind == "function_definition" || kind == "function_declaration" ||
         kind == "method_definition";
}

const UnicodePattern& dart_class_pattern() {
  static const UnicodePattern pattern(R"(\b(class|enum|mixin|extension)\s+[A-Za-z_])");
  return pattern;
}

// Needs a type word before the name: "void main(" counts, "main(" alone does not.
const UnicodePattern& dart_function_pattern() {
  static const UnicodePattern pattern(R"((?m)^\s*(?:Future<[^>]+>|[\w<>?]+)\s+[A-Za-z_]\w*\s*\()");
  return pattern;
}

const UnicodePattern& import_pattern(std::string_view key) {
  static const UnicodePattern dart(R"((?m)^\s*import\s+['"]([^'"]+)['"])");
  static const UnicodePattern py(R"((?m)^\s*(?:from\s+([A-Za-z_][\w.]*)\s+import|import\s+([A-Za-z_][\w.]*)))");
  static const UnicodePattern rs(R"((?m)^\s*use\s+([A-Za-z_][\w:]*))");
  static const UnicodePattern generic(R"((?m)^\s*(?:import|require)\s*(?:\(|from)?\s*['"]([^'"]+)['"])");
  if (key == "dart") return dart;
  if (key == "py") return py;
  if (key == "rs") return rs;
  return generic;
}

const TSLanguage* grammar_for(std::string_view extension) {
  if (extension == "py") return tree_sitter_python();
  if (extension == "rs") return tree_sitter_rust();
  // TypeScript is read with the JavaScript grammar, so its type syntax is handled by the parser's
  // error recovery.
  if (extension == "js" || extension == "ts") return tree_sitter_javascript();
  return nullptr;
}

const char* label_for(std::string_view extension) {
  if (extension == "dart") return "Dart";
  if (extension == "py") return "Python";
  if (extension == "rs") return "Rust";
  if (extension == "js") return "JavaScript";
  if (extension == "ts") return "TypeScript";
  return nullptr;
}

// Parses the whole text, giving up (no tree) once the budget is spent.
TSTree* parse_within(TSParser* parser, std::string_view text, const CodeParseBudget& budget) {
  // Shared by both callbacks through their payload pointers, and alive only during this call. A
  // 50,000-byte text gets 5000 + 50000 / 8 = 11250 steps.
  struct Source {
    std::string_view text;
    std::uint64_t steps_left;
    std::chrono::steady_clock::time_point deadline;
  } source{text, budget.steps_for(text.size()), std::chrono::steady_clock::now() + budget.wall_clock_guard};
  TSInput input{};
  input.payload = &source;
  input.encoding = TSInputEncodingUTF8;
  // Hands over the whole rest of the text at once without copying; a length of 0 tells the parser
  // that the input has ended.
  input.read = [](void* payload, uint32_t byte_index, TSPoint, uint32_t* bytes_read) -> const char* {
    const std::string_view all = static_cast<Source*>(payload)->text;
    if (byte_index >= all.size()) {
      *bytes_read = 0;
      return "";
    }
    *bytes_read = static_cast<uint32_t>(all.size() - byte_index);
    return all.data() + byte_index;
  };
  TSParseOptions options{};
  options.payload = &source;
  // Returning true cancels the parse, which then yields a null tree. With 11250 steps the clock is
  // first read after 1010 of them, when 10240 are left.
  options.progress_callback = [](TSParseState* state) {
    auto& source = *static_cast<Source*>(state->payload);
    if (source.steps_left == 0) return true;
    --source.steps_left;
    // The clock is read rarely: it is the far guard, not the budget.
    return source.steps_left % 1024 == 0 && std::chrono::steady_clock::now() > source.deadline;
  };
  return ts_parser_parse_with_options(parser, nullptr, input, options);
}

std::size_t count_of(const CountMap& counts, const char* key) {
  const auto it = counts.find(key);
  return it == counts.end() ? 0 : it->second;
}

}  // namespace

void walk_tree(TSTreeCursor* cursor, CountMap& counts) {
  // The same pre-order visit as a recursive walk, kept iterative so that a
  // deeply nested file cannot exhaust the worker's stack.
  std::size_t depth = 0;
  for (;;) {
    const std::string_view kind = ts_node_type(ts_tree_cursor_current_node(cursor));
    if (is_class_kind(kind)) ++counts["class"];
    if (is_function_kind(kind)) ++counts["function"];
    if (ts_tree_cursor_goto_first_child(cursor)) {
      ++depth;
      continue;
    }
    // Climbs until some ancestor has a next sibling. For root(A(B), C), B has none, so the cursor
    // returns to A and moves on to C. The sibling is tried before the depth test, so the start
    // node's own siblings are visited but its parent never is.
    while (!ts_tree_cursor_goto_next_sibling(cursor)) {
      if (depth == 0) return;
      ts_tree_cursor_goto_parent(cursor);
      --depth;
    }
  }
}

std::set<std::string> extract_imports(std::string_view key, std::string_view text) {
  std::set<std::string> names;
  std::size_t taken = 0;
  import_pattern(key).for_each(text, [&](const UnicodePattern::Groups& groups) {
    std::optional<std::string_view> name;
    if (groups.size() > 1 && groups[1]) {
      name = groups[1];
    } else if (groups.size() > 2 && groups[2]) {
      name = groups[2];
    }
    if (!name) return true;
    // "os.path" becomes "os" and "std::fs" becomes "std"; without a separator the whole name
    // stays. "./util" is cut at 0 and gives an empty name, which is kept.
    const auto cut = name->find_first_of("./:");
    names.emplace(name->substr(0, cut));
    // Counts matches, not distinct names: 24 imports from one package end the scan with a single
    // name.
    return ++taken < kMaxImports;
  });
  return names;
}

std::optional<std::string> summarize_code(std::string_view extension, std::string_view text,
                                          const CodeParseBudget& budget) {
  const char* label = label_for(extension);
  if (!label) return std::nullopt;
  std::size_t classes = 0;
  std::size_t functions = 0;
  if (extension == "dart") {
    classes = dart_class_pattern().count(text);
    functions = dart_function_pattern().count(text);
  } else {
    std::unique_ptr<TSParser, decltype(&ts_parser_delete)> parser(ts_parser_new(), ts_parser_delete);
    // The grammar is never null here, because label_for has turned away unknown extensions and
    // Dart took the other branch. Setting it can still fail if its ABI version does not suit the
    // library.
    if (!parser || !ts_parser_set_language(parser.get(), grammar_for(extension))) return std::nullopt;
    std::unique_ptr<TSTree, decltype(&ts_tree_delete)> tree(parse_within(parser.get(), text, budget),
                                                            ts_tree_delete);
    if (!tree) return std::nullopt;
    // The cursor refers to the tree, so it is deleted while the tree is still held.
    TSTreeCursor cursor = ts_tree_cursor_new(ts_tree_root_node(tree.get()));
    CountMap counts;
    walk_tree(&cursor, counts);
    ts_tree_cursor_delete(&cursor);
    classes = count_of(counts, "class");
    functions = count_of(counts, "function");
  }
  const std::set<std::string> names = extract_imports(extension, text);
  std::string list;
  for (const auto& name : names) {
    // An empty name sorts first and leaves the list empty, so the address test is what still puts
    // a separator before the second name: "" and "react" give ", react".
    if (!list.empty() || &name != &*names.begin()) list += ", ";
    list += name;
  }
  // Tests the set, not the list, since a single empty name also leaves the list empty.
  if (names.empty()) list = "none";
  return std::string(label) + " source: Contains " + std::to_string(classes) + " Classes, " +
         std::to_string(functions) + " Functions. Imports: " + list + ".";
}

}  // namespace hub

/*
 * Checks how code is told from prose and which of its words count as a language's syntax and which
 * as the code's own. Each case hands a text to codeSyntaxOf and looks at the languages and the set
 * of words it returns. The tests on CodeSyntaxShippedTest use the shipped lexicon, which must have
 * loaded first; the CodeSyntaxLexiconTest ones build small lexicons from JSON and pass them in, so
 * that a single rule decides the outcome. Expected words are in lower case however the code writes
 * them: loadInvoices is looked up as loadinvoices.
 */
#include "core/insights/code_syntax.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/insights/term_vectors.h"

namespace korvel::analysis {
namespace {

// Puts a newline between the lines and none after the last, so a snippet ends exactly where its
// last line does.
QString joined(const QStringList& lines) { return lines.join(u'\n'); }

// The docstring and the comment matter as much as the statements. "with", "for" and "return" stand
// in the docstring as well as in the code and still have to be syntax, since the result is one set
// of words for the whole text and not a mark on each occurrence. "blank" and "comments" occur only
// in the comment and have to stay out of that set.
const QString kPython = joined({
    "def read_config(path, defaults=None):",
    "    \"\"\"Return the settings of the file at path, with defaults for the rest.\"\"\"",
    "    settings = dict(defaults or {})",
    "    # blank lines and comments are skipped",
    "    with open(path) as stream:",
    "        for line in stream:",
    "            if not line.strip() or line.startswith('#'):",
    "                continue",
    "            key, _, value = line.partition('=')",
    "            settings[key.strip()] = value.strip()",
    "    return settings",
});

// The word "lines" is a local variable here and also a word of the comment; neither use may make
// it syntax.
const QString kC = joined({
    "#include <stdio.h>",
    "",
    "/* Counts the lines of a stream. */",
    "static unsigned long count_lines(FILE *stream) {",
    "  unsigned long lines = 0;",
    "  int c;",
    "  while ((c = fgetc(stream)) != EOF)",
    "    if (c == '\\n') ++lines;",
    "  return lines;",
    "}",
});

// The words "invoices unavailable" stand in a string literal, so this snippet also checks that a
// string's text stays the code's own.
const QString kJavaScript = joined({
    "export async function loadInvoices(customer) {",
    "  const response = await fetch(`/api/invoices?customer=${customer.id}`);",
    "  if (!response.ok) throw new Error('invoices unavailable');",
    "  const invoices = await response.json();",
    "  return invoices.filter((invoice) => invoice.total > 0);",
    "}",
});

// "checking" is text that echo prints and "archive" is the loop variable. Both sit close to shell
// keywords and have to stay out of the syntax.
const QString kShell = joined({
    "#!/bin/sh",
    "set -e",
    "for archive in /var/backups/*.tar.gz; do",
    "  if [ -s \"$archive\" ]; then",
    "    echo \"checking $archive\"",
    "    tar -tzf \"$archive\" > /dev/null || exit 1",
    "  fi",
    "done",
});

// "owed" is an alias the query makes up. Words that could be taken either way, such as "name" or
// "date", are in neither list of the case that uses this text.
const QString kSql = joined({
    "SELECT customer.name, SUM(invoice.total) AS owed",
    "FROM invoice JOIN customer ON customer.id = invoice.customer_id",
    "WHERE invoice.paid = 0 AND invoice.due < DATE('now')",
    "GROUP BY customer.name",
    "ORDER BY owed DESC;",
});

class CodeSyntaxShippedTest : public ::testing::Test {
 protected:
  // An empty lexicon gives no language even for plain code, as the last test of the file shows, so
  // without this check every test on the fixture would fail for one hidden reason.
  void SetUp() override { ASSERT_FALSE(CodeSyntaxLexicon::shipped().isEmpty()) << "the build writes the lexicon"; }
};

TEST_F(CodeSyntaxShippedTest, CodeReadsAsItsLanguageAndItsSyntaxWordsAreTold) {
  struct Case {
    const char* name;
    QString text;
    QStringList oneOfLanguages;  // one of the (at most two) languages found is one of these; empty: any
    QStringList syntax;          // words that must be syntax
    QStringList notSyntax;       // identifiers and comment words
  };
  // The C and JavaScript cases take several answers because closely related languages share the
  // snippet's words: the JavaScript one is just as valid TypeScript. A case passes when one of the
  // languages found is in its list.
  const Case cases[] = {
      {"python", kPython, {"python"}, {"def", "return", "not", "with", "for", "continue"},
       {"read_config", "settings", "defaults", "stream", "blank", "comments"}},
      {"c", kC, {"cpp", "arduino", "objectivec"}, {"static", "unsigned", "long", "int", "while", "return"},
       {"count_lines", "lines", "counts"}},
      {"javascript", kJavaScript, {"javascript", "typescript"}, {"export", "async", "function", "const", "await"},
       {"loadinvoices", "invoices", "customer", "unavailable"}},
      {"shell", kShell, {"bash", "shell"}, {"for", "do", "then", "fi", "done", "echo"}, {"archive", "checking"}},
      // Five lines of a query read as several query languages alike; its words are what matter.
      {"sql", kSql, {}, {"select", "from", "join", "where", "group", "order"},
       {"customer", "invoice", "owed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CodeSyntax syntax = codeSyntaxOf(c.text);
    // For the query, whose list of languages is empty, this is the only check on the language.
    // Being fatal, it ends the whole test, so the cases after a failing one are not run.
    ASSERT_FALSE(syntax.languages.isEmpty());
    EXPECT_TRUE(c.oneOfLanguages.isEmpty() ||
                std::any_of(syntax.languages.cbegin(), syntax.languages.cend(),
                            [&](const QString& language) { return c.oneOfLanguages.contains(language); }))
        << qPrintable(syntax.languages.join(' '));
    for (const QString& word : c.syntax) EXPECT_TRUE(syntax.words.contains(word)) << qPrintable(word);
    for (const QString& word : c.notSyntax) EXPECT_FALSE(syntax.words.contains(word)) << qPrintable(word);
  }
}

// Each row sets words of the language and its library against names the snippet brings itself.
// Words in neither list are left open, so a new word belongs in a list only if its reading must
// not change.
TEST_F(CodeSyntaxShippedTest, OneLineStatementsIdiomsAndTheLibrarysNamesAreSyntax) {
  struct Case {
    const char* name;
    QString text;
    QStringList syntax;     // words that must be syntax
    QStringList notSyntax;  // the code's own words
  };
  // A snippet's local can still be syntax: in the Go case "err" and "data" are expected as such,
  // being names that Go code uses everywhere, while "config" stays because the code's own type is
  // called Config. In the JavaScript case e.target.dataset.product splits the same way: "dataset"
  // belongs to the browser, "product" to the page. In the Python case "requests" is imported but
  // also used in requests.get, so it stays.
  const Case cases[] = {
      {"sql one line", "SELECT COUNT(*) FROM sessions WHERE expires_at < now();",
       {"select", "count", "from", "where", "now"}, {"sessions", "expires_at"}},
      {"sql functions", "SELECT date_trunc('day', created_at) AS day, COUNT(DISTINCT user_id) FROM events GROUP BY 1;",
       {"date_trunc", "count", "distinct"}, {"events", "user_id", "created_at"}},
      {"go", joined({"func loadConfig(path string) (*Config, error) {", "\tdata, err := os.ReadFile(path)",
                     "\tif err != nil {", "\t\treturn nil, fmt.Errorf(\"read config %s: %w\", path, err)", "\t}",
                     "\treturn parse(data)", "}"}),
       {"func", "err", "nil", "fmt", "errorf", "os", "readfile", "data"}, {"loadconfig", "config", "parse"}},
      {"go library members", joined({"func (s *Server) handleUser(w http.ResponseWriter, req *http.Request) {",
                                     "\thttp.Error(w, \"no user\", http.StatusNotFound)", "}"}),
       {"responsewriter", "request", "statusnotfound", "req", "http"}, {"handleuser", "server"}},
      {"rust", joined({"use std::f64::consts::PI;", "#[derive(Debug, Clone, Copy, PartialEq)]",
                       "pub struct Point { x: f64, y: f64 }", "fn main() { println!(\"{}\", PI); }"}),
       {"std", "consts", "f64", "derive", "debug", "partialeq", "println"}, {"point"}},
      {"awk in the shell", "awk '{ count[$9]++ } END { for (status in count) printf \"%s\\n\", status }' access.log",
       {"printf", "end"}, {"status", "access"}},
      {"shell", "sudo nginx -t && sudo systemctl reload nginx", {"sudo"}, {"nginx", "systemctl", "reload"}},
      {"shell substitution", joined({"for f in photos/*.jpg; do", "  convert \"$f\" \"thumbs/$(basename \"$f\")\"",
                                     "done"}),
       {"basename", "for", "done"}, {"photos", "convert", "thumbs"}},
      {"javascript", "document.querySelector('#add').addEventListener('click', e => { e.preventDefault(); "
                     "cart.add(e.target.dataset.product); });",
       {"document", "queryselector", "addeventlistener", "preventdefault", "dataset"}, {"cart", "product"}},
      {"python arguments", joined({"import requests", "def forecast(city):",
                                   "    resp = requests.get(URL, params={\"q\": city}, timeout=10)",
                                   "    return resp.json()"}),
       {"def", "resp", "params", "timeout", "get"}, {"forecast", "city", "requests"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CodeSyntax syntax = codeSyntaxOf(c.text);
    ASSERT_FALSE(syntax.languages.isEmpty());
    // The message names the languages found, since a word missing from the syntax may only mean
    // that the snippet was read as another language.
    for (const QString& word : c.syntax)
      EXPECT_TRUE(syntax.words.contains(word)) << qPrintable(word) << " read as " << qPrintable(syntax.languages.join(' '));
    for (const QString& word : c.notSyntax) EXPECT_FALSE(syntax.words.contains(word)) << qPrintable(word);
  }
}

TEST_F(CodeSyntaxShippedTest, ImportsOptionsMakersAndInstructionsAreSyntaxWhileTheCodesOwnNamesStay) {
  struct Case {
    const char* name;
    QString text;
    QStringList syntax;
    QStringList notSyntax;
  };
  // In the first case "acme" occurs in an import line and nowhere else, so it is syntax, while
  // Invoice is used again in List<Invoice> and stays. Among the makers, "result" takes its name
  // from PaymentResult, a type the snippet doesn't declare, and becomes syntax; "ledger" takes its
  // name from LedgerEntry, which the snippet declares, and stays. Options lose their dashes and
  // their value but keep inner hyphens: --exclude=cache gives "exclude" and --no-same-owner gives
  // "no-same-owner". The command itself, tar, stays a word.
  const Case cases[] = {
      // Names only imported are the library's; an imported name the code uses is its own.
      {"imports", joined({"import java.util.List;", "import com.acme.billing.Invoice;", "",
                          "List<Invoice> unpaid = ledger.openInvoices();"}),
       {"java", "util", "acme"}, {"invoice", "ledger", "unpaid"}},
      {"decorator", joined({"from dataclasses import dataclass", "", "@dataclass", "class Recipe:", "    title: str",
                            "", "recipe = Recipe(\"pancakes\")"}),
       {"dataclass", "dataclasses"}, {"recipe", "title"}},
      // A local named after the library call or type that makes it; one named
      // after the code's own class is the code's.
      {"makers", joined({"parser = argparse.ArgumentParser(description=\"photos\")",
                         "ticker := time.NewTicker(5 * time.Second)", "class LedgerEntry:", "    pass",
                         "entry_point = 1", "def close(result: PaymentResult, ledger: LedgerEntry):",
                         "    return ledger"}),
       {"parser", "ticker", "result"}, {"ledger", "ledgerentry"}},
      {"options and shell options", joined({"set -euo pipefail", "shopt -s nullglob globstar",
                                            "tar -czf photos.tar.gz --exclude=cache --no-same-owner /srv/www"}),
       {"euo", "pipefail", "nullglob", "globstar", "czf", "exclude", "no-same-owner"}, {"photos", "tar"}},
      {"here-document", joined({"set -e", "sudo tee /etc/motd > /dev/null <<'MOTD'", "Welcome to the build box",
                                "MOTD", "chmod 644 /etc/motd && echo done"}),
       {"motd"}, {"welcome", "build", "box"}},
      // Any dialect's words are syntax in a query.
      {"dialects", joined({"ALTER TABLE shipments RENAME COLUMN sent TO dispatched_at;",
                           "ALTER TABLE shipments ADD COLUMN carrier_code timestamptz;"}),
       {"rename", "timestamptz", "alter", "column"}, {"shipments", "dispatched_at", "carrier_code"}},
      {"instructions in capitals", joined({"FROM node:20 AS builder", "WORKDIR /src", "COPY . .", "RUN npm ci",
                                           "HEALTHCHECK CMD curl -fs http://localhost/ || exit 1"}),
       {"from", "workdir", "copy", "run", "healthcheck", "builder"}, {"node", "npm", "curl"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CodeSyntax syntax = codeSyntaxOf(c.text);
    // In the instructions case FROM opens a line and has to be read as code, while the notice in
    // the next test opens a line with FROM and has to stay prose. A change to how capitals are
    // read has to satisfy both.
    ASSERT_FALSE(syntax.languages.isEmpty());
    for (const QString& word : c.syntax)
      EXPECT_TRUE(syntax.words.contains(word)) << qPrintable(word) << " read as " << qPrintable(syntax.languages.join(' '));
    for (const QString& word : c.notSyntax) EXPECT_FALSE(syntax.words.contains(word)) << qPrintable(word);
  }
}

// The opposite risk to the tests above: a text wrongly read as code would lose ordinary words such
// as "for" or "return" from its keywords. These texts therefore hold the very signs that code is
// known by.
TEST_F(CodeSyntaxShippedTest, ProseIsNoCodeEvenWithParenthesesSemicolonsAndKeywordLikeWords) {
  const QString texts[] = {
      // A licence clause: parentheses, a semicolon, "for", "or", "if".
      "(a) under intellectual property rights (other than patent or trademark)\n"
      " Licensable by such Contributor to use, reproduce, make available,\n"
      " modify, display, perform, distribute, and otherwise exploit its\n"
      " Contributions, either on an unmodified basis, with Modifications, or\n"
      " as part of a Larger Work;",
      // A manual page's head: section marks are no calls.
      "SYSTEMD-HOSTNAMED.SERVICE(8)          systemd-hostnamed.service          SYSTEMD-HOSTNAMED.SERVICE(8)\n\n"
      "NAME\n       systemd-hostnamed.service, systemd-hostnamed - Daemon to control system\n"
      "       hostname from programs\n\nSYNOPSIS\n       systemd-hostnamed.service\n",
      // A recipe whose lines end in colons and hold an "=".
      "Ingredients:\nFor the dough: 500 g flour, 10 g salt, 7 g yeast.\nMix, knead for ten minutes and let it rise; "
      "then return the bowl to a warm place.\nTip: 1 cup = 240 ml.",
      "Return the form by Friday, or else the claim lapses.",
      // One line of prose with an "=" or a parenthesis.
      "Tip: 1 cup = 240 ml.",
      "Call me (after five) about the boiler.",
      // A notice whose lines open with words in capitals.
      "NOTICE: The office is closed on Friday.\nFROM Monday the entrance is at the back.\nFOR SALE: two bikes",
  };
  for (const QString& text : texts) {
    const CodeSyntax syntax = codeSyntaxOf(text);
    // Both parts of the result have to be empty, because a word left in the set would count as
    // syntax even without a language. The checks are not fatal, so all the texts are tried and the
    // message shows the first 40 characters of a failing one.
    EXPECT_TRUE(syntax.languages.isEmpty()) << qPrintable(text.left(40)) << " read as "
                                            << qPrintable(syntax.languages.join(' '));
    EXPECT_TRUE(syntax.words.isEmpty());
  }
}

// Follows the syntax words into the keywords: under a default filter they are dropped before
// ranking shows them. "settings" has to survive; it occurs four times in the snippet, once in the
// docstring and three times in statements.
TEST_F(CodeSyntaxShippedTest, KeywordsOfCodeAreItsIdentifiersAndCommentWordsNeverItsSyntax) {
  const TokenFilter filter;
  const QStringList keywords = topTerms(tfidfVector(kPython, filter));
  ASSERT_FALSE(keywords.isEmpty());
  for (const char* syntax : {"def", "return", "not", "with", "for", "continue", "none", "or"})
    EXPECT_FALSE(keywords.contains(QString::fromLatin1(syntax))) << syntax << " in " << qPrintable(keywords.join(' '));
  EXPECT_TRUE(keywords.contains("settings")) << qPrintable(keywords.join(' '));
  // The same word in prose is a word like any other.
  EXPECT_TRUE(tokens("Returns: the return policy of the shop. Return within thirty days.", filter).contains("return"));
  // The category guess still sees the code's own words.
  TokenFilter keeping;
  // With this flag the same text keeps "return" among its tokens. Together with the check on prose
  // above, this pins the three outcomes for one word: dropped in code, kept in prose, and kept in
  // code on request.
  keeping.keepCodeSyntax = true;
  EXPECT_TRUE(tokens(kPython, keeping).contains("return"));
}

// Code whose words are told by how it uses them: it reads as some language,
// its `syntax` words are syntax and its `own` words are not.
struct UseCase {
  // Shown by SCOPED_TRACE, so it should tell the rows of one call apart.
  const char* name;
  QString code;
  QStringList syntax;
  QStringList own;
};

// Runs one table of cases. All its checks are non-fatal, so a snippet that reads as no language is
// reported and the remaining cases still run. An empty syntax list is allowed and leaves only the
// language and the own words to check.
void expectSyntaxByUse(const std::vector<UseCase>& cases) {
  for (const UseCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CodeSyntax syntax = codeSyntaxOf(c.code);
    // Used for the failure message alone. A QSet has no fixed order, so the words may be printed
    // in a different order from run to run.
    const QStringList shown(syntax.words.begin(), syntax.words.end());
    EXPECT_FALSE(syntax.languages.isEmpty());
    for (const QString& word : c.syntax)
      EXPECT_TRUE(syntax.words.contains(word)) << qPrintable(word) << " in " << qPrintable(shown.join(' '))
                                               << " read as " << qPrintable(syntax.languages.join(' '));
    for (const QString& word : c.own) EXPECT_FALSE(syntax.words.contains(word)) << qPrintable(word);
  }
}

// A framework's names by how the code uses them: the methods it calls on its
// base class (where it overrides them too), the class-level calls that
// declare the framework's settings, Objective-C's messages, the built-in
// names a grammar tells by their prefixes, a style sheet's properties and
// values. The code's own names stay.
TEST_F(CodeSyntaxShippedTest, AFrameworksNamesAreToldByHowTheCodeUsesThem) {
  // In the first case viewDidLoad is defined by the snippet's own class, which alone would make it
  // the code's name; the call super.viewDidLoad() shows that the base class has it too. In the
  // associations case the call is syntax and the symbol after it is not: "belongs_to" against
  // "skipper". In the style sheet "rem" is what the number 12rem leaves, and "hover" comes from
  // the selector .tide-chart:hover, whose class name stays.
  expectSyntaxByUse({
      {"an override calls its base class",
       joined({"class TideTableViewController: UIViewController {", "    override func viewDidLoad() {",
               "        super.viewDidLoad()", "        harbour.loadTides(for: Date())", "    }", "}"}),
       {"viewdidload"}, {"harbour", "tidetableviewcontroller"}},
      {"a message to the base class, framework classes by their prefix",
       joined({"- (void)viewWillAppear:(BOOL)animated {", "    [super viewWillAppear:animated];",
               "    NSString *harbour = [self.tides nextHighWater];", "    self.harbourLabel.text = harbour;", "}"}),
       {"viewwillappear", "nsstring"}, {"harbour", "tides"}},
      {"a model declares its associations",
       joined({"class Voyage < ApplicationRecord", "  belongs_to :skipper", "  has_many :crew_members",
               "  validates :harbour, presence: true", "", "  def crew_count", "    crew_members.count", "  end",
               "end"}),
       {"belongs_to", "has_many", "validates"}, {"skipper", "crew_members", "harbour"}},
      {"commands by their verbs",
       joined({"$logs = Get-ChildItem -Path $HarbourLogs -Filter *.log", "foreach ($log in $logs) {",
               "    Write-Host \"Tide log $($log.Name)\"", "    Remove-Item $log.FullName", "}"}),
       {"get-childitem", "write-host", "remove-item"}, {"harbourlogs"}},
      {"a style sheet's properties and values",
       joined({".tide-chart {", "  display: grid;", "  grid-template-columns: repeat(auto-fill, minmax(12rem, 1fr));",
               "  box-shadow: 0 1px 3px rgba(0, 0, 0, 0.2);", "}", ".tide-chart:hover {",
               "  border-color: var(--harbour-blue);", "}"}),
       {"grid-template-columns", "box-shadow", "display", "repeat", "minmax", "rem", "hover", "border-color"},
       {"tide-chart", "harbour-blue"}},
  });
}

// A short snippet whose only marks are ones other languages share is read
// by the language whose words explain it; a pipeline's objects, a module's
// names and a block handed to its calls are the library's.
TEST_F(CodeSyntaxShippedTest, ShortSnippetsReadByTheirWordsAndALibrarysNamesByUse) {
  // Two cases turn on the same lower-case word. In $_.FreeSpace the name is a property of the
  // object coming down the pipeline, so "freespace" is syntax. In the next case the code also
  // assigns a variable $freeSpace, which lowers to the same word, and then it has to stay. The two
  // thrown types differ in the same way: the class line for BackorderRefused is what makes that
  // name the code's own.
  expectSyntaxByUse({
      // "function" marks JavaScript too.
      {"lua", joined({"local Queue = {}", "function Queue.new() return setmetatable({ riders = {} }, Queue) end"}),
       {"setmetatable", "local", "end"}, {"queue"}},
      // Two lines with no mark but their calls.
      {"kotlin", joined({"val prefs = context.getSharedPreferences(\"garden\", Context.MODE_PRIVATE)",
                         "val lastWatered = prefs.getLong(\"last_watered\", 0L)"}),
       {"val"}, {"prefs", "lastwatered", "garden"}},
      {"python", joined({"for i, plant in enumerate(garden_beds):", "    print(i, plant)"}), {"enumerate", "print"},
       {"plant", "garden_beds"}},
      {"a pipeline's objects",
       joined({"Get-CimInstance -ClassName Win32_LogicalDisk |", "    Where-Object { $_.FreeSpace -lt 5GB } |",
               "    Select-Object DeviceID, VolumeName"}),
       {"freespace", "deviceid", "volumename", "where-object"}, {"win32_logicaldisk"}},
      {"a variable is the code's own",
       joined({"$freeSpace = (Get-PSDrive C).Free", "Get-PSDrive | Where-Object { $_.FreeSpace -gt $freeSpace }"}),
       {"get-psdrive"}, {"freespace"}},
      {"a module's names",
       joined({"{ pkgs ? import <nixpkgs> {} }:", "pkgs.stdenv.mkDerivation rec {", "  pname = \"tidetables\";",
               "  buildInputs = [ pkgs.gtk3 ];", "}"}),
       {"pkgs", "stdenv", "mkderivation", "pname", "buildinputs"}, {"tidetables"}},
      {"a program's divisions",
       joined({"       IDENTIFICATION DIVISION.", "       PROGRAM-ID. PAYROLL.", "       PROCEDURE DIVISION.",
               "           COMPUTE WS-WAGES = WS-HOURS * WS-RATE.", "           STOP RUN."}),
       {"division", "identification", "program-id", "compute", "stop"}, {"payroll", "wages"}},
      // A type the code throws without declaring it is the runtime's.
      {"a thrown type",
       joined({"if (pallets < 0) {", "    throw new IllegalStateException(\"negative pallets for \" + sku);", "}"}),
       {"illegalstateexception"}, {"pallets", "sku"}},
      {"a thrown type the code declares",
       joined({"class BackorderRefused extends Exception {}", "if (pallets < 0) {",
               "    throw new BackorderRefused(sku);", "}"}),
       {}, {"backorderrefused", "pallets"}},
      {"a processing instruction",
       joined({"<?php", "$invoice = render_invoice($order);", "echo $invoice;"}), {"php", "echo"},
       {"render_invoice", "invoice"}},
  });
}

// The tree-sitter grammars' and Prism's words (in the resources) join the highlighter's.
TEST_F(CodeSyntaxShippedTest, TheGrammarsWordsJoinTheHighlightersWords) {
  // hasWord is asked with lower-case words even where the language writes them otherwise, as with
  // Julia's Float64. hasPrefixedName is asked with the name as written, because for some languages
  // the case of the prefix matters.
  const CodeSyntaxLexicon& lexicon = CodeSyntaxLexicon::shipped();
  EXPECT_TRUE(lexicon.hasWord("makefile", "cflags"));   // only the grammar's query names it
  EXPECT_TRUE(lexicon.hasWord("makefile", "patsubst"));
  EXPECT_TRUE(lexicon.hasWord("julia", "float64"));
  EXPECT_TRUE(lexicon.hasWord("haskell", "foldr"));  // Prism's: the Prelude
  EXPECT_TRUE(lexicon.hasWord("cobol", "division"));  // a language only Prism knows
  EXPECT_TRUE(lexicon.hasWord("lisp", "setq"));        // Pygments' libraries
  EXPECT_TRUE(lexicon.hasWord("php", "curl_init"));
  EXPECT_TRUE(lexicon.hasWord("crystal", "getter"));
  EXPECT_TRUE(lexicon.hasPrefixedName("objectivec", u"NSString"));
  EXPECT_TRUE(lexicon.hasPrefixedName("powershell", u"get-childitem"));
}

// Two documents are loaded together, and "shell" appears in both, so its words have to add up and
// the second list must not replace the first.
TEST(CodeSyntaxLexiconTest, OneLanguagesListsAreOneListAndItsBuiltInNamesAreToldByTheirPrefixes) {
  const CodeSyntaxLexicon lexicon = CodeSyntaxLexicon::fromJson(QList<QByteArray>{
      R"({"languages": {"shell": "if fi"}, "prefixes": {"objc": "NS UI", "ps": "Get- Write-"}, "anyCase": ["ps"]})",
      R"({"languages": {"shell": "case esac", "objc": "interface"}})"});
  // The two are shell and objc. "ps" has prefixes but no word list, so it is not counted, yet its
  // prefixes work in the cases below.
  EXPECT_EQ(lexicon.languageCount(), 2);
  for (const char* word : {"if", "fi", "case", "esac"}) EXPECT_TRUE(lexicon.hasWord("shell", word)) << word;
  struct Case {
    const char* language;
    const char16_t* written;
    bool builtIn;
  };
  // A name matches when it starts with a prefix and goes on after it: NSString is "NS" and then
  // "String". "Nest" shares only the first letter with "NS". "Getter" fails because the hyphen is
  // part of the prefix "Get-". Only "ps" is listed under anyCase, so write-host matches "Write-"
  // while nsstring doesn't match "NS".
  const Case cases[] = {
      {"objc", u"NSString", true},      {"objc", u"UIViewController", true},
      {"objc", u"nsstring", false},     // a prefix keeps its case where the grammar does
      {"objc", u"NS", false},           // the prefix alone is no name
      {"objc", u"Nest", false},         {"ps", u"Get-ChildItem", true},
      {"ps", u"write-host", true},      // PowerShell ignores case
      {"ps", u"Getter", false},         {"ps", u"Get-", false},
      {"shell", u"NSString", false},    // another language's prefixes
  };
  for (const Case& c : cases)
    EXPECT_EQ(lexicon.hasPrefixedName(c.language, QStringView(c.written)), c.builtIn)
        << c.language << ' ' << QString::fromUtf16(c.written).toStdString();
}

TEST(CodeSyntaxLexiconTest, ALongWordListMustExplainMoreOfTheCodeThanAShortOne) {
  // "sql" holds every word of the code and many more; "tiny" only its keywords.
  QStringList broad{"def", "return", "if", "for", "in", "total", "basket", "price"};
  // The filler makes the list 408 words long, 8 of which occur in the code; the short list has 5
  // words and all of them occur.
  for (int i = 0; i < 400; ++i) broad << QStringLiteral("filler%1").arg(i);
  const CodeSyntaxLexicon lexicon = CodeSyntaxLexicon::fromJson(
      QStringLiteral("{\"languages\": {\"tiny\": \"def return if for in\", \"sql\": \"%1\"}}")
          .arg(broad.join(u' '))
          .toUtf8());
  // Without the number there are nine different words here: def, total, basket, sum, for, price,
  // in, if and return. The long list explains eight of them and the short one five, so a plain
  // count of matches would choose the long list. The short one has to win, which means that a
  // list's length must weigh against it.
  const QString code = joined({"def total(basket):", "    sum = 0", "    for price in basket:",
                               "        if price: sum += price", "    return sum"});
  const CodeSyntax syntax = codeSyntaxOf(code, lexicon);
  // (The code's marks are Python's, which this lexicon does not hold.)
  ASSERT_EQ(syntax.languages.join(' ').toStdString(), "tiny");
  // Compared as a whole set and not word by word, so a word of the losing list, such as "basket",
  // can't slip in unnoticed.
  EXPECT_EQ(syntax.words, (QSet<QString>{"def", "return", "if", "for", "in"}));
}

// A language only "marked" lists hold is read where the code's marks name
// it, never guessed from its words.
TEST(CodeSyntaxLexiconTest, ALanguageOfMarkedListsIsNeverGuessed) {
  // The marked list holds all nine words of the code and the other one just five, so "wide" would
  // be the natural guess if marked lists took part in guessing.
  const CodeSyntaxLexicon lexicon = CodeSyntaxLexicon::fromJson(QByteArray(
      R"({"languages": {"tiny": "def return if for in"}, "marked": {"wide": "def return total basket price sum for in if"}})"));
  // Shows that the marked list was loaded. Otherwise the result below could come from a language
  // that was never there.
  ASSERT_TRUE(lexicon.knows("wide"));
  const QString code = joined({"def total(basket):", "    sum = 0", "    for price in basket:",
                               "        if price: sum += price", "    return sum"});
  EXPECT_EQ(codeSyntaxOf(code, lexicon).languages.join(' ').toStdString(), "tiny");
}

// A library's words join a language the other lists know, and count
// toward reading code as it; they make no language of their own.
TEST(CodeSyntaxLexiconTest, ALibraryJoinsOnlyAKnownLanguage) {
  // "tiny" and "other" have the same five words, so only the library can decide between them. It
  // adds "enumerate" and "sorted", both used in the code, which gives "tiny" seven matching words
  // against five. "ghost" has library words but no list of its own and must stay unknown.
  const CodeSyntaxLexicon lexicon = CodeSyntaxLexicon::fromJson(QList<QByteArray>{
      R"({"languages": {"tiny": "def return if for in", "other": "def return if for in"}})",
      R"({"library": {"tiny": "enumerate sorted", "ghost": "enumerate sorted"}})"});
  EXPECT_TRUE(lexicon.hasWord("tiny", "enumerate"));
  EXPECT_FALSE(lexicon.hasWord("other", "enumerate"));
  EXPECT_FALSE(lexicon.knows("ghost"));
  const QString code = joined({"def ranks(runners):", "    for i, r in enumerate(sorted(runners)):",
                               "        if r: print(i)", "    return runners"});
  EXPECT_EQ(codeSyntaxOf(code, lexicon).languages.join(' ').toStdString(), "tiny");
}

TEST(CodeSyntaxLexiconTest, MalformedOrMissingListsGiveNoSyntax) {
  // The inputs go wrong at different depths: text that doesn't parse, an array in place of the
  // outer object, an array in place of the languages, and a number in place of one language's
  // words. In each case the lexicon has to come out empty, with no entry left for "x".
  for (const char* json : {"", "not json", "[]", "{\"languages\": []}", "{\"languages\": {\"x\": 3}}"}) {
    const CodeSyntaxLexicon lexicon = CodeSyntaxLexicon::fromJson(json);
    EXPECT_TRUE(lexicon.isEmpty()) << json;
    // The snippet is the one that reads as Python with the shipped lexicon, so the empty result
    // here is due to the lexicon: the marks in the code name no language when no list backs them.
    EXPECT_TRUE(codeSyntaxOf(kPython, lexicon).languages.isEmpty()) << json;
  }
}

}  // namespace
}  // namespace korvel::analysis

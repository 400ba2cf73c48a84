/*
 * Tells the words code is written with apart from the words it is about, and names the languages a
 * sample shows by its marks. Both rest on fixed tables: word sets looked up by exact lower-case
 * word, and regular expressions run over the whole sample. The two halves meet in the caller:
 * codeSyntaxOf first takes languages from the marks, then hands its final list back with each word
 * to ask whether it is an idiom. The tables are function-local statics, built on first use and
 * only read afterwards, so calls need no set-up and share no changing state.
 */
#include "core/insights/code_idioms.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace korvel::analysis {
namespace {

// Splits one blank-separated literal into a set. Adjacent literals are joined by the compiler with
// nothing between them, so a list that runs over several source lines needs a blank at the end of
// each piece: "int16_t" directly followed by "int32_t" would become the single word
// "int16_tint32_t". Words must be written in lower case, since lookups compare exactly. Repeated
// words collapse, and doubled blanks add no empty word.
QSet<QString> setOf(const char* words) {
  QSet<QString> set;
  for (const QString& word : QString::fromLatin1(words).split(u' ', Qt::SkipEmptyParts)) set.insert(word);
  return set;
}

// Locals every language names alike.
const QSet<QString>& anyCode() {
  // A word belongs here only if it says nothing in whatever language it stands, because this set
  // is consulted without looking at the language.
  static const QSet<QString> words = setOf(
      "err ctx req res resp cfg conf buf tmp ptr obj args argv argc kwargs params opts val idx str num cnt msg "
      "src dst dest ret acc prev cur curr elem evt arr env data path name foo bar baz "
      // Generic names of what a loop or a call hands over.
      "row rows item items entry entries record records result results element value values attempt "
      "client request response body code url addr conn stmt raw len");
  return words;
}

// By the highlighter's language names; a family shares one entry.
const QHash<QString, QSet<QString>>& byLanguage() {
  // The family sets come before the table because its initializer copies them. Several "_t" names
  // here are also caught by the suffix rule in isCodeIdiom, which keeps its own list of the same
  // four C-like languages; a further one has to be added in both places.
  static const QSet<QString> cFamily = setOf(
      "stdio stdlib string stdint include size_t ssize_t uint8_t uint16_t uint32_t uint64_t int8_t int16_t "
      "int32_t int64_t printf fprintf sprintf snprintf malloc calloc realloc free fopen fclose fread fwrite "
      "fgets fputs memcpy memset strlen strcmp strcpy strncpy stderr stdout stdin std cout cerr endl main null "
      "stddef stdbool errno strerror perror exit_success exit_failure af_inet af_inet6 sock_stream sock_dgram "
      "sockaddr sockaddr_in sockaddr_in6 sin_family sin_port sin_addr s_addr htons htonl ntohs ntohl inet_pton inet_ntop "
      "strdup strndup");
  static const QSet<QString> jvm = setOf(
      "system out println string args main arraylist hashmap collectors tostring equals hashcode override "
      "oncreate savedinstancestate setcontentview findviewbyid bundle withcontext dispatchers launch "
      "coroutinescope viewmodelscope lifecyclescope exception");
  static const QSet<QString> jsFamily = setOf(
      "console log document window require module exports json promise then resolve reject next cb fn el "
      "props settimeout setinterval cleartimeout clearinterval addeventlistener removeeventlistener "
      "queryselector queryselectorall getelementbyid preventdefault stoppropagation dataset innerhtml "
      "textcontent classlist readonly process app");
  static const QSet<QString> shell = setOf(
      "sudo echo printf basename dirname mkdir rmdir rm cp mv cat ls cd test exit xargs tee sort uniq head "
      "tail cut tr chmod chown ln touch date sleep env export local seq wc grep sed awk dev null usr bin");
  // Keys must match the highlighter's names exactly. A language without an entry, such as "sql",
  // is no error: it just adds no words of its own to those of anyCode().
  static const QHash<QString, QSet<QString>> table{
      {QStringLiteral("go"),
       setOf("fmt os io ioutil http strings strconv errors context sync time log errorf sprintf printf println "
             "wg mu rw ok init main testing tests want got")},
      {QStringLiteral("rust"),
       setOf("std core alloc io fs fmt consts collections derive debug clone copy default partialeq eq hash "
             "unwrap expect crate mut vec println eprintln format main")},
      {QStringLiteral("python"),
       setOf("os sys re typing self cls init main print len str int dict list defaultdict namedtuple field "
             "property staticmethod classmethod getlogger basicconfig enumerate range zip open sorted isinstance app")},
      {QStringLiteral("java"), jvm},
      {QStringLiteral("kotlin"), jvm},
      // A build script's blocks and configurations.
      {QStringLiteral("gradle"),
       setOf("plugins implementation testimplementation api compileonly runtimeonly kapt mavencentral "
             "mavenlocal google gradlepluginportal usejunitplatform application mainclass tasks")},
      {QStringLiteral("awk"), setOf("print printf nr nf fs ofs rs begin end getline split substr length sprintf "
                                    "gsub sub match index tolower toupper srand rand int system close fflush")},
      {QStringLiteral("php"),
       setOf("pdo dbh mysqli stmt fetch_assoc htmlspecialchars isset json_decode json_encode curlopt_returntransfer "
             "curlopt_timeout curlopt_url curlopt_post curlopt_postfields curlopt_httpheader curlinfo_http_code")},
      // A Dockerfile's stages are named for their step.
      {QStringLiteral("dockerfile"), setOf("builder build base runtime final")},
      {QStringLiteral("bash"), shell},
      {QStringLiteral("shell"), shell},
      {QStringLiteral("javascript"), jsFamily},
      {QStringLiteral("typescript"), jsFamily},
      {QStringLiteral("cpp"), cFamily},
      {QStringLiteral("c"), cFamily},
      {QStringLiteral("arduino"), cFamily},
      {QStringLiteral("objectivec"), cFamily},
  };
  return table;
}

}  // namespace

// With no languages given, only the general words count: "ctx" is an idiom, "fmt" is not until
// "go" is among the languages. The answer reaches beyond the word itself, since codeSyntaxOf also
// asks it about what stands before a dot or "::". As "http" is listed for Go, "StatusNotFound" in
// "http.StatusNotFound" is put down to the library too.
bool isCodeIdiom(const QString& word, const QStringList& languages) {
  if (anyCode().contains(word)) return true;
  // C's types end in "_t" ("uint8_t", "pid_t", "time_t").
  static const QSet<QString> cLanguages{QStringLiteral("c"), QStringLiteral("cpp"), QStringLiteral("arduino"),
                                        QStringLiteral("objectivec")};
  // The size test keeps a bare "_t" from counting as a type. "pid_t" passes here for C although no
  // list holds it; for Python alone it falls through to the lookup below and fails.
  if (word.endsWith(QLatin1String("_t")) && word.size() > 2 &&
      std::any_of(languages.begin(), languages.end(), [](const QString& l) { return cLanguages.contains(l); }))
    return true;
  return std::any_of(languages.begin(), languages.end(),
                     [&](const QString& language) { return byLanguage().value(language).contains(word); });
}

// Returns each language once, in the order of the table's rows, which is no ranking by strength.
// An empty result means no mark was found, and the caller then guesses from keyword lists instead.
QStringList languagesMarkedIn(QStringView code, bool strongOnly) {
  struct Marks {
    const char* language;
    QRegularExpression pattern;
    // Set on rows whose match is weak evidence. "if (a && b)" yields "bash" by default and nothing
    // with strongOnly, which is how the caller learns that a better guess may outweigh the marks.
    bool shared = false;  // many languages write it alike
  };
  // Multiline matching lets "^" and "$" hold at each line; without it a pattern such as Go's
  // package line would match only when the sample is that one line. The dot still stops at a
  // line's end, so patterns that span lines use "[\s\S]" instead.
  const auto marks = [](const char* pattern, bool anyCase = false) {
    QRegularExpression::PatternOptions options = QRegularExpression::MultilineOption;
    if (anyCase) options |= QRegularExpression::CaseInsensitiveOption;
    return QRegularExpression(QString::fromLatin1(pattern), options);
  };
  // A language may have two rows, one for marks of its own and one for shared marks. Where a
  // pattern is split over two literals, the first ends in "|" or inside a group that the second
  // completes. Dropping the second piece of the Python pattern would leave an empty alternative,
  // which matches any text and would mark everything as Python.
  static const QList<Marks> table{
      {"go", marks(R"(\bfunc\b|:=|^\s*package\s+\w+\s*$|\bfmt\.|\bdefer\b|\bchan\b)")},
      {"rust", marks(R"(\bfn\s+\w+\s*\(|\blet\s+mut\b|#\[derive|\bimpl\b|&self\b|\w::\w+\s*\()")},
      {"python", marks(R"(^\s*from\s+[\w.]+\s+import\b|^\s*import\s+\w+\s*$|\belif\b|)"
                       R"(\[[^\]]*\bfor\s+\w+\s+in\b|\b__\w+__\b)")},
      {"python", marks(R"(^\s*def\s+\w+\s*\(|\bself\.)"), true},
      {"javascript", marks(R"(\bconst\s+\w+\s*=|\brequire\(|\bdocument\.)")},
      {"javascript", marks(R"(=>|\bfunction\b|\bawait\b)"), true},
      {"typescript", marks(R"(\binterface\s+\w+\s*\{)")},
      {"typescript", marks(R"(:\s*(string|number|boolean)\b)"), true},
      {"kotlin", marks(R"(\bfun\s+[\w.<>]+\s*\(|\b(val|var)\s+\w+\s*:\s*[A-Z]|\bdata\s+class\b|\bsuspend\s+fun\b)")},
      {"java", marks(R"(\bpublic\s+(static|class|final|void)\b|\bSystem\.out\b|\w+::\w+\))")},
      {"cpp", marks(R"(^\s*#include\s*<|\bint\s+main\s*\(|\bsize_t\b|\bstd::|\bsizeof\b|\bstruct\s+\w+\s+\*?\w+\s*[=;])")},
      {"php", marks(R"(^\s*<\?php|\$\w+->\w)")},
      {"php", marks(R"(\$\w+\s*=[^=])"), true},
      {"bash", marks(R"(^#!\s*/\S*(ba)?sh\b|^\s*(fi|done|esac)\b|^\s*(sudo|git|docker|find|rsync)\s|)"
                     R"(\|\s*(sort|uniq|head|tail|grep|awk|sed|cut|wc|xargs|tee)\b|(^|\|)\s*(awk|sed)\s+['-])")},
      {"bash", marks(R"(\$\(|&&|\|\|)"), true},
      {"awk", marks(R"(\bawk\s+'|\bNR\b|\bEND\s*\{|\bBEGIN\s*\{)")},
      // An image, then an instruction that builds on it.
      {"dockerfile", marks(R"(^\s*FROM\s+\S+.*$[\s\S]*^\s*(RUN|COPY|ADD|WORKDIR|CMD|ENTRYPOINT|EXPOSE)\s)")},
      {"gradle", marks(R"(^\s*(plugins|dependencies|repositories|buildscript|allprojects)\s*\{)")},
      // A method with its return type, a class's interface, a message to an object.
      {"objectivec", marks(R"(^\s*[-+]\s*\(\w+\s*\*?\)\s*\w+|^\s*@(interface|implementation|property)\b|\[(super|self)\s+\w+)")},
      // Packages loaded by a call, a pipe of calls.
      {"r", marks(R"(^\s*(library|require)\(\w+\)\s*$|%>%)")},
      // A module's head, a type signature.
      {"haskell", marks(R"(^\s*module\s+[\w.]+(\s*\([^)]*\))?\s+where\b|^\w+\s*::\s*[\w\[(])")},
      // A target with its recipe, indented by a tab.
      {"makefile", marks(R"(^\.PHONY\s*:|^[\w./%$()-]+\s*:[^=\n]*\n\t\S)")},
      // A function whose arguments carry their types after "::".
      {"julia", marks(R"(^\s*function\s+[\w.!]+\([^)]*\w::\w[^)]*\)\s*$)")},
      // A style sheet: a rule's selectors, then a declaration ending in ";".
      {"css", marks(R"(^\s*[.#:@\[\]\w*>+~,\s-]+\{\s*$\n^\s*-?[a-z][\w-]*\s*:(?!:)\s*[^;{}]+;\s*$)")},
      // TOML and INI: a "[section]" line, then "key = value" lines.
      {"ini", marks(R"(^\s*\[[\w.-]+\]\s*$[\s\S]*^\s*[\w.-]+\s*=\s*\S)")},
      // A program's divisions.
      {"cobol", marks(R"(^\s*(IDENTIFICATION|ENVIRONMENT|DATA|PROCEDURE)\s+DIVISION\s*\.)", true)},
      {"sql", marks(R"(\bselect\b[\s\S]*\bfrom\b|\bupdate\s+\w+\s+set\b|\binsert\s+into\b|\bcreate\s+(table|)"
                    R"(unique\s+index|index)\b|\bdelete\s+from\b)",
                    true)},
  };
  QStringList found;
  const QString text = code.toString();
  for (const Marks& mark : table) {
    const QString language = QString::fromLatin1(mark.language);
    // The cheap tests stand before the match, so a skipped row costs no search. Once a language's
    // first row has matched, its second is not tried.
    if ((!strongOnly || !mark.shared) && !found.contains(language) && mark.pattern.match(text).hasMatch())
      found << language;
  }
  return found;
}

// The substring test takes in dialect names such as "mysql" and "plsql" along with "sql" itself.
// "n1ql" does not contain "sql" and so needs its own comparison. Case matters, so names must come
// in the highlighter's lower case.
bool isQueryLanguage(const QString& language) {
  return language.contains(QLatin1String("sql")) || language == QLatin1String("n1ql");
}

}  // namespace korvel::analysis

#include "core/database/search_tokenizers.h"

#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/database/search_query.h"
#include "core/database/search_words.h"
#include "core/utils/search_folding.h"

namespace korvel {
namespace {

using TokenCallback = int (*)(void*, int, const char*, int, int, int);

bool isAscii(const char* text, qsizetype size) {
  for (qsizetype i = 0; i < size; ++i)
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  return true;
}

void appendLowerAscii(std::string& out, const char* text, qsizetype size) {
  const size_t at = out.size();
  out.resize(at + static_cast<size_t>(size));
  char* to = out.data() + at;
  for (qsizetype i = 0; i < size; ++i) {
    const char c = text[i];
    to[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  }
}

// Folded forms of the words met lately on this thread: texts repeat their
// words, and folding one takes three normalisations.
class FoldCache {
 public:
  const std::string& folded(const char* text, qsizetype size) {
    std::string key(text, static_cast<size_t>(size));
    if (const auto it = known_.find(key); it != known_.end()) return it->second;
    if (known_.size() >= kKept) known_.clear();
    const QByteArray folded = text::foldedForSearch(QString::fromUtf8(text, size)).toUtf8();
    return known_.emplace(std::move(key), std::string(folded.constData(), static_cast<size_t>(folded.size())))
        .first->second;
  }

 private:
  static constexpr size_t kKept = 16384;
  std::unordered_map<std::string, std::string> known_;
};

FoldCache& foldCache() {
  thread_local FoldCache cache;
  return cache;
}

// The folded form of a piece's text, in UTF-8.
void appendFolded(std::string& out, const char* text, qsizetype size) {
  if (isAscii(text, size)) {
    appendLowerAscii(out, text, size);
    return;
  }
  out += foldCache().folded(text, size);
}

// An emoji is searched as its picture alone: without skin tone, variation
// selector or joiner ("👍🏽" finds "👍").
void appendEmoji(std::string& out, const char* text, qsizetype size) {
  const QString emoji = QString::fromUtf8(text, size);
  for (const char32_t c : emoji.toUcs4()) {
    const bool picture = (c >= 0x1f1e6 && c <= 0x1f1ff) || (c >= 0x80 && c != 0x200d && !(c >= 0xfe00 && c <= 0xfe0f) &&
                                                             !(c >= 0x1f3fb && c <= 0x1f3ff) &&
                                                             !(c >= 0xe0020 && c <= 0xe007f) &&
                                                             QChar::category(c) != QChar::Mark_NonSpacing &&
                                                             QChar::category(c) != QChar::Mark_Enclosing);
    if (!picture) continue;
    const QByteArray bytes = QString::fromUcs4(&c, 1).toUtf8();
    out.append(bytes.constData(), static_cast<size_t>(bytes.size()));
  }
}

int createTokenizer(void*, const char**, int, Fts5Tokenizer** out) {
  // The tokenizers keep no state: any non-null handle serves.
  static int handle = 0;
  *out = reinterpret_cast<Fts5Tokenizer*>(&handle);
  return SQLITE_OK;
}

void deleteTokenizer(Fts5Tokenizer*) {}

bool isAsciiLetterOrDigit(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A text of ASCII alone (most of them): its words are its runs of letters and
// digits, lower-cased.
int tokenizeAsciiWords(void* context, const char* text, int size, TokenCallback onToken) {
  std::string long_;
  char lower[64];
  for (int at = 0; at < size;) {
    while (at < size && !isAsciiLetterOrDigit(static_cast<unsigned char>(text[at]))) ++at;
    const int start = at;
    while (at < size && isAsciiLetterOrDigit(static_cast<unsigned char>(text[at]))) ++at;
    const int length = at - start;
    if (length == 0) break;
    char* to = lower;
    if (length > 64) {
      long_.resize(static_cast<size_t>(length));
      to = long_.data();
    }
    for (int i = 0; i < length; ++i) {
      const char c = text[start + i];
      to[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    }
    if (const int rc = onToken(context, 0, to, length, start, at); rc != SQLITE_OK) return rc;
  }
  return SQLITE_OK;
}

int tokenizeWords(Fts5Tokenizer*, void* context, int, const char* text, int size, TokenCallback onToken) {
  if (!text || size <= 0) return SQLITE_OK;
  if (isAscii(text, size)) return tokenizeAsciiWords(context, text, size, onToken);
  int rc = SQLITE_OK;
  std::string token;
  search::scanUtf8(text, size, [&](const search::WordPiece& piece) {
    if (rc != SQLITE_OK || piece.kind == search::PieceKind::unspaced) return;
    const char* start = text + piece.start;
    const qsizetype length = piece.end - piece.start;
    // Most words are short and ASCII: lower-cased on the stack.
    if (piece.kind == search::PieceKind::spaced && length <= 64) {
      char lower[64];
      qsizetype i = 0;
      for (; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(start[i]);
        if (byte >= 0x80) break;
        lower[i] = static_cast<char>((byte >= 'A' && byte <= 'Z') ? byte + 32 : byte);
      }
      if (i == length) {
        rc = onToken(context, 0, lower, static_cast<int>(length), static_cast<int>(piece.start),
                     static_cast<int>(piece.end));
        return;
      }
    }
    token.clear();
    if (piece.kind == search::PieceKind::emoji) {
      appendEmoji(token, start, length);
    } else {
      appendFolded(token, start, length);
    }
    if (token.empty()) return;
    rc = onToken(context, 0, token.data(), static_cast<int>(token.size()), static_cast<int>(piece.start),
                 static_cast<int>(piece.end));
  });
  return rc;
}

// One folded character of a run and the bytes of the original it came from.
struct FoldedCharacter {
  char utf8[4];  // one code point
  int length;
  int start;
  int end;
};

void pushCharacter(std::vector<FoldedCharacter>& out, const char* utf8, int length, int start, int end) {
  FoldedCharacter character{};
  character.length = std::min(length, 4);
  for (int i = 0; i < character.length; ++i) character.utf8[i] = utf8[i];
  character.start = start;
  character.end = end;
  out.push_back(character);
}

// The folded characters of the run [start, end) of `text`, each cluster (a
// character with its marks) folded as one.
void foldRun(const char* text, qsizetype start, qsizetype end, std::vector<FoldedCharacter>& out) {
  char32_t c = 0;
  qsizetype width = start < end ? search::decodeUtf8(text, end, start, c) : 0;
  for (qsizetype at = start; at < end;) {
    // The character and the marks after it; the character after them is
    // read once, for the next round.
    qsizetype next = at + width;
    char32_t following = 0;
    qsizetype followingWidth = 0;
    while (next < end) {
      followingWidth = search::decodeUtf8(text, end, next, following);
      if (!search::extendsCharacter(following)) break;
      next += followingWidth;
      followingWidth = 0;
    }
    const int clusterStart = static_cast<int>(at);
    const int clusterEnd = static_cast<int>(next);
    const char* cluster = text + at;
    const qsizetype length = next - at;
    const bool alone = length == width;
    const char32_t first = c;
    at = next;
    c = following;
    width = followingWidth;
    if (alone) {
      // A character alone: ASCII is lower-cased, the common ideographs,
      // kana, Hangul and Thai are themselves.
      if (first < 0x80) {
        const char lower = (first >= u'A' && first <= u'Z') ? static_cast<char>(first + 32) : static_cast<char>(first);
        pushCharacter(out, &lower, 1, clusterStart, clusterEnd);
        continue;
      }
      if (search::foldsToItself(first)) {
        pushCharacter(out, cluster, static_cast<int>(length), clusterStart, clusterEnd);
        continue;
      }
    }
    const std::string& folded = foldCache().folded(cluster, length);
    for (qsizetype i = 0; i < static_cast<qsizetype>(folded.size());) {
      char32_t f = 0;
      const qsizetype fw = search::decodeUtf8(folded.data(), static_cast<qsizetype>(folded.size()), i, f);
      pushCharacter(out, folded.data() + i, static_cast<int>(fw), clusterStart, clusterEnd);
      i += fw;
    }
  }
}

// A run of joined pieces, and whether it holds a script the trigram index serves.
struct Run {
  qsizetype start;
  qsizetype end;
  bool served;
};

std::vector<Run> runsOf(const char* text, qsizetype size) {
  std::vector<Run> runs;
  search::scanUtf8(text, size, [&](const search::WordPiece& piece) {
    if (piece.kind == search::PieceKind::emoji) return;
    const bool served = piece.kind == search::PieceKind::unspaced;
    if (piece.joined && !runs.empty() && runs.back().end == piece.start) {
      runs.back().end = piece.end;
      runs.back().served = runs.back().served || served;
      return;
    }
    runs.push_back({piece.start, piece.end, served});
  });
  return runs;
}

int tokenizeTrigrams(Fts5Tokenizer*, void* context, int flags, const char* text, int size, TokenCallback onToken) {
  if (!text || size <= 0) return SQLITE_OK;
  const bool query = (flags & FTS5_TOKENIZE_QUERY) != 0;
  const std::vector<Run> runs = runsOf(text, size);
  int rc = SQLITE_OK;
  std::vector<FoldedCharacter> characters;
  std::string token;
  for (const Run& run : runs) {
    if (!run.served) continue;
    characters.clear();
    foldRun(text, run.start, run.end, characters);
    const size_t n = characters.size();
    if (n == 0) continue;
    // A query word shorter than a trigram is one token (searched as a
    // prefix); a longer one is the phrase of its whole trigrams.
    const size_t last = query ? (n >= 3 ? n - 3 : 0) : n - 1;
    for (size_t i = 0; i <= last && rc == SQLITE_OK; ++i) {
      const size_t width = std::min<size_t>(3, n - i);
      token.clear();
      for (size_t k = 0; k < width; ++k)
        token.append(characters[i + k].utf8, static_cast<size_t>(characters[i + k].length));
      // A token stands for the character it begins at: the engine's
      // highlights need token ranges that do not overlap.
      rc = onToken(context, 0, token.data(), static_cast<int>(token.size()), characters[i].start, characters[i].end);
    }
    if (rc != SQLITE_OK) break;
  }
  return rc;
}

}  // namespace

qsizetype trigramQueryLength(const QString& word) {
  const QByteArray utf8 = word.toUtf8();
  std::vector<FoldedCharacter> characters;
  for (const Run& run : runsOf(utf8.constData(), utf8.size()))
    if (run.served) foldRun(utf8.constData(), run.start, run.end, characters);
  return static_cast<qsizetype>(characters.size());
}

fts5_api* fts5Of(sqlite3* db) {
  fts5_api* api = nullptr;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &stmt, nullptr) != SQLITE_OK) return nullptr;
  sqlite3_bind_pointer(stmt, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
  sqlite3_step(stmt);
  sqlite3_finalize(stmt);
  return api;
}

namespace {

// korvel_snippet_column(table): the column a row's snippet is taken from —
// the payload, the article text or the summary (columns 1, 6 and 5), in that
// order, when a searched phrase is found there; otherwise -1, the column the
// snippet function finds best. Read from the row's hits, without tokenizing.
void snippetColumn(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int, sqlite3_value**) {
  int instances = 0;
  int rc = api->xInstCount(fts, &instances);
  bool in[7] = {};
  for (int i = 0; rc == SQLITE_OK && i < instances; ++i) {
    int phrase = 0;
    int column = 0;
    int offset = 0;
    rc = api->xInst(fts, i, &phrase, &column, &offset);
    if (rc == SQLITE_OK && column >= 0 && column < 7) in[column] = true;
  }
  if (rc != SQLITE_OK) {
    sqlite3_result_error_code(context, rc);
    return;
  }
  for (int column : {1, 6, 5}) {
    if (in[column]) {
      sqlite3_result_int(context, column);
      return;
    }
  }
  sqlite3_result_int(context, -1);
}

// korvel_holds_term(term, prefix, column, ...): 1 when one of the columns
// holds the term as typed, signs included (search::holdsTypedTerm; `prefix`
// lets its last word go on), else 0.
void holdsTermFunction(sqlite3_context* context, int count, sqlite3_value** values) {
  if (count < 2 || sqlite3_value_type(values[0]) != SQLITE_TEXT) {
    sqlite3_result_int(context, 0);
    return;
  }
  const QString term = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(values[0])),
                                         sqlite3_value_bytes(values[0]));
  const bool prefix = sqlite3_value_int(values[1]) != 0;
  if (term.isEmpty()) {
    sqlite3_result_int(context, 0);
    return;
  }
  for (int i = 2; i < count; ++i) {
    if (sqlite3_value_type(values[i]) != SQLITE_TEXT) continue;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(values[i])),
                                           sqlite3_value_bytes(values[i]));
    if (search::holdsTypedTerm(text, term, prefix)) {
      sqlite3_result_int(context, 1);
      return;
    }
  }
  sqlite3_result_int(context, 0);
}

int registerWithConnection(sqlite3* db, char**, const sqlite3_api_routines*) {
  registerSearchTokenizers(db);
  // A connection without them still opens: statements that need them fail
  // with the engine's "no such tokenizer".
  return SQLITE_OK;
}

}  // namespace

bool registerSearchTokenizers(sqlite3* db) {
  fts5_api* api = fts5Of(db);
  if (!api) return false;
  static fts5_tokenizer words{createTokenizer, deleteTokenizer, tokenizeWords};
  static fts5_tokenizer trigrams{createTokenizer, deleteTokenizer, tokenizeTrigrams};
  return api->xCreateTokenizer(api, kWordTokenizer, nullptr, &words, nullptr) == SQLITE_OK &&
         api->xCreateTokenizer(api, kTrigramTokenizer, nullptr, &trigrams, nullptr) == SQLITE_OK &&
         api->xCreateFunction(api, "korvel_snippet_column", nullptr, snippetColumn, nullptr) == SQLITE_OK &&
         sqlite3_create_function_v2(db, "korvel_holds_term", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                    holdsTermFunction, nullptr, nullptr, nullptr) == SQLITE_OK;
}

void registerSearchTokenizersWithEveryConnection() {
  static std::once_flag once;
  std::call_once(once, [] {
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&registerWithConnection));
  });
}

}  // namespace korvel

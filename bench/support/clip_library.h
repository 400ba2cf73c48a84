#pragma once

// Clip libraries for the benchmarks, built once per run in a temporary folder.
//
// Set KORVEL_BENCH_LIBRARIES to a folder to keep the libraries between runs.
// The file is created by `KorvelDatabase` (so it has the application's schema
// and triggers), then filled through plain SQL in large transactions: a 1M-clip
// library takes well under a minute this way, where the per-clip save path
// would take far longer. The text follows a skewed vocabulary of made-up words
// (a few very frequent, most rare), with three marker words in a known share
// of the clips, so searches can be measured per kind of term:
//
//   rare      "zephyr"  in 0.1 % of the clips
//   common    "garden"  in 22 %
//   frequent  "the"     in 74 %
//
// 10 % of the clips have a tag, a third keywords, 2 % a long article text and
// 1 % are archived. `unspacedClipLibrary` is the same written in Chinese.
//
// A themed library (`themes` > 0) gives each clip one of that many themes,
// each with its own dozen words, and writes the clip mostly in its theme's
// words: the review finds one topic per theme, so the history view's keyword
// map fills up (16 themes give it its largest size), as with a user's own
// varied library. The marker words keep their shares.

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/database/korvel_database.h"

namespace korvel::bench {

// The folder of this run's libraries: a temporary one, or the folder named by
// KORVEL_BENCH_LIBRARIES, whose libraries are kept and reused by later runs.
inline QString libraryFolder() {
  static QTemporaryDir temporary;
  const QString kept = qEnvironmentVariable("KORVEL_BENCH_LIBRARIES");
  return kept.isEmpty() ? temporary.path() : kept;
}

// A vocabulary of made-up words drawn with Zipf-like frequencies. The marker
// words share no prefix with them (their letters are not used here).
class Vocabulary {
 public:
  explicit Vocabulary(unsigned seed) : random_(seed) {
    const char* syllables[] = {"ka", "lo", "mi", "nu", "pe", "ra", "si", "to", "vu", "be", "do", "fi", "ko", "ma"};
    std::uniform_int_distribution<int> pick(0, 13);
    std::uniform_int_distribution<int> length(2, 4);
    std::map<std::string, bool> seen;
    while (words_.size() < 30000) {
      std::string word;
      for (int i = length(random_); i > 0; --i) word += syllables[pick(random_)];
      if (!seen.emplace(word, true).second) continue;
      words_.push_back(word);
    }
    double total = 0;
    for (size_t rank = 0; rank < words_.size(); ++rank) {
      total += 1.0 / std::pow(static_cast<double>(rank + 1), 1.05);
      cumulative_.push_back(total);
    }
  }

  std::string word() {
    const double at = std::uniform_real_distribution<double>(0, cumulative_.back())(random_);
    return words_[static_cast<size_t>(std::lower_bound(cumulative_.begin(), cumulative_.end(), at) - cumulative_.begin())];
  }
  std::string words(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
      if (i) out += ' ';
      out += word();
    }
    return out;
  }
  // The word of rank `rank` (0 the most frequent).
  const std::string& at(size_t rank) const { return words_.at(rank); }
  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool chance(double share) { return std::uniform_real_distribution<double>(0, 1)(random_) < share; }

 private:
  std::mt19937 random_;
  std::vector<std::string> words_;
  std::vector<double> cumulative_;
};

inline void check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(db));
}

// A clip's text in theme `theme`: mostly words of its own (rare words of
// the vocabulary, a dozen per theme), a few common ones.
inline std::string themedText(Vocabulary& vocabulary, int theme) {
  constexpr int kThemeWords = 12;
  std::string out;
  for (int i = vocabulary.between(8, 14); i > 0; --i) {
    if (!out.empty()) out += ' ';
    out += vocabulary.at(size_t(2000 + theme * kThemeWords + vocabulary.between(0, kThemeWords - 1)));
  }
  return out + ' ' + vocabulary.words(vocabulary.between(2, 6));
}

// Adds `count` clips (ids "clip-<n>" from `first`) to the library at `path`,
// written in `themes` themes when that is above 0.
inline void appendClips(const QString& path, int first, int count, int themes = 0) {
  sqlite3* db = nullptr;
  check(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
  sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  check(sqlite3_prepare_v2(db,
                           "INSERT INTO clip_events (id, timestamp, event_type, content_type, payload, content_hash, "
                           "tag, source_app, extracted_keywords, article_text, is_archived) "
                           "VALUES (?, ?, 'created', 'text', ?, ?, ?, ?, ?, ?, ?)",
                           -1, &insert, nullptr),
        db);
  Vocabulary vocabulary(static_cast<unsigned>(first + 1));
  const auto bindText = [insert](int index, const std::string& text) {
    sqlite3_bind_text(insert, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  };
  for (int done = 0; done < count;) {
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    for (int batch = 0; batch < 50000 && done < count; ++batch, ++done) {
      const int n = first + done;
      std::string payload =
          themes > 0 ? themedText(vocabulary, n % themes) : vocabulary.words(vocabulary.between(5, 60));
      if (vocabulary.chance(0.74)) payload += " the";
      if (vocabulary.chance(0.22)) payload = "garden " + payload;
      if (n % 1000 == 7) payload += " zephyr";
      const std::string id = "clip-" + std::to_string(n);
      sqlite3_reset(insert);
      bindText(1, id);
      sqlite3_bind_int64(insert, 2, 1600000000 + n);
      bindText(3, payload);
      bindText(4, "hash-" + id);
      if (n % 10 == 0) bindText(5, vocabulary.word()); else sqlite3_bind_null(insert, 5);
      if (n % 4 == 0) bindText(6, "Terminal"); else sqlite3_bind_null(insert, 6);
      if (n % 3 == 0) bindText(7, vocabulary.words(3)); else sqlite3_bind_null(insert, 7);
      if (n % 50 == 0) bindText(8, vocabulary.words(400)); else sqlite3_bind_null(insert, 8);
      sqlite3_bind_int(insert, 9, n % 100 == 99 ? 1 : 0);
      check(sqlite3_step(insert), db);
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// A vocabulary of made-up Chinese words (one to three ideographs, Zipf-like
// frequencies), none holding a character of the marker words.
class UnspacedVocabulary {
 public:
  explicit UnspacedVocabulary(unsigned seed) : random_(seed) {
    // Common ideographs, without 麒麟花园我们.
    const std::u32string pool =
        U"的一是不了人在有他这中大来上国个到说时要就出会可也你对生能而子那得于着下自之年过发后作里用道行所然家种事成方多"
        U"经么去法学如都同现当没动面起看定天分还进好小部其些主样理心她本前开但因只从想实日军者意无力它与长把机十民第公此已工"
        U"使情明性知全三又关点正业外将两高间由问很最重并物手应战向头文体政美相见被利什二等产或新己制身果加西斯月话合回特代内"
        U"信表化老给世位次度门任常先海通教儿原东声提立及比员解水名真论处走义各入几口认条平系气题活尔更别打女变四神总何电数安"
        U"少报才结反受目太量再感建务做接必场件计管期市直德资命山金指克许统区保至队形社便空决治展马科司五基眼书非则听白却界达";
    std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
    std::uniform_int_distribution<int> length(1, 3);
    std::map<std::u32string, bool> seen;
    while (words_.size() < 30000) {
      std::u32string word;
      for (int i = length(random_); i > 0; --i) word += pool[pick(random_)];
      if (!seen.emplace(word, true).second) continue;
      words_.push_back(QString::fromStdU32String(word).toStdString());
    }
    double total = 0;
    for (size_t rank = 0; rank < words_.size(); ++rank) {
      total += 1.0 / std::pow(static_cast<double>(rank + 1), 1.05);
      cumulative_.push_back(total);
    }
  }

  const std::string& word() {
    const double at = std::uniform_real_distribution<double>(0, cumulative_.back())(random_);
    return words_[static_cast<size_t>(std::lower_bound(cumulative_.begin(), cumulative_.end(), at) - cumulative_.begin())];
  }
  // `count` words written without spaces, with a comma or a full stop now and then.
  std::string text(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
      out += word();
      if (chance(0.08)) out += chance(0.5) ? "，" : "。";
    }
    return out;
  }
  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool chance(double share) { return std::uniform_real_distribution<double>(0, 1)(random_) < share; }

 private:
  std::mt19937 random_;
  std::vector<std::string> words_;
  std::vector<double> cumulative_;
};

// Adds `count` clips written in Chinese (ids "clip-<n>" from `first`), with
// marker words in known shares: "麒麟" in 0.1 % of the clips, "花园" in 22 %,
// "我们" in 74 %. Tags, keywords, long articles and archived clips as above.
inline void appendUnspacedClips(const QString& path, int first, int count) {
  sqlite3* db = nullptr;
  check(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
  sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  check(sqlite3_prepare_v2(db,
                           "INSERT INTO clip_events (id, timestamp, event_type, content_type, payload, content_hash, "
                           "tag, source_app, extracted_keywords, article_text, is_archived) "
                           "VALUES (?, ?, 'created', 'text', ?, ?, ?, ?, ?, ?, ?)",
                           -1, &insert, nullptr),
        db);
  UnspacedVocabulary vocabulary(static_cast<unsigned>(first + 1));
  const auto bindText = [insert](int index, const std::string& text) {
    sqlite3_bind_text(insert, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  };
  for (int done = 0; done < count;) {
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    for (int batch = 0; batch < 50000 && done < count; ++batch, ++done) {
      const int n = first + done;
      std::string payload = vocabulary.text(vocabulary.between(3, 40));
      if (vocabulary.chance(0.74)) payload += "我们" + vocabulary.text(2);
      if (vocabulary.chance(0.22)) payload = "花园" + payload;
      if (n % 1000 == 7) payload += "麒麟";
      const std::string id = "clip-" + std::to_string(n);
      sqlite3_reset(insert);
      bindText(1, id);
      sqlite3_bind_int64(insert, 2, 1600000000 + n);
      bindText(3, payload);
      bindText(4, "hash-" + id);
      if (n % 10 == 0) bindText(5, vocabulary.word()); else sqlite3_bind_null(insert, 5);
      if (n % 4 == 0) bindText(6, "Terminal"); else sqlite3_bind_null(insert, 6);
      if (n % 3 == 0) bindText(7, vocabulary.word() + ", " + vocabulary.word() + ", " + vocabulary.word());
      else sqlite3_bind_null(insert, 7);
      if (n % 50 == 0) bindText(8, vocabulary.text(400)); else sqlite3_bind_null(insert, 8);
      sqlite3_bind_int(insert, 9, n % 100 == 99 ? 1 : 0);
      check(sqlite3_step(insert), db);
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// Creates an empty library with the application's schema at `path`.
inline void createLibrary(const QString& path) {
  KorvelDatabase db({.path = path});
  auto done = db.run([](DatabaseConnection&) { return 0; });
  while (!done.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The library of `clips` clips (in `themes` themes, if any) for this run, built on first use.
inline QString clipLibrary(int clips, int themes = 0) {
  static std::map<std::pair<int, int>, QString> built;
  if (auto it = built.find({clips, themes}); it != built.end()) return it->second;
  const QString path = libraryFolder() + (themes > 0 ? QStringLiteral("/library_%1_themes_%2.sqlite").arg(clips).arg(themes)
                                                     : QStringLiteral("/library_%1.sqlite").arg(clips));
  if (!QFile::exists(path)) {
    createLibrary(path + ".part");
    appendClips(path + ".part", 0, clips, themes);
    QFile::rename(path + ".part", path);
  }
  built[{clips, themes}] = path;
  return path;
}

// The library of `clips` clips written in Chinese (appendUnspacedClips), built on first use.
inline QString unspacedClipLibrary(int clips) {
  static std::map<int, QString> built;
  if (auto it = built.find(clips); it != built.end()) return it->second;
  const QString path = libraryFolder() + QStringLiteral("/library_%1_chinese.sqlite").arg(clips);
  if (!QFile::exists(path)) {
    createLibrary(path + ".part");
    appendUnspacedClips(path + ".part", 0, clips);
    QFile::rename(path + ".part", path);
  }
  built[clips] = path;
  return path;
}

// A private copy of the library of `clips` clips, for benchmarks that write.
inline QString copyOfLibrary(int clips, const QString& name) {
  const QString source = clipLibrary(clips);
  const QString path = libraryFolder() + '/' + name + QStringLiteral("_%1.sqlite").arg(clips);
  QFile::remove(path);
  QFile::remove(path + "-wal");
  QFile::remove(path + "-shm");
  if (!QFile::copy(source, path)) throw std::runtime_error("cannot copy the library");
  return path;
}

}  // namespace korvel::bench

#pragma once

// Screening the library again when the screening rules have changed. A clip
// stored before a secret's shape was screened kept the secret in the clear:
// in its keywords and summary, the library's vocabulary, the map and the
// themes. The library remembers which version of the rules
// (`SafetyGate::rulesVersion`) it was last screened with; while that is
// older, its clips are screened again in the background, in steps of a
// bounded number of clips and bytes through the enrichment queue (which
// never blocks the window and gives way to copies and imports), each step
// in one transaction that also records how far the pass has come, so a pass
// stopped by a quit goes on where it was at the next start.
//
// A clip the rules now find sensitive, in its payload or in a file's or a
// picture's own text, is treated as at capture: tagged "#Sensitive" (shown
// only by its masked label), its keywords, categories, summary, link
// metadata and (but for a file's own text, kept as a copied text's payload
// is) article text removed, the terms of its secrets taken out of the
// vocabulary and its links (its other counted terms count one less), and the
// saved themes dropped so the map is worked out again without it. A clip
// that stays clear loses the keywords that read as random
// (core/utils/random_text.h), from its row and from the vocabulary and its
// links alike. Clips already "#Sensitive" or "#Binary" are left as they are.

#include <QFuture>
#include <QObject>
#include <QString>

#include <optional>

#include "core/providers/provider_container.h"
#include "core/utils/ui_task.h"

namespace korvel {

class KorvelDatabase;
class WorkloadQueue;

// How far a pass is, as the library keeps it.
struct LibraryScreening {
  int screenedVersion = 0;  // the rules the whole library was last screened with (0: never)
  int passVersion = 0;      // the rules of the pass under way
  qint64 nextRowid = 0;     // the pass goes on after this clip row
};

// What one pass did.
struct LibraryRescreenReport {
  int screened = 0;  // clips screened
  int masked = 0;    // clips found sensitive and masked
  int steps = 0;
};

// A step covers at most `clipsPerStep` clips, and past its first clip no
// more than `charactersPerStep` characters of their texts.
struct LibraryRescreenOptions {
  int clipsPerStep = 200;
  qint64 charactersPerStep = 2 * 1024 * 1024;
};

class LibraryRescreen : public QObject {
 public:
  using Options = LibraryRescreenOptions;

  LibraryRescreen(KorvelDatabase& database, WorkloadQueue& queue, Options options = {}, QObject* parent = nullptr);

  // Screens the library again unless it was screened with `rulesVersion`
  // already; finishes when the pass has (or at once). A second call while a
  // pass runs joins it.
  QFuture<LibraryRescreenReport> run(int rulesVersion);

  // What the library keeps of the screening.
  static QFuture<LibraryScreening> readState(KorvelDatabase& database);

 private:
  struct StepOutcome {
    int screened = 0;
    int masked = 0;
    qint64 lastRowid = 0;
    bool reachedEnd = false;
  };

  UiTask<LibraryRescreenReport> pass(int rulesVersion);
  UiTask<StepOutcome> step(int rulesVersion, int screenedBefore, qint64 after);

  KorvelDatabase& database_;
  WorkloadQueue& queue_;
  Options options_;
  std::optional<QFuture<LibraryRescreenReport>> running_;
};

// The main window's, on the application's database and enrichment queue.
extern const Provider<LibraryRescreen> libraryRescreenProvider;

}  // namespace korvel

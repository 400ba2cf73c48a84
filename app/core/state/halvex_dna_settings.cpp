/*
 * Holds the map settings in memory, loads them from the preference store and saves them back after
 * a delay. The constructor starts the load, which first reads the standard lexicon and then merges
 * stored values into the state, leaving alone what the user has changed meanwhile. Setters change
 * the state at once through apply and then arm one shared save timer. Saves are held until the
 * load succeeds, so defaults cannot overwrite stored values. Changes to the lexicon or the two
 * insight switches are also passed on to the insight code, and single-word edits and clearing can
 * be undone.
 */
#include "core/state/halvex_dna_settings.h"

#include <QPointer>
#include <QPromise>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <limits>

#include "core/async/future_utils.h"
#include "core/insights/local_signals.h"
#include "core/insights/nudge_engine.h"
#include "core/utils/future_watch.h"
#include "core/utils/text_words.h"
#include "core/utils/word_case.h"

namespace korvel {

namespace {

// Bit positions in changedBeforeLoad_, one per setting. They are not written to the store, so
// their order may change, but a new setting needs a bit here, in apply and in applyStored.
enum Field { kWordTagMode, kNodeSpacing, kGraphScale, kZoom, kLexicon, kNsfw, kSensitivity, kMinCluster, kApply, kBioglow };

QString key(const char* name) { return QString::fromLatin1(name); }

// Keeps the first-seen order and drops words that become equal once lower-cased: "Foo", "bar",
// "foo" gives "foo", "bar".
QStringList lowerCasedSet(const QStringList& words) {
  QStringList set;
  QSet<QString> seen;
  for (const QString& word : words) {
    const QString lower = word.toLower();
    if (seen.contains(lower)) continue;
    seen.insert(lower);
    set << lower;
  }
  return set;
}

void defaultInsightExclusions(const QStringList& words, bool nsfwFilterEnabled) {
  setInsightExclusionLexicon(words);
  setInsightNsfwFilterEnabled(nsfwFilterEnabled);
}

}  // namespace

const Provider<HalvexDnaSettingsNotifier> halvexDnaSettingsProvider{
    "halvexDnaSettingsProvider", [](ProviderContainer& c) {
      HalvexDnaSettingsDependencies deps;
      UndoNotifier* undo = &undoProvider(c);
      // The raw pointer is kept in the callback for as long as the settings notifier lives, so the
      // undo notifier must outlive its last lexicon edit.
      deps.pushUndo = [undo](const UndoableCommand& command) { undo->push(command); };
      return std::make_unique<HalvexDnaSettingsNotifier>(std::move(deps));
    }};

namespace {
// The routines leave out the words of this window's lexicon.
[[maybe_unused]] const bool registeredRoutineExclusionLexicon = [] {
  // Runs during static initialisation; the bool exists only to trigger it. The lexicon is read at
  // each call, so later edits are seen, and applyExclusionToInsights is not consulted here.
  routineExclusionLexicon() = [](ProviderContainer& container) {
    return halvexDnaSettingsProvider(container).state().exclusionLexicon;
  };
  return true;
}();
}  // namespace

HalvexDnaSettings HalvexDnaSettings::copyWith(const HalvexDnaSettingsChanges& changes) const {
  HalvexDnaSettings copy = *this;
  if (changes.wordTagMode) copy.wordTagMode = *changes.wordTagMode;
  if (changes.nodeSpacing) copy.nodeSpacing = *changes.nodeSpacing;
  if (changes.graphScale) copy.graphScale = *changes.graphScale;
  if (changes.zoom) copy.zoom = *changes.zoom;
  if (changes.exclusionLexicon) copy.exclusionLexicon = *changes.exclusionLexicon;
  if (changes.nsfwFilterEnabled) copy.nsfwFilterEnabled = *changes.nsfwFilterEnabled;
  if (changes.triageSensitivity) copy.triageSensitivity = *changes.triageSensitivity;
  if (changes.minClusterSize) copy.minClusterSize = *changes.minClusterSize;
  if (changes.applyExclusionToInsights) copy.applyExclusionToInsights = *changes.applyExclusionToInsights;
  if (changes.enableBioglowMatrixEffect) copy.enableBioglowMatrixEffect = *changes.enableBioglowMatrixEffect;
  // The whole copy is clamped, not only the changed fields. An out-of-range number that
  // applyStored put into the state is thus corrected by the next change, whichever field that
  // touches.
  copy.nodeSpacing = std::clamp(copy.nodeSpacing, kMinNodeSpacing, kMaxNodeSpacing);
  copy.zoom = std::clamp(copy.zoom, kMinZoom, kMaxZoom);
  copy.triageSensitivity = std::clamp(copy.triageSensitivity, kMinTriageSensitivity, kMaxTriageSensitivity);
  copy.minClusterSize = std::clamp(copy.minClusterSize, kMinClusterSize, kMaxClusterSize);
  return copy;
}

// The lexicon compares as a set, so the same words in another order are equal. A new setting must
// be added here, or two states that differ only in it count as the same.
bool HalvexDnaSettings::operator==(const HalvexDnaSettings& other) const {
  return wordTagMode == other.wordTagMode && nodeSpacing == other.nodeSpacing && graphScale == other.graphScale &&
         zoom == other.zoom && nsfwFilterEnabled == other.nsfwFilterEnabled &&
         triageSensitivity == other.triageSensitivity && minClusterSize == other.minClusterSize &&
         applyExclusionToInsights == other.applyExclusionToInsights &&
         enableBioglowMatrixEffect == other.enableBioglowMatrixEffect &&
         exclusionLexicon.size() == other.exclusionLexicon.size() &&
         QSet<QString>(exclusionLexicon.begin(), exclusionLexicon.end()) ==
             QSet<QString>(other.exclusionLexicon.begin(), other.exclusionLexicon.end());
}

bool HalvexDnaSettings::leavesOutOfInsights(const QString& keyword) const {
  // With the switch off or no words listed, no keyword is left out.
  if (!applyExclusionToInsights || exclusionLexicon.isEmpty()) return false;
  const QString k = text::keywordCase(keyword).trimmed();
  if (exclusionLexicon.contains(k)) return true;
  // The whole keyword was tried first, so a one-character keyword can still match. Among its
  // pieces, those of one character are passed over, so a listed single letter does not drop every
  // keyword that contains it as a separate word.
  const QStringList pieces = text::words(k);
  return std::any_of(pieces.begin(), pieces.end(),
                     [&](const QString& piece) { return piece.size() >= 2 && exclusionLexicon.contains(piece); });
}

// Must agree with operator==: equal settings need equal hashes, so a field may enter only in a
// form that equal values share.
size_t qHash(const HalvexDnaSettings& s, size_t seed) {
  QtPrivate::QHashCombine combine;
  size_t h = seed;
  h = combine(h, int(s.wordTagMode));
  h = combine(h, s.nodeSpacing);
  h = combine(h, int(s.graphScale));
  h = combine(h, s.zoom);
  h = combine(h, s.nsfwFilterEnabled);
  h = combine(h, s.triageSensitivity);
  h = combine(h, s.minClusterSize);
  h = combine(h, s.applyExclusionToInsights);
  h = combine(h, s.enableBioglowMatrixEffect);
  // A sum of the words' hashes does not depend on their order.
  size_t lexicon = 0;
  for (const QString& word : s.exclusionLexicon) lexicon += qHash(word, 0);
  return combine(h, lexicon);
}

HalvexDnaSettingsNotifier::HalvexDnaSettingsNotifier(HalvexDnaSettingsDependencies dependencies)
    : Notifier(HalvexDnaSettings{}), deps_(std::move(dependencies)) {
  // Set before the load starts, because applyStored calls it without testing for an empty
  // function.
  if (!deps_.setInsightExclusions) deps_.setInsightExclusions = defaultInsightExclusions;
  saveTimer_ = new QTimer(this);
  saveTimer_->setSingleShot(true);
  saveTimer_->setInterval(deps_.saveDelay);
  connect(saveTimer_, &QTimer::timeout, this, [this] {
    // Cleared before saving, so that the destructor or flushPendingSave does not save the same
    // change a second time.
    pendingSave_ = false;
    fireAndForget(persist(), QStringLiteral("Saving the map settings"));
  });
  loading_ = loadPersistedSettings();
  fireAndForget(loading_, QStringLiteral("Loading the map settings"));
}

HalvexDnaSettingsNotifier::~HalvexDnaSettingsNotifier() {
  saveTimer_->stop();
  // A change still waiting for the timer would be lost here. After a finished load, persist hands
  // the values to the store before it returns, so its future need not be awaited.
  if (pendingSave_) {
    pendingSave_ = false;
    persist();
  }
}

void HalvexDnaSettingsNotifier::apply(const HalvexDnaSettingsChanges& changes) {
  // Records which settings were touched while the load runs, so applyStored does not put the
  // stored value over the newer one. Once loaded, the marks are no longer needed.
  if (!loaded_) {
    if (changes.wordTagMode) changedBeforeLoad_.set(kWordTagMode);
    if (changes.nodeSpacing) changedBeforeLoad_.set(kNodeSpacing);
    if (changes.graphScale) changedBeforeLoad_.set(kGraphScale);
    if (changes.zoom) changedBeforeLoad_.set(kZoom);
    if (changes.exclusionLexicon) changedBeforeLoad_.set(kLexicon);
    if (changes.nsfwFilterEnabled) changedBeforeLoad_.set(kNsfw);
    if (changes.triageSensitivity) changedBeforeLoad_.set(kSensitivity);
    if (changes.minClusterSize) changedBeforeLoad_.set(kMinCluster);
    if (changes.applyExclusionToInsights) changedBeforeLoad_.set(kApply);
    if (changes.enableBioglowMatrixEffect) changedBeforeLoad_.set(kBioglow);
  }
  setState(state().copyWith(changes));
}

void HalvexDnaSettingsNotifier::setWordTagMode(HalvexWordTagMode mode) {
  // The other setters follow this pattern: the state changes first, so readers see it at once, and
  // the store follows when the timer fires.
  apply({.wordTagMode = mode});
  schedulePersist();
}

void HalvexDnaSettingsNotifier::setNodeSpacing(double spacing) {
  apply({.nodeSpacing = spacing});
  schedulePersist();
}

void HalvexDnaSettingsNotifier::setGraphScale(HalvexGraphScale scale) {
  apply({.graphScale = scale});
  schedulePersist();
}

void HalvexDnaSettingsNotifier::setZoom(double zoom) {
  apply({.zoom = zoom});
  schedulePersist();
}

void HalvexDnaSettingsNotifier::setTriageSensitivity(double sensitivity) {
  apply({.triageSensitivity = sensitivity});
  schedulePersist();
}

void HalvexDnaSettingsNotifier::setMinClusterSize(int size) {
  apply({.minClusterSize = size});
  schedulePersist();
}

void HalvexDnaSettingsNotifier::setEnableBioglowMatrixEffect(bool enabled) {
  apply({.enableBioglowMatrixEffect = enabled});
  schedulePersist();
}

void HalvexDnaSettingsNotifier::setNsfwFilterEnabled(bool enabled) {
  apply({.nsfwFilterEnabled = enabled});
  schedulePersist();
  // Must come after apply, since it sends what the state holds now.
  updateAnalysisBusExclusions();
}

void HalvexDnaSettingsNotifier::setApplyExclusionToInsights(bool apply_) {
  apply({.applyExclusionToInsights = apply_});
  schedulePersist();
  updateAnalysisBusExclusions();
}

// Saves at once instead of waiting for the timer; with nothing pending, the returned future is
// already finished.
QFuture<void> HalvexDnaSettingsNotifier::flushPendingSave() {
  if (!pendingSave_) return QtFuture::makeReadyFuture();
  saveTimer_->stop();
  pendingSave_ = false;
  return persist();
}

// Replaces the whole lexicon, keeping first-seen order and dropping exact duplicates. Case is left
// as given, so callers pass words already normalised. It pushes no undo command, which lets undo
// and redo call it without adding new entries.
void HalvexDnaSettingsNotifier::setExclusionLexicon(const QStringList& words) {
  QStringList set;
  QSet<QString> seen;
  for (const QString& word : words) {
    if (seen.contains(word)) continue;
    seen.insert(word);
    set << word;
  }
  apply({.exclusionLexicon = set});
  schedulePersist();
  updateAnalysisBusExclusions();
}

namespace {
// The undo and redo of a lexicon edit: each sets one of the two word sets again.
UndoableCommand lexiconCommand(QPointer<HalvexDnaSettingsNotifier> notifier, const QString& label,
                               std::function<void(HalvexDnaSettingsNotifier&)> undo,
                               std::function<void(HalvexDnaSettingsNotifier&)> redo) {
  const auto run = [notifier](std::function<void(HalvexDnaSettingsNotifier&)> step) {
    return [notifier, step]() -> QFuture<void> {
      // The command can outlive the notifier. The QPointer is null by then, and the step does
      // nothing.
      if (notifier) step(*notifier);
      return QtFuture::makeReadyFuture();
    };
  };
  return UndoableCommand(label, run(std::move(undo)), run(std::move(redo)));
}
}  // namespace

void HalvexDnaSettingsNotifier::addExcludedWord(const QString& word) {
  const std::optional<QString> normalized = normalizeExcludedWord(word);
  // Unusable words and words already listed change nothing and leave no undo entry.
  if (!normalized || state().exclusionLexicon.contains(*normalized)) return;
  // Both word lists are captured whole. With "a", "b" and an added "c", undo sets "a", "b" and
  // redo sets "a", "b", "c", whatever the lexicon holds at that moment.
  const QStringList previous = state().exclusionLexicon;
  const QStringList next = previous + QStringList{*normalized};
  setExclusionLexicon(next);
  if (deps_.pushUndo)
    deps_.pushUndo(lexiconCommand(
        this, QStringLiteral("Add Excluded Word"), [previous](auto& n) { n.setExclusionLexicon(previous); },
        [next](auto& n) { n.setExclusionLexicon(next); }));
}

void HalvexDnaSettingsNotifier::removeExcludedWord(const QString& word) {
  const std::optional<QString> normalized = normalizeExcludedWord(word);
  // The word is normalised as in addExcludedWord, so it can be given in the form the user typed
  // and still match the listed one.
  if (!normalized || !state().exclusionLexicon.contains(*normalized)) return;
  const QStringList previous = state().exclusionLexicon;
  QStringList next = previous;
  next.removeAll(*normalized);
  setExclusionLexicon(next);
  if (deps_.pushUndo)
    deps_.pushUndo(lexiconCommand(
        this, QStringLiteral("Remove Excluded Word"), [previous](auto& n) { n.setExclusionLexicon(previous); },
        [next](auto& n) { n.setExclusionLexicon(next); }));
}

void HalvexDnaSettingsNotifier::clearAllExcludedWords() {
  // An empty lexicon returns early, so there is no undo step without effect.
  if (state().exclusionLexicon.isEmpty()) return;
  const QStringList previous = state().exclusionLexicon;
  setExclusionLexicon({});
  if (deps_.pushUndo)
    deps_.pushUndo(lexiconCommand(
        this, QStringLiteral("Clear Exclusion Lexicon"), [previous](auto& n) { n.setExclusionLexicon(previous); },
        [](auto& n) { n.setExclusionLexicon({}); }));
}

// Replaces the user's words with the standard ones and pushes no undo command. If the lexicon
// cannot be read, the current words stay and the future carries the error.
QFuture<void> HalvexDnaSettingsNotifier::resetToStandardLexicon() {
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QFuture<HalvexExclusionLexiconAsset> reading = loadStandardLexicon();
  whenFinished(reading, this, [this, promise](QFuture<HalvexExclusionLexiconAsset> done) {
    if (const std::exception_ptr error = futureError(done)) {
      promise->setException(error);
    } else {
      setExclusionLexicon(done.result().words);
    }
    promise->finish();
  });
  return promise->future();
}

void HalvexDnaSettingsNotifier::schedulePersist() {
  pendingSave_ = true;
  // Starting a running timer restarts it, so a run of quick changes, such as a dragged slider,
  // ends in one save, saveDelay after the last of them.
  saveTimer_->start();
}

void HalvexDnaSettingsNotifier::updateAnalysisBusExclusions() {
  const HalvexDnaSettings& s = state();
  if (s.applyExclusionToInsights) {
    deps_.setInsightExclusions(s.exclusionLexicon, s.nsfwFilterEnabled);
  } else {
    // The empty list and false are sent on purpose: without them the insight code would keep the
    // exclusions it was given while the switch was on.
    deps_.setInsightExclusions({}, false);
  }
}

// Reads the standard lexicon once and keeps it. A failed reading is not kept, so the next call
// tries again.
QFuture<HalvexExclusionLexiconAsset> HalvexDnaSettingsNotifier::loadStandardLexicon() {
  if (standardLexicon_) return QtFuture::makeReadyFuture(*standardLexicon_);
  auto promise = std::make_shared<QPromise<HalvexExclusionLexiconAsset>>();
  promise->start();
  QFuture<HalvexExclusionLexiconAsset> reading = deps_.loadStandardLexicon();
  whenFinished(reading, this, [this, promise](QFuture<HalvexExclusionLexiconAsset> done) {
    if (const std::exception_ptr error = futureError(done)) {
      promise->setException(error);
    } else {
      // Two calls made before the first reading ends, such as the load and a reset, each start a
      // reading. The one that finishes first is kept, and both callers receive it.
      if (!standardLexicon_) standardLexicon_ = done.result();
      promise->addResult(*standardLexicon_);
    }
    promise->finish();
  });
  return promise->future();
}

QFuture<void> HalvexDnaSettingsNotifier::loadPersistedSettings() {
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QFuture<HalvexExclusionLexiconAsset> standard = loadStandardLexicon();
  whenFinished(standard, this, [this, promise](QFuture<HalvexExclusionLexiconAsset> done) {
    // A lexicon that cannot be read leaves the defaults in place and saves nothing.
    if (const std::exception_ptr error = futureError(done)) {
      promise->setException(error);
    } else {
      try {
        // An exception thrown while applying goes into the future instead of escaping from the
        // callback.
        applyStored(done.result());
      } catch (...) {
        promise->setException(std::current_exception());
      }
    }
    promise->finish();
  });
  return promise->future();
}

// Merges the stored values into the state. A key that is absent leaves its field as it is.
void HalvexDnaSettingsNotifier::applyStored(const HalvexExclusionLexiconAsset& standard) {
  const PreferenceStore& store = deps_.preferences();
  const HalvexDnaSettings defaults;
  const HalvexDnaSettings current = state();
  // A field the user set while loading keeps the user's value.
  const auto keep = [&](int field, bool differsFromDefault) { return changedBeforeLoad_.test(field) || differsFromDefault; };

  HalvexDnaSettings next = current;
  bool writeBack = false;

  if (!keep(kLexicon, !(current.exclusionLexicon == defaults.exclusionLexicon))) {
    const std::optional<QStringList> storedWords = store.getStringList(key(halvex_dna_keys::exclusionLexicon));
    // A missing version counts as 0, older than any standard lexicon with a positive version.
    const qint64 storedVersion = store.getInt(key(halvex_dna_keys::exclusionLexiconVersion)).value_or(0);
    // Only a missing list takes the standard words. A stored empty list is a cleared lexicon and
    // stays empty while its version is current.
    if (!storedWords) {
      next.exclusionLexicon = standard.words;
      writeBack = true;
    } else {
      next.exclusionLexicon = lowerCasedSet(*storedWords);
      if (storedVersion < standard.version) {
        // A newer standard lexicon adds its words to the stored ones. Stored "a" at version 1 and
        // standard "a", "b" at version 2 give "a", "b"; a standard word the user had removed
        // returns at this point.
        for (const QString& word : standard.words)
          if (!next.exclusionLexicon.contains(word)) next.exclusionLexicon << word;
        writeBack = true;
      }
    }
  }
  if (!keep(kWordTagMode, current.wordTagMode != defaults.wordTagMode)) {
    const std::optional<qint64> index = store.getInt(key(halvex_dna_keys::wordTagMode));
    // The index is checked before the cast, so an unknown number keeps the present mode. The upper
    // bound must grow with the enum, as it must for the graph scale below.
    if (index && *index >= 0 && *index <= 1) next.wordTagMode = static_cast<HalvexWordTagMode>(*index);
  }
  if (!keep(kGraphScale, current.graphScale != defaults.graphScale)) {
    const std::optional<qint64> index = store.getInt(key(halvex_dna_keys::graphScale));
    if (index && *index >= 0 && *index <= 2) next.graphScale = static_cast<HalvexGraphScale>(*index);
  }
  // Stored numbers are taken as they are; the next copy clamps them.
  const auto readDouble = [&](int field, const char* name, double HalvexDnaSettings::*member) {
    if (keep(field, current.*member != defaults.*member)) return;
    if (const auto value = store.getDouble(key(name))) next.*member = *value;
  };
  const auto readBool = [&](int field, const char* name, bool HalvexDnaSettings::*member) {
    if (keep(field, current.*member != defaults.*member)) return;
    if (const auto value = store.getBool(key(name))) next.*member = *value;
  };
  readDouble(kNodeSpacing, halvex_dna_keys::nodeSpacing, &HalvexDnaSettings::nodeSpacing);
  readDouble(kZoom, halvex_dna_keys::zoom, &HalvexDnaSettings::zoom);
  readDouble(kSensitivity, halvex_dna_keys::triageSensitivity, &HalvexDnaSettings::triageSensitivity);
  if (!keep(kMinCluster, current.minClusterSize != defaults.minClusterSize)) {
    if (const auto value = store.getInt(key(halvex_dna_keys::minClusterSize)))
      next.minClusterSize = int(std::clamp<qint64>(*value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  }
  readBool(kNsfw, halvex_dna_keys::nsfwFilterEnabled, &HalvexDnaSettings::nsfwFilterEnabled);
  readBool(kApply, halvex_dna_keys::applyExclusionToInsights, &HalvexDnaSettings::applyExclusionToInsights);
  readBool(kBioglow, halvex_dna_keys::enableBioglowMatrixEffect, &HalvexDnaSettings::enableBioglowMatrixEffect);

  // The order matters: the insight update below reads the new state, and persist only writes once
  // loaded_ is true.
  setState(next);
  loaded_ = true;
  changedBeforeLoad_.reset();
  updateAnalysisBusExclusions();
  // heldSave_ means a save came due during the load. It is made now, with the user's changes and
  // the stored values merged.
  if (writeBack || heldSave_) {
    heldSave_ = false;
    fireAndForget(persist(), QStringLiteral("Saving the map settings"));
  }
}

QFuture<void> HalvexDnaSettingsNotifier::persist() {
  // Before the load has succeeded the state may hold defaults, and writing them would erase the
  // stored settings. The save is only noted, and the future returned is already finished.
  if (!loaded_) {
    heldSave_ = true;
    return QtFuture::makeReadyFuture();
  }
  PreferenceStore& store = deps_.preferences();
  // The keys are written in the table's order, in one step, so all hold one state.
  const HalvexDnaSettings s = state();
  store.setInt(key(halvex_dna_keys::wordTagMode), static_cast<int>(s.wordTagMode));
  store.setDouble(key(halvex_dna_keys::nodeSpacing), s.nodeSpacing);
  store.setInt(key(halvex_dna_keys::graphScale), static_cast<int>(s.graphScale));
  store.setDouble(key(halvex_dna_keys::zoom), s.zoom);
  // Sorting a copy makes the stored list independent of the order in which words were added; the
  // state keeps its own order.
  QStringList sorted = s.exclusionLexicon;
  sorted.sort(Qt::CaseSensitive);
  store.setStringList(key(halvex_dna_keys::exclusionLexicon), sorted);
  // Records which standard lexicon has been merged, so the next load does not add its words again.
  if (standardLexicon_) store.setInt(key(halvex_dna_keys::exclusionLexiconVersion), standardLexicon_->version);
  store.setBool(key(halvex_dna_keys::nsfwFilterEnabled), s.nsfwFilterEnabled);
  store.setDouble(key(halvex_dna_keys::triageSensitivity), s.triageSensitivity);
  store.setInt(key(halvex_dna_keys::minClusterSize), s.minClusterSize);
  store.setBool(key(halvex_dna_keys::applyExclusionToInsights), s.applyExclusionToInsights);
  // The writes are stored in order: the last one finishing means all are in the file.
  return store.setBool(key(halvex_dna_keys::enableBioglowMatrixEffect), s.enableBioglowMatrixEffect);
}

}  // namespace korvel

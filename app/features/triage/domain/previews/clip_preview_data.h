#pragma once

// The preview data of one clip, loaded while some view shows it: the clip's
// row, its preview text (through the controller) and the facts derived from
// it. One member per clip id, shared by every view that holds it; the member
// is forgotten when the last holder lets go, and holding it again loads
// again. `invalidate` loads a held member again (after a reprocess), keeping
// its last data on screen until the new data arrives.

#include <QHash>
#include <QByteArray>
#include <QObject>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

#include "core/providers/provider_container.h"
#include "core/state/watched_value.h"
#include "features/triage/domain/previews/clip_preview_state.h"
#include "features/triage/domain/previews/preview_file_check.h"

namespace korvel {

struct ClipEvent;

// Loading, then the clip's state, none when there is no such clip, or the error of the load.
class ClipPreviewData : public WatchedValueNotifier<std::optional<ClipPreviewState>> {
 public:
  ClipPreviewData(ProviderContainer& container, QString clipId);

  const QString& clipId() const { return clipId_; }
  // Starts another load; a load still running is forgotten.
  void reload();
  // The container is going away: no further loads.
  void detach() { container_ = nullptr; }
  // A text or code file clip shows `bytes`, the file the user picked in
  // place of one that could not be read, until the next load.
  void showPickedFile(const ClipEvent& clip, QByteArray bytes);

  // Whether the previews look at `clip`'s local file before loading its text.
  static bool isLocalFileClip(const ClipEvent& clip);

 private:
  // The clip's preview text, or for a text or code file its own text.
  void loadText(const ClipEvent& clip, quint64 generation);
  // The load failed; one that needed the engine tries again once it runs.
  void fail(std::exception_ptr error);
  // A text or code file: its own text, or why it could not be read.
  void loadFileText(const ClipEvent& clip, quint64 generation);
  // Classifies a file's text off the UI thread and shows it.
  void showFileText(const ClipEvent& clip, PreviewFileTextRead read, quint64 generation);
  // Loads again once the engine runs, after a load that failed for its absence.
  void reloadWhenEngineRuns();
  // Shows a loaded state, with the note of a file that changed since the copy.
  void showLoaded(ClipPreviewState state);
  // Compares a large file's bytes with those the clip was made of, off the
  // UI thread, after the preview shows; a difference adds the note.
  void compareBytesWithCopy(const ClipEvent& clip, const PreviewFileCheck& check, quint64 generation);

  ProviderContainer* container_;
  QString clipId_;
  quint64 generation_ = 0;
  // What the current load found of the clip's file changing since the copy.
  std::optional<QString> fileChange_;
  QMetaObject::Connection engineWatch_;
};

class ClipPreviewDataFamily : public QObject {
 public:
  explicit ClipPreviewDataFamily(ProviderContainer& container) : container_(container) {}
  ~ClipPreviewDataFamily() override;

  // The clip's member, loading from its first holder on.
  std::shared_ptr<ClipPreviewData> watch(const QString& clipId);
  // Loads the clip's member again when someone holds it.
  void invalidate(const QString& clipId);
  // The held member of `clip` shows the picked file's bytes (showPickedFile).
  void showPickedFile(const ClipEvent& clip, QByteArray bytes);
  // True while some view holds the clip's member.
  bool isHeld(const QString& clipId) const;

 private:
  ProviderContainer& container_;
  QHash<QString, std::weak_ptr<ClipPreviewData>> members_;
};

extern const Provider<ClipPreviewDataFamily> clipPreviewDataProvider;

}  // namespace korvel

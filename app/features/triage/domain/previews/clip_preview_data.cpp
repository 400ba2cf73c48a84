/*
 * Loads what the pane shows for one clip and publishes it as an AsyncValue. reload reads the clip
 * from the database, has a local file checked, gets the text from ArtifactPreviewController and
 * classifies it on a worker; showLoaded then publishes the state. The steps are chained futures,
 * and each carries the generation it was started with: a newer reload or a picked file raises
 * generation_, and older steps then drop their results. ClipPreviewDataFamily shares one loader
 * per clip id among its holders.
 */
#include "features/triage/domain/previews/clip_preview_data.h"

#include <QtConcurrent>

#include "core/database/korvel_database.h"
#include "core/engine_client/gravelock_engine_client.h"
#include "core/models/clip_utils.h"
#include "core/utils/exception_message.h"
#include "core/utils/file_type_utils.h"
#include "core/utils/future_watch.h"
#include "core/utils/preview_registry.h"
#include "features/triage/domain/previews/artifact_preview_controller.h"
#include "features/triage/domain/previews/preview_file_change.h"

namespace korvel {

const Provider<ClipPreviewDataFamily> clipPreviewDataProvider{
    "clipPreviewDataProvider", [](ProviderContainer& c) { return std::make_unique<ClipPreviewDataFamily>(c); }};

ClipPreviewState buildClipPreviewState(std::optional<QString> text, const QString& payload,
                                       const QString& contentType, std::optional<PreviewFileText> fileText) {
  ClipPreviewState state;
  state.fileText = fileText;
  // A file's own text arrives already cut, described by fileText, so only other text is shortened
  // and marked here.
  if (!fileText && text && text->size() > kPreviewTextLimit) {
    text->truncate(kPreviewTextLimit);
    *text += kPreviewTruncationMarker;
    state.isTruncated = true;
  }
  // Copied text has no extension, however its words end; only what names a
  // file or an address has one.
  const bool namesFile = contentType != QLatin1String("text") && contentType != QLatin1String("code");
  const QString extension = namesFile ? extensionForPreviewPath(payload) : QString();
  const bool codeFile =
      contentType == QLatin1String("filePath") && resolveFileSubtype(payload) == QLatin1String("file_code");
  // Both tests read text, so they have to come before it is moved into the state below. A code
  // file counts as code by its name even when no text was found.
  state.isRenderable = ArtifactPreviewController::isRenderableCode(text, extension);
  state.isCode = codeFile || (text && clip_utils::looksLikeCode(*text));
  state.previewText = std::move(text);
  return state;
}

// All three have to hold: a file-backed type alone may still name a network source, or have a
// payload that gives no local path.
bool ClipPreviewData::isLocalFileClip(const ClipEvent& clip) {
  return isFileBackedContentType(clip.contentType) && !clip_utils::isNetworkSource(clip.payload) &&
         !clip_utils::normalizedLocalPath(clip.payload.trimmed()).isEmpty();
}

ClipPreviewData::ClipPreviewData(ProviderContainer& container, QString clipId)
    : container_(&container), clipId_(std::move(clipId)) {
  reload();
}

void ClipPreviewData::reload() {
  if (!container_) return;
  // Makes a load still running stale, so its steps can no longer publish. fileChange_ is cleared
  // next because it belongs to that earlier load.
  const quint64 generation = ++generation_;
  fileChange_.reset();
  setValue(AsyncValue<std::optional<ClipPreviewState>>::loading());
  QFuture<std::optional<ClipEvent>> reading;
  // The call itself may throw before there is a future; that failure then takes the same way as
  // one the future carries.
  try {
    reading = dbProvider(*container_).getClipById(clipId_);
  } catch (...) {
    fail(std::current_exception());
    return;
  }
  whenFinished(reading, this, [this, generation](QFuture<std::optional<ClipEvent>> done) {
    // container_ is tested again as well, because this step goes on to ask it for the controller;
    // later steps that only publish test the generation alone.
    if (generation != generation_ || !container_) return;
    if (std::exception_ptr error = futureError(done)) return fail(error);
    const std::optional<ClipEvent> clip = done.result();
    if (!clip) return setValue(AsyncValue<std::optional<ClipPreviewState>>::data(std::nullopt));
    if (!isLocalFileClip(*clip)) return loadText(*clip, generation);
    // A local file is looked at first: gone, refused or misnamed, no pane reads it.
    QFuture<PreviewFileCheck> checking = artifactPreviewControllerProvider(*container_).checkFileForClip(*clip);
    whenFinished(checking, this, [this, generation, clip = *clip](QFuture<PreviewFileCheck> checked) {
      if (generation != generation_ || !container_) return;
      // A failed check counts as an empty one: it has no finding, so the text is loaded as if no
      // check had been made.
      const PreviewFileCheck check = futureError(checked) ? PreviewFileCheck{} : checked.result();
      // Worked out before any state is shown, as showLoaded copies fileChange_ into it. Bytes
      // whose comparison is still open count as equal here.
      fileChange_ = fileChangeSinceCopy(clip, check.size, check.modified, check.bytesDiffer.value_or(false));
      // A large file is compared beside the load: the note follows when it differs.
      if (!fileChange_ && !check.accessError && !check.notAFile && check.bytesLeftToCompare)
        compareBytesWithCopy(clip, check, generation);
      if (!check.accessError && !check.content && !check.notAFile) return loadText(clip, generation);
      ClipPreviewState state;
      state.fileError = check.accessError;
      state.notAFile = check.notAFile;
      state.contentFormat = check.content;
      showLoaded(std::move(state));
    });
  });
}

// Rethrows to learn the exception's type. When the engine is not running, a reload is also
// arranged for when it is; the catch-all keeps other types from escaping. Either way the failure
// is published.
void ClipPreviewData::fail(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const EngineUnavailableError&) {
    reloadWhenEngineRuns();
  } catch (...) {
  }
  setValue(AsyncValue<std::optional<ClipPreviewState>>::failure(error, describeException(error)));
}

void ClipPreviewData::loadText(const ClipEvent& clip, quint64 generation) {
  if (previewsFileText(clip)) return loadFileText(clip, generation);
  QFuture<std::optional<QString>> texting = artifactPreviewControllerProvider(*container_).previewTextForClip(clip);
  whenFinished(texting, this, [this, generation, clip](QFuture<std::optional<QString>> text) {
    if (generation != generation_) return;
    if (std::exception_ptr error = futureError(text)) return fail(error);
    // Cutting and classifying up to 100000 characters happens off the UI thread.
    QFuture<ClipPreviewState> building =
        QtConcurrent::run([found = text.result(), payload = clip.payload, type = clip.contentType] {
          return buildClipPreviewState(found, payload, type);
        });
    whenFinished(building, this, [this, generation](QFuture<ClipPreviewState> built) {
      if (generation != generation_) return;
      if (std::exception_ptr error = futureError(built)) return fail(error);
      showLoaded(built.result());
    });
  });
}

void ClipPreviewData::loadFileText(const ClipEvent& clip, quint64 generation) {
  QFuture<PreviewFileTextRead> reading = artifactPreviewControllerProvider(*container_).fileTextForClip(clip);
  whenFinished(reading, this, [this, generation, clip](QFuture<PreviewFileTextRead> done) {
    if (generation != generation_) return;
    // A failed read is published as data carrying fileError and does not go through fail, so it
    // neither shows as a failed load nor starts the engine watch.
    if (std::exception_ptr error = futureError(done)) {
      // The file is gone or refused: the section says so and offers recovery.
      ClipPreviewState state;
      state.fileError = describeException(error);
      return setValue(AsyncValue<std::optional<ClipPreviewState>>::data(state));
    }
    showFileText(clip, done.result(), generation);
  });
}

void ClipPreviewData::showFileText(const ClipEvent& clip, PreviewFileTextRead read, quint64 generation) {
  // Classifying up to the cap happens off the UI thread.
  QFuture<ClipPreviewState> building =
      QtConcurrent::run([read = std::move(read), payload = clip.payload, type = clip.contentType]() mutable {
        return buildClipPreviewState(std::move(read.text), payload, type, read.info);
      });
  whenFinished(building, this, [this, generation](QFuture<ClipPreviewState> built) {
    if (generation != generation_) return;
    if (std::exception_ptr error = futureError(built))
      return setValue(AsyncValue<std::optional<ClipPreviewState>>::failure(error, describeException(error)));
    showLoaded(built.result());
  });
}

void ClipPreviewData::compareBytesWithCopy(const ClipEvent& clip, const PreviewFileCheck& check, quint64 generation) {
  QFuture<std::optional<bool>> comparing = artifactPreviewControllerProvider(*container_).fileBytesChangedForClip(clip);
  whenFinished(comparing, this, [this, generation, clip, check](QFuture<std::optional<bool>> done) {
    // An unknown outcome counts as unchanged. futureError has to come before result(), which would
    // throw the comparison's exception again.
    if (generation != generation_ || futureError(done) || !done.result().value_or(false)) return;
    fileChange_ = fileChangeSinceCopy(clip, check.size, check.modified, true);
    // A load already shown gets the note; one still on its way takes it as it shows.
    const auto& current = state();
    if (!current.hasData() || !current.value()->has_value()) return;
    ClipPreviewState shown = **current.value();
    if (shown.fileError) return;
    shown.fileChange = fileChange_;
    setValue(AsyncValue<std::optional<ClipPreviewState>>::data(std::move(shown)));
  });
}

void ClipPreviewData::showLoaded(ClipPreviewState state) {
  // A file that cannot be read shows no text to call new.
  if (!state.fileError) state.fileChange = fileChange_;
  setValue(AsyncValue<std::optional<ClipPreviewState>>::data(std::move(state)));
}

void ClipPreviewData::showPickedFile(const ClipEvent& clip, QByteArray bytes) {
  if (!container_ || !previewsFileText(clip)) return;
  // As in reload, this drops a load or comparison still running, so neither can overwrite the
  // picked file's text or attach its note to it.
  const quint64 generation = ++generation_;
  // The picked file is another file: what the clip's own file did since is not its story.
  fileChange_.reset();
  QFuture<PreviewFileTextRead> decoding = QtConcurrent::run([bytes = std::move(bytes)] {
    PreviewFileTextRead read = previewFileTextOf(bytes);
    read.info.picked = true;
    return read;
  });
  whenFinished(decoding, this, [this, generation, clip](QFuture<PreviewFileTextRead> done) {
    if (generation != generation_) return;
    showFileText(clip, done.result(), generation);
  });
}

void ClipPreviewData::reloadWhenEngineRuns() {
  // One watch is enough however many loads fail in the meantime; more of them would each start a
  // reload.
  if (engineWatch_) return;
  engineWatch_ = connect(&GravelockEngineClient::instance(), &GravelockEngineClient::stateChanged, this,
                         [this](EngineState state) {
                           if (state != EngineState::ready) return;
                           // Disconnected and cleared before reload: should that load fail for
                           // want of the engine again, the early return above must not keep a new
                           // watch from being set.
                           disconnect(engineWatch_);
                           engineWatch_ = {};
                           reload();
                         });
}

// members_ holds weak pointers, so a holder can keep a member longer than the family lives; such
// members are detached here.
ClipPreviewDataFamily::~ClipPreviewDataFamily() {
  for (const auto& weak : std::as_const(members_))
    if (auto member = weak.lock()) member->detach();
}

std::shared_ptr<ClipPreviewData> ClipPreviewDataFamily::watch(const QString& clipId) {
  // An id not in the map gives an empty weak pointer, whose lock is null, so it is handled like a
  // member that has expired.
  if (auto existing = members_.value(clipId).lock()) return existing;
  // Forget members whose last holder is gone.
  for (auto it = members_.begin(); it != members_.end();) it = it->expired() ? members_.erase(it) : std::next(it);
  // Deleted from the event loop: the last holder may let go inside the member's own signal.
  // A load still on its way stops there: the container may be gone by the time it would go on.
  std::shared_ptr<ClipPreviewData> member(new ClipPreviewData(container_, clipId), [](ClipPreviewData* m) {
    m->detach();
    m->deleteLater();
  });
  members_.insert(clipId, member);
  return member;
}

// Without a holder there is nothing to reload: the next watch creates a new member, whose
// constructor starts a load.
void ClipPreviewDataFamily::invalidate(const QString& clipId) {
  if (auto member = members_.value(clipId).lock()) member->reload();
}

void ClipPreviewDataFamily::showPickedFile(const ClipEvent& clip, QByteArray bytes) {
  if (auto member = members_.value(clip.id).lock()) member->showPickedFile(clip, std::move(bytes));
}

bool ClipPreviewDataFamily::isHeld(const QString& clipId) const { return !members_.value(clipId).expired(); }

}  // namespace korvel

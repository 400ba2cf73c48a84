#pragma once

// The preview of one clip in the clip detail views: it holds the clip's
// preview data, picks one pane by the fixed order of rules
// (`choosePreviewPane`), frames it where the section frames panes, and stacks
// the registry's security and hand-off notices above it. A pane whose slot is
// empty shows the hand-off card instead. While a file clip's data loads for
// the first time it shows a loading frame (other clips show nothing); after an
// invalidation the previous preview stays until the new data arrives. A clip
// that holds a secret ("#Sensitive") shows a closed card naming its kind and
// a "Reveal" chip; only after the reveal is its preview built. A local file
// that is gone or refused shows the recovery notice, whatever its kind; a
// device, pipe, socket or live system file says what it is, with no action;
// a file whose bytes contradict its name is shown by what the bytes are.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "core/database/korvel_tables.g.h"
#include "features/triage/domain/previews/preview_dispatch.h"
#include "features/triage/domain/previews/preview_file_text.h"

class QVBoxLayout;

namespace korvel {

class ProviderContainer;
class ClipPreviewData;
class TextArtifactPreview;

class ArtifactPreviewSection : public QWidget {
  Q_OBJECT
 public:
  enum class Showing { nothing, loading, error, preview, masked };

  ArtifactPreviewSection(ProviderContainer& container, const ClipEvent& clip, QWidget* parent = nullptr);
  ~ArtifactPreviewSection() override;

  // The clip to show; another id holds that clip's preview data instead.
  void setClip(const ClipEvent& clip);
  const ClipEvent& clip() const { return clip_; }

  Showing showing() const { return showing_; }
  // The choice behind the preview shown, when one is.
  const std::optional<PreviewDispatch>& dispatch() const { return dispatch_; }
  // What the section shows now (a frame, a pane or a column with notices), or null.
  QWidget* content() const { return content_; }
  // False while a sensitive clip's content is held back.
  bool isRevealed() const { return revealed_ || !isMasked(); }
  // Shows a sensitive clip's content (the "Reveal" chip).
  void reveal();

 private:
  struct BuildKey;

  void refresh();
  bool isMasked() const;
  QWidget* buildMasked();
  void showContent(QWidget* content, Showing showing);
  QWidget* buildPreview(const PreviewDispatch& dispatch, const std::optional<QString>& text, bool isTruncated);
  QWidget* buildFileFailure(const QString& error);
  QWidget* buildNotAFile(const QString& words);
  QWidget* buildPane(const PreviewDispatch& dispatch, const std::optional<QString>& text, bool isTruncated,
                     QWidget* parent);

  ProviderContainer& container_;
  ClipEvent clip_;
  PreviewTarget target_;
  // What the pane is built for: the clip and its target, or the file the
  // user picked in place of one that is gone, or the target of what a
  // misnamed file's bytes are.
  ClipEvent shownClip_;
  PreviewTarget shownTarget_;
  // A file picked after "GRANT FILE ACCESS" for a clip whose own file stays
  // unreadable: its pane shows that file until another clip is shown.
  std::optional<QString> pickedPath_;
  std::shared_ptr<ClipPreviewData> data_;
  QMetaObject::Connection dataConnection_;
  Showing showing_ = Showing::nothing;
  std::optional<PreviewDispatch> dispatch_;
  std::unique_ptr<BuildKey> key_;
  std::optional<QString> currentText_;
  std::optional<PreviewFileText> currentFileText_;
  QVBoxLayout* layout_;
  QPointer<QWidget> content_;
  bool revealed_ = false;
  bool openWhenBuilt_ = false;
  bool focusWhenBuilt_ = false;
};

}  // namespace korvel

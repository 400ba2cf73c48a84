#pragma once

// The pane of a subtitle file (srt, vtt, ass, ssa): its first 500 cues as
// cards with the cue's number, its times as written and its text, in a list
// at most 400 pixels high that lays out only the cards in view. It draws its
// own frame, "SUBTITLE PREVIEW", and reads the file at once on a worker
// thread, stopping at the 500th cue.

#include <QColor>
#include <QWidget>

#include "core/database/korvel_tables.g.h"
#include "features/triage/domain/previews/preview_parse_cancel.h"
#include "features/triage/domain/previews/subtitle_parsing.h"

namespace korvel {

class ArtifactShell;
class LazyCardList;

// The colours of the cue cards in the light or the dark theme.
struct SubtitleCardColors {
  QColor accent;
  QColor fill;
  QColor border;
};
SubtitleCardColors subtitleCardColors(bool dark);

class SubtitleArtifactPreview : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxListHeight = 400;

  SubtitleArtifactPreview(const ClipEvent& clip, QWidget* parent = nullptr);
  ~SubtitleArtifactPreview() override;

  ArtifactShell* shell() const { return shell_; }
  bool isLoading() const { return loading_; }
  const subtitle::SubtitleResult& result() const { return result_; }
  // The cue cards while the frame is open and cues are shown.
  LazyCardList* cueList() const;
  // "Showing the first 500 of 1,234 cues"; empty when every cue is shown.
  QString cutText() const;

  // The line of a cue's times: start, " → ", end.
  static QString timesText(const subtitle::SubtitleEntry& entry);

 private:
  void apply(subtitle::SubtitleResult result);
  QWidget* makeBody(QWidget* parent);

  ClipEvent clip_;
  bool loading_ = true;
  subtitle::SubtitleResult result_;
  PreviewParseCancel cancel_;
  ArtifactShell* shell_ = nullptr;
};

}  // namespace korvel

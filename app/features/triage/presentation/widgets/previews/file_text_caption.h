#pragma once

// The line under the preview of a text file (plain text, code, Markdown,
// JSON, logs, subtitles, contacts, ...): the encoding its text was read in
// and, for a file longer than the preview shows, how much of it is shown
// ("Showing the first 1 MB of 5.3 MB") in the amber of cut content.

#include <QWidget>

#include "features/triage/domain/previews/preview_file_text.h"
#include "features/triage/presentation/widgets/previews/shared/theme_following_widget.h"

class QLabel;

namespace korvel {

class FileTextCaption : public ThemeFollowingWidget<QWidget> {
  Q_OBJECT
 public:
  explicit FileTextCaption(const PreviewFileText& file, QWidget* parent = nullptr);
  // The encoding and a cut note of the pane's own ("Showing the first 500
  // of 50,001 lines"); no note when it is empty.
  FileTextCaption(PreviewTextEncoding encoding, const QString& cutNote, QWidget* parent = nullptr);

  QString encodingText() const;
  // Empty for a file shown whole.
  QString cutText() const;
  // Replaces the cut note (a count that arrives later).
  void setCutText(const QString& text);

 protected:
  void applyLook() override;

 private:
  QLabel* encoding_ = nullptr;
  QLabel* cut_ = nullptr;
};

// `pane` with the caption of `file` under it, as one widget.
QWidget* withFileTextCaption(QWidget* pane, const PreviewFileText& file, QWidget* parent);

// `pane` with the encoding of the text file it shows under it and, when not
// empty, the note of how much of it is shown.
QWidget* withEncodingCaption(QWidget* pane, PreviewTextEncoding encoding, QWidget* parent,
                             const QString& cutNote = QString());

}  // namespace korvel

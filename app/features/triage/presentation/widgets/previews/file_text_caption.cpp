/*
 * Puts a caption row under a preview pane, with the text encoding on the left and a note about cut
 * content on the right. Both constructors end in the one that builds the labels, and the cut label
 * is made even without a note, so one can be set later without changing the layout. The two
 * wrapper functions share a template that stacks pane and caption in a new box.
 */
#include "features/triage/presentation/widgets/previews/file_text_caption.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "features/triage/presentation/widgets/previews/preview_text_chip.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"

namespace korvel {

// A file that is not cut passes an empty note, which hides the cut label.
FileTextCaption::FileTextCaption(const PreviewFileText& file, QWidget* parent)
    : FileTextCaption(file.encoding, file.isCut() ? fileTextCutNote(file) : QString(), parent) {}

FileTextCaption::FileTextCaption(PreviewTextEncoding encoding, const QString& cutNote, QWidget* parent)
    : ThemeFollowingWidget(parent) {
  setObjectName(QStringLiteral("fileTextCaption"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 8, 4, 0);
  row->setSpacing(12);
  const QFont font = previewFont(QStringLiteral("Inter"), 11);
  encoding_ = new QLabel(QStringLiteral("Encoding: ") + previewEncodingName(encoding), this);
  encoding_->setObjectName(QStringLiteral("fileTextEncoding"));
  encoding_->setFont(font);
  row->addWidget(encoding_);
  row->addStretch(1);
  cut_ = new QLabel(cutNote, this);
  cut_->setObjectName(QStringLiteral("fileTextCut"));
  cut_->setFont(previewFont(QStringLiteral("Inter"), 11, 600));
  cut_->setVisible(!cutNote.isEmpty());
  row->addWidget(cut_);
  // Needs both labels, so it comes after they are made.
  applyLook();
}

QString FileTextCaption::encodingText() const { return encoding_->text(); }

QString FileTextCaption::cutText() const { return cut_->text(); }

// Keeps text and visibility in step: an empty note hides the label again.
void FileTextCaption::setCutText(const QString& text) {
  cut_->setText(text);
  cut_->setVisible(!text.isEmpty());
}

void FileTextCaption::applyLook() {
  const PreviewLook look = previewLook(this);
  setTextColor(encoding_, look.mutedText());
  setTextColor(cut_, previewTruncatedColor(look));
}

namespace {

// The box becomes the parent of pane and caption and deletes both with itself. makeCaption runs
// before the return, so the callers' lambdas may capture by reference.
template <class MakeCaption>
QWidget* withCaption(QWidget* pane, QWidget* parent, MakeCaption makeCaption) {
  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("fileTextPane"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  pane->setParent(box);
  column->addWidget(pane);
  column->addWidget(makeCaption(box));
  return box;
}

}  // namespace

QWidget* withFileTextCaption(QWidget* pane, const PreviewFileText& file, QWidget* parent) {
  return withCaption(pane, parent, [&file](QWidget* box) { return new FileTextCaption(file, box); });
}

QWidget* withEncodingCaption(QWidget* pane, PreviewTextEncoding encoding, QWidget* parent, const QString& cutNote) {
  return withCaption(pane, parent,
                     [encoding, &cutNote](QWidget* box) { return new FileTextCaption(encoding, cutNote, box); });
}

}  // namespace korvel

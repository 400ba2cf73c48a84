#include "features/triage/presentation/widgets/previews/file_text_caption.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "features/triage/presentation/widgets/previews/preview_text_chip.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"

namespace korvel {

FileTextCaption::FileTextCaption(const PreviewFileText& file, QWidget* parent) : ThemeFollowingWidget(parent) {
  setObjectName(QStringLiteral("fileTextCaption"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 8, 4, 0);
  row->setSpacing(12);
  const QFont font = previewFont(QStringLiteral("Inter"), 11);
  encoding_ = new QLabel(QStringLiteral("Encoding: ") + previewEncodingName(file.encoding), this);
  encoding_->setObjectName(QStringLiteral("fileTextEncoding"));
  encoding_->setFont(font);
  row->addWidget(encoding_);
  row->addStretch(1);
  if (file.isCut()) {
    cut_ = new QLabel(fileTextCutNote(file), this);
    cut_->setObjectName(QStringLiteral("fileTextCut"));
    cut_->setFont(previewFont(QStringLiteral("Inter"), 11, 600));
    row->addWidget(cut_);
  }
  applyLook();
}

QString FileTextCaption::encodingText() const { return encoding_->text(); }

QString FileTextCaption::cutText() const { return cut_ ? cut_->text() : QString(); }

void FileTextCaption::applyLook() {
  const PreviewLook look = previewLook(this);
  setTextColor(encoding_, look.mutedText());
  if (cut_) setTextColor(cut_, previewTruncatedColor(look));
}

QWidget* withFileTextCaption(QWidget* pane, const PreviewFileText& file, QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("fileTextPane"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  pane->setParent(box);
  column->addWidget(pane);
  column->addWidget(new FileTextCaption(file, box));
  return box;
}

QWidget* withEncodingCaption(QWidget* pane, PreviewTextEncoding encoding, QWidget* parent) {
  return withFileTextCaption(pane, PreviewFileText{encoding, 0, 0}, parent);
}

}  // namespace korvel

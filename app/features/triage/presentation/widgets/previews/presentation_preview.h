#pragma once

// The pane of a presentation (pptx, odp; other kinds get a notice): one card
// per slide with its number, its title and up to six lines of its text, in a
// box 400 pixels high that scrolls and lays out only the cards in view. It
// draws its own frame, "PRESENTATION PREVIEW", and reads the file at once on
// a worker thread.

#include <QWidget>

#include "core/database/korvel_tables.g.h"
#include "features/triage/domain/previews/preview_parse_cancel.h"
#include "features/triage/domain/previews/presentation_parsing.h"

namespace korvel {

class ArtifactShell;
class LazyCardList;

class PresentationArtifactPreview : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kListHeight = 400;

  // `format`: the extension of what the file is, when its name says otherwise.
  PresentationArtifactPreview(const ClipEvent& clip, QWidget* parent = nullptr, QString format = QString());
  ~PresentationArtifactPreview() override;

  ArtifactShell* shell() const { return shell_; }
  bool isLoading() const { return loading_; }
  const presentation::PresentationLoad& load() const { return load_; }
  // The slide cards while the frame is open and the slides are shown.
  LazyCardList* slideList() const;

  // What a slide's card shows at `width`: the badge, the title's lines,
  // each text line's lines (after the bullet) and, for a slide that could
  // not be read, the lines that say so.
  struct CardText {
    QString badge;
    QStringList title;
    QList<QStringList> lines;
    QStringList problem;
    QStringList notes;  // "Notes: " and the speaker notes, under the slide's own lines
  };
  static CardText cardText(const presentation::SlideEntry& slide, int width);

 private:
  void apply(presentation::PresentationLoad load);
  QWidget* makeBody(QWidget* parent);

  ClipEvent clip_;
  bool loading_ = true;
  presentation::PresentationLoad load_;
  PreviewParseCancel cancel_;
  ArtifactShell* shell_ = nullptr;
};

}  // namespace korvel

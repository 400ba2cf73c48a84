/*
 * Loads a presentation's slides on a worker and shows them as a list of painted cards, one per
 * slide. The constructor either reports a missing path at once or starts the load; success and
 * failure both end in apply(), which stores the result and has the shell build its body again
 * through makeBody(). Cards are not widgets: SlideCards measures and paints them on demand.
 * Measuring and painting both take their text from cardText(), so the wrapped lines counted for
 * the height are the ones drawn.
 */
#include "features/triage/presentation/widgets/previews/presentation_preview.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

#include "features/triage/presentation/widgets/previews/document_card.h"
#include "features/triage/presentation/widgets/previews/lazy_card_list.h"
#include "features/triage/presentation/widgets/previews/shared/accessible_path.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/presentation/widgets/previews/shared/clamped_text.h"
#include "features/triage/presentation/widgets/previews/shared/pane_load_view.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_loader.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_slots.h"

namespace korvel {

using presentation::PresentationLoad;
using presentation::SlideEntry;

namespace {

// The variable exists only so that the registration runs during static initialization; its value
// is not read here.
[[maybe_unused]] const bool registeredPresentationPreview =
    registerPreviewPane(PreviewPaneId::presentation, [](const PreviewPaneRequest& r, QWidget* parent) -> QWidget* {
      // A file whose bytes are another format than its name says is read as what it is.
      return new PresentationArtifactPreview(r.clip, parent, r.dispatch.contentFormat ? r.target.extensionKey : QString());
    });

constexpr int kSlidePad = 14;
constexpr int kSlideBadgePadX = 7;
constexpr int kSlideBadgePadY = 3;
constexpr int kIndent = 12;
constexpr int kSlideRowGap = 3;

// These fonts serve both the wrapping and measuring of text and its painting. Using another font
// in one of the two would make lines overrun their width or their card.
QFont slideBadgeFont() { return previewMonoFont(10, 700); }
QFont titleFont() { return previewFont(QStringLiteral("Inter"), 13, 600); }
QFont slideLineFont() { return previewFont(QStringLiteral("Inter"), 11); }
QFont notesFont() {
  QFont font = slideLineFont();
  font.setItalic(true);
  return font;
}
const QString kBullet = QStringLiteral("\u2022 ");

// The pill is as high as one line of its font plus the padding above and below, and both height()
// and paint() rely on it.
int badgeHeight() { return QFontMetrics(slideBadgeFont()).height() + 2 * kSlideBadgePadY; }
int titleLineHeight() { return QFontMetrics(titleFont()).lineSpacing(); }
// Inter 11 at a line height of 1.4.
int lineHeight() { return int(std::lround(11 * 1.4)); }
int bulletWidth() { return QFontMetrics(slideLineFont()).horizontalAdvance(kBullet); }

// Supplies the list with the number, height, look and spoken text of the cards. It owns its
// slides, so it does not depend on the pane's own copy. The gaps in height() and paint() are
// written out twice and must stay equal: a gap changed in one alone leaves the card too short or
// too tall for its content.
class SlideCards final : public CardPainter {
 public:
  explicit SlideCards(QList<SlideEntry> slides) : slides_(std::move(slides)) {}

  int count() const override { return int(slides_.size()); }

  // Adds up the blocks in the order paint() draws them; an empty block adds neither its lines nor
  // the gap before it.
  int height(int row, int width) const override {
    const PresentationArtifactPreview::CardText text = PresentationArtifactPreview::cardText(slides_[row], width);
    int height = kSlidePad + badgeHeight() + 8 + int(text.title.size()) * titleLineHeight();
    if (!text.problem.isEmpty()) height += 6 + int(text.problem.size()) * lineHeight();
    if (!text.lines.isEmpty()) {
      height += 6;
      for (const QStringList& line : text.lines) height += int(line.size()) * lineHeight();
      // Gaps lie between bullet entries, not between the wrapped pieces of one. Three entries, one
      // of them wrapped in two, take 6 + 4 * 15 + 2 * 3 = 72 pixels, as a line height of 11 * 1.4
      // rounds to 15.
      height += kSlideRowGap * int(text.lines.size() - 1);
    }
    if (!text.notes.isEmpty()) height += 8 + int(text.notes.size()) * lineHeight();
    return height + kSlidePad;
  }

  void paint(QPainter& p, const QRect& card, int row, const PreviewLook& look) const override {
    // The wrapping depends on the width, so this has to be the width that height() was asked
    // about.
    const PresentationArtifactPreview::CardText text = PresentationArtifactPreview::cardText(slides_[row], card.width());
    paintDocumentCard(p, card, documentCardColors(look.dark));

    const QFontMetrics badgeMetrics(slideBadgeFont());
    const QRectF badge(card.left() + kSlidePad, card.top() + kSlidePad,
                       badgeMetrics.horizontalAdvance(text.badge) + 2 * kSlideBadgePadX, badgeHeight());
    QPainterPath pill;
    pill.addRoundedRect(badge, 4, 4);
    p.fillPath(pill, withOpacity(look.primary(), 0.15));
    p.setFont(slideBadgeFont());
    p.setPen(look.ink);
    p.drawText(badge, Qt::AlignCenter, text.badge);

    // For a QRectF, bottom() is the top plus the height, with no pixel taken off as in QRect, so
    // this matches the padding, badge and gap of 8 in height().
    int y = int(badge.bottom()) + 8;
    const int left = card.left() + kSlidePad;
    const int width = card.width() - 2 * kSlidePad;
    p.setFont(titleFont());
    p.setPen(look.scheme.onSurface);
    for (const QString& line : text.title) {
      p.drawText(QRect(left, y, width, titleLineHeight()), Qt::AlignLeft | Qt::AlignVCenter, line);
      y += titleLineHeight();
    }
    if (!text.problem.isEmpty()) {
      y += 6;
      p.setFont(slideLineFont());
      p.setPen(look.scheme.error);
      for (const QString& line : text.problem) {
        p.drawText(QRect(left, y, width, lineHeight()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineHeight();
      }
    }
    if (!text.lines.isEmpty()) {
      y += 6;
      p.setFont(slideLineFont());
      // Text starts past the bullet, and wrapped pieces use the same left edge, so they line up
      // under the first piece and not under the bullet.
      const int textLeft = left + kIndent + bulletWidth();
      for (const QStringList& line : text.lines) {
        p.setPen(withOpacity(look.scheme.onSurface, 0.5));
        // Drawn once per entry, beside its first piece, in a fainter tone than the text.
        p.drawText(QRect(left + kIndent, y, bulletWidth(), lineHeight()), Qt::AlignLeft | Qt::AlignVCenter, kBullet);
        p.setPen(withOpacity(look.scheme.onSurface, 0.7));
        for (const QString& piece : line) {
          p.drawText(QRect(textLeft, y, card.right() - kSlidePad - textLeft, lineHeight()),
                     Qt::AlignLeft | Qt::AlignVCenter, piece);
          y += lineHeight();
        }
        y += kSlideRowGap;
      }
      // Takes back the gap added after the last entry, so that the notes start where height()
      // counted them.
      y -= kSlideRowGap;
    }
    if (text.notes.isEmpty()) return;
    // The speaker notes are not the slide's text: set apart below it, muted.
    y += 8;
    p.setFont(notesFont());
    p.setPen(withOpacity(look.scheme.onSurface, 0.55));
    for (const QString& line : text.notes) {
      p.drawText(QRect(left, y, width, lineHeight()), Qt::AlignLeft | Qt::AlignVCenter, line);
      y += lineHeight();
    }
  }

  // Built from the slide itself and not from cardText(), so a screen reader gets the full text
  // where the card shows a shortened one. A slide with one line and a note reads like "Slide 3,
  // Plan, First step, Notes: speak slowly".
  QString accessibleText(int row) const override {
    const SlideEntry& slide = slides_[row];
    QStringList parts{QStringLiteral("Slide %1").arg(slide.number), slide.title};
    if (slide.problem) parts << *slide.problem;
    parts += slide.lines;
    if (!slide.notes.isEmpty()) parts << QStringLiteral("Notes: ") + slide.notes.join(QLatin1Char(' '));
    return parts.join(QStringLiteral(", "));
  }

 private:
  QList<SlideEntry> slides_;
};

}  // namespace

// Wraps each part of a slide with the font it is painted in and the width it has. A card 300 wide
// leaves 272 inside its padding, and the bullet lines lose the indent and the bullet's own width
// on top of that. The minimum of 40 keeps the wrapping width positive in a very narrow card.
PresentationArtifactPreview::CardText PresentationArtifactPreview::cardText(const SlideEntry& slide, int width) {
  CardText text;
  text.badge = QStringLiteral("Slide %1").arg(slide.number);
  const int inner = qMax(40, width - 2 * kSlidePad);
  text.title = clampTextLines(slide.title, titleFont(), inner, 2);
  const int lineWidth = qMax(40, inner - kIndent - bulletWidth());
  // One list per source line, even when it wraps, because paint() draws one bullet for each list.
  for (const QString& line : slide.lines) text.lines << clampTextLines(line, slideLineFont(), lineWidth, 2);
  if (slide.problem) text.problem = clampTextLines(*slide.problem, slideLineFont(), inner, 2);
  // All note paragraphs are joined into one text before clamping, so the limit holds for the notes
  // as a whole. They are measured in the italic font, whose widths can differ from the upright
  // one.
  if (!slide.notes.isEmpty())
    text.notes = clampTextLines(QStringLiteral("Notes: ") + slide.notes.join(QLatin1Char(' ')), notesFont(), inner, 2);
  return text;
}

PresentationArtifactPreview::PresentationArtifactPreview(const ClipEvent& clip, QWidget* parent, QString format)
    : QWidget(parent), clip_(clip) {
  setObjectName(QStringLiteral("presentationArtifactPreview"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  shell_ = new ArtifactShell(QStringLiteral("PRESENTATION PREVIEW"), std::nullopt, nullptr, {},
                             [this](QWidget* parent) { return makeBody(parent); }, this);
  column->addWidget(shell_);

  const std::optional<QString> path = previewPanePath(clip_.payload);
  // Without a path there is nothing to load, so the error is applied directly and no worker
  // starts.
  if (!path) {
    apply(PresentationLoad{{}, QStringLiteral("File not found.")});
    return;
  }
  // The loading function holds its own copies of the path, the cancel token and the format, and
  // not `this`, so the worker never reads the widget's members. Only the two callbacks that take
  // the outcome use the pane.
  loadOnWorker(
      this,
      [path = *path, cancel = cancel_, format] {
        return presentation::loadPresentation(path, &cancel, documentInflateBudget(), format);
      },
      [this](PresentationLoad load) { apply(std::move(load)); },
      [this](const QString& error) {
        // A load that fails outright is turned into a result with an error, so it takes the same
        // way through apply() as an error the loader returns itself.
        apply(PresentationLoad{{}, QStringLiteral("Failed to load presentation: ") + error});
      });
}

PresentationArtifactPreview::~PresentationArtifactPreview() { cancel_.cancel(); }

// The state must be stored before rebuildBody(), since makeBody() decides by `loading_` and
// `load_`; rebuilt first, the body would be made from the old state. The subtitle speaks of
// extracted text, so it is set only when there is no error.
void PresentationArtifactPreview::apply(PresentationLoad load) {
  loading_ = false;
  load_ = std::move(load);
  if (!load_.error) shell_->setSubtitle(QStringLiteral("Extracted slide text from the ingestion pipeline."));
  shell_->rebuildBody();
}

// Null until the slides are shown: while loading or after an error the body is a spinner or a
// notice, and the cast fails.
LazyCardList* PresentationArtifactPreview::slideList() const {
  QWidget* body = shell_->body();
  return body ? qobject_cast<LazyCardList*>(body) : nullptr;
}

// Picks the body for the current state. `loading_` is tested first, because before the load ends
// `load_` holds neither an error nor slides and would pass for an empty presentation.
QWidget* PresentationArtifactPreview::makeBody(QWidget* parent) {
  if (loading_) return makePaneSpinner(parent);
  if (load_.error) return new ArtifactNotice(QStringLiteral("bolt"), *load_.error, parent);
  // The slides are copied and not moved out of `load_`, so the body can be built again later from
  // the same result.
  auto* list = new LazyCardList(std::make_unique<SlideCards>(load_.slides), {12, QMargins(), kListHeight, true}, parent);
  list->setObjectName(QStringLiteral("slideCards"));
  list->setAccessibleName(QStringLiteral("Slides"));
  return list;
}

}  // namespace korvel

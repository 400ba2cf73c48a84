/*
 * Shows the cues of a subtitle file as a scrolling list of painted cards. The constructor sets up
 * the frame and starts the parse on a worker; the outcome reaches apply(), which stores it and has
 * the shell rebuild its body through makeBody(). The cards are not widgets: CueCards tells the
 * list how high each one is and paints it on request. Its height() and paint() both work from
 * layoutOf(), and their offsets have to be changed together, or text would run out of its card.
 */
#include "features/triage/presentation/widgets/previews/subtitle_preview.h"

#include <QLocale>

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <limits>

#include "core/theme/korvel_fonts.h"
#include "features/triage/presentation/widgets/previews/file_text_caption.h"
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

using subtitle::SubtitleEntry;
using subtitle::SubtitleResult;

namespace {

// Kept for the side effect of its initialiser, which registers the pane during static
// initialisation.
[[maybe_unused]] const bool registeredSubtitlePreview =
    registerPreviewPane(PreviewPaneId::subtitle, [](const PreviewPaneRequest& r, QWidget* parent) -> QWidget* {
      return new SubtitleArtifactPreview(r.clip, parent);
    });

// The space between a card's edge and its content on all four sides; height(), paint() and
// layoutOf() each count it.
constexpr int kPad = 12;
constexpr int kBadgePadX = 6;
constexpr int kBadgePadY = 2;
constexpr int kTextLineHeight = 18;  // Inter 12 at a line height of 1.5

QFont badgeFont() { return previewFont(QStringLiteral("Inter"), 10, 600); }
QFont timesFont() {
  // The bundled family has to be made available before a font that names it is used; otherwise the
  // next family in the list would be picked.
  ensureBundledFamily(QStringLiteral("Inconsolata"));
  QFont font;
  font.setFamilies(
      literalFamilies({QStringLiteral("Inconsolata"), QStringLiteral("JetBrains Mono"), QStringLiteral("monospace")}));
  // If none of the named families is installed, the hint still steers Qt to a fixed-width font.
  font.setStyleHint(QFont::Monospace);
  font.setPixelSize(10);
  return font;
}
QFont textFont() { return previewFont(QStringLiteral("Inter"), 12); }

// The pill's height follows the font: a font 12 pixels high gives 12 + 2 * 2 = 16.
int badgeHeight() { return QFontMetrics(badgeFont()).height() + 2 * kBadgePadY; }
int timesLineHeight() { return QFontMetrics(timesFont()).height(); }

// Holds its own list of the cues and caches no measurements. Each call lays the cue out anew for
// the width it is given, so a resize leaves nothing stale.
class CueCards final : public CardPainter {
 public:
  explicit CueCards(QList<SubtitleEntry> entries) : entries_(std::move(entries)) {}

  int count() const override { return int(entries_.size()); }

  // Adds up the same distances that paint() steps through. With a first line of 16 pixels and two
  // lines of text this is 12 + 16 + 8 + 36 + 12 = 84.
  int height(int row, int width) const override {
    const Layout layout = layoutOf(entries_[row], width);
    return kPad + layout.firstLineHeight + 8 + int(layout.text.size()) * kTextLineHeight + kPad;
  }

  // The lines are broken for card.width(), so they fit the card as long as its height was asked
  // for at that same width.
  void paint(QPainter& p, const QRect& card, int row, const PreviewLook& look) const override {
    const SubtitleEntry& entry = entries_[row];
    const SubtitleCardColors colors = subtitleCardColors(look.dark);
    const Layout layout = layoutOf(entry, card.width());
    QPainterPath box;
    // Half a pixel in, the one-pixel border falls on whole pixels and stays within the card.
    box.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    p.fillPath(box, colors.fill);
    p.setPen(QPen(colors.border, 1));
    p.drawPath(box);

    const int left = card.left() + kPad;
    const int top = card.top() + kPad;
    const QRectF badge(left, top, layout.badgeWidth, badgeHeight());
    QPainterPath pill;
    pill.addRoundedRect(badge, 3, 3);
    p.fillPath(pill, withOpacity(colors.accent, 0.2));
    p.setFont(badgeFont());
    p.setPen(colors.accent);
    p.drawText(badge, Qt::AlignCenter, badgeText(entry));

    p.setFont(timesFont());
    p.setPen(withOpacity(look.scheme.onSurface, 0.6));
    // This gap of 8 is the one layoutOf() subtracts when it works out the room for the times.
    const int timesLeft = left + layout.badgeWidth + 8;
    // Centres the first line of times on the badge: with a badge of 16 and a line of 11 it starts
    // (16 - 11) / 2 = 2 pixels down. A second line follows directly below.
    int y = top + (badgeHeight() - timesLineHeight()) / 2;
    for (const QString& line : layout.times) {
      p.drawText(QRect(timesLeft, y, card.right() - kPad - timesLeft, timesLineHeight()),
                 Qt::AlignLeft | Qt::AlignVCenter, line);
      y += timesLineHeight();
    }

    p.setFont(textFont());
    p.setPen(look.scheme.onSurface);
    // The text starts below the taller of the badge and the times, plus the gap of 8 that height()
    // counts.
    y = top + layout.firstLineHeight + 8;
    for (const QString& line : layout.text) {
      p.drawText(QRect(left, y, card.width() - 2 * kPad, kTextLineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
      y += kTextLineHeight;
    }
  }

  // The cards have no child widgets that could describe themselves, so the whole cue is given as
  // text. The times are in full here, even where the card cuts them.
  QString accessibleText(int row) const override {
    const SubtitleEntry& entry = entries_[row];
    return badgeText(entry) + QStringLiteral(", ") + SubtitleArtifactPreview::timesText(entry) +
           QStringLiteral(", ") + entry.text;
  }

 private:
  // The measurements of one card at one width, shared by height() and paint().
  struct Layout {
    int badgeWidth = 0;
    QStringList times;  // at most two lines
    int firstLineHeight = 0;
    QStringList text;
  };

  static QString badgeText(const SubtitleEntry& entry) { return QStringLiteral("#%1").arg(entry.index); }

  // Breaks a cue into lines for a card of this width. At 300 pixels the inner width is 276, and a
  // badge of 30 leaves 276 - 30 - 8 = 238 for the times. The lower bound of 40 keeps both widths
  // positive on a very narrow card.
  static Layout layoutOf(const SubtitleEntry& entry, int width) {
    Layout layout;
    const int inner = qMax(40, width - 2 * kPad);
    layout.badgeWidth = QFontMetrics(badgeFont()).horizontalAdvance(badgeText(entry)) + 2 * kBadgePadX;
    // Long cue settings wrap once, then end in an ellipsis.
    layout.times = clampTextLines(SubtitleArtifactPreview::timesText(entry), timesFont(),
                                  qMax(40, inner - layout.badgeWidth - 8), 2);
    // Includes the offset that centres the first line on the badge. With a badge of 16 and lines
    // of 11, one line needs 2 + 11 = 13 and the badge decides the height; two lines need 2 + 22 =
    // 24 and the times do.
    const int timesHeight = (badgeHeight() - timesLineHeight()) / 2 + int(layout.times.size()) * timesLineHeight();
    layout.firstLineHeight = qMax(badgeHeight(), timesHeight);
    // The largest int stands for no limit: the cue's text wraps over as many lines as it needs,
    // and the card grows with it.
    layout.text = clampTextLines(entry.text, textFont(), inner, std::numeric_limits<int>::max());
    return layout;
  }

  QList<SubtitleEntry> entries_;
};

}  // namespace

// The values fill the struct in its declared order: accent, fill, border. This QColor constructor
// ignores any alpha, so the colours are opaque, and paint() fades the accent itself for the badge.
SubtitleCardColors subtitleCardColors(bool dark) {
  return dark ? SubtitleCardColors{QColor(0x60A5FA), QColor(0x1F2937), QColor(0x374151)}
              : SubtitleCardColors{QColor(0x2563EB), QColor(0xF9FAFB), QColor(0xE5E7EB)};
}

// Joins the two times exactly as the parser delivered them. The cards and their accessible text
// both use it, so they cannot drift apart.
QString SubtitleArtifactPreview::timesText(const SubtitleEntry& entry) {
  return entry.start + QStringLiteral(" \u2192 ") + entry.end;
}

SubtitleArtifactPreview::SubtitleArtifactPreview(const ClipEvent& clip, QWidget* parent)
    : QWidget(parent), clip_(clip) {
  setObjectName(QStringLiteral("subtitleArtifactPreview"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // loading_ is true from its initialiser, so a body built before the result arrives is the
  // spinner.
  shell_ = new ArtifactShell(QStringLiteral("SUBTITLE PREVIEW"), std::nullopt, nullptr, {},
                             [this](QWidget* parent) { return makeBody(parent); }, this);
  column->addWidget(shell_);

  const std::optional<QString> path = previewPanePath(clip_.payload);
  // No worker runs in this case; the failure goes straight to apply().
  if (!path) {
    apply(SubtitleResult::failure(QStringLiteral("File not found.")));
    return;
  }
  // The job holds its own copies of the path and the token, so it does not depend on the pane
  // still being there.
  loadOnWorker(
      this, [path = *path, cancel = cancel_] { return subtitle::loadSubtitles(path, &cancel); },
      [this](SubtitleResult result) { apply(std::move(result)); },
      [this](const QString& error) {
        apply(SubtitleResult::failure(QStringLiteral("Failed to parse subtitles: ") + error));
      });
}

// Tells a parse that is still running to give up once the pane is gone.
SubtitleArtifactPreview::~SubtitleArtifactPreview() { cancel_.cancel(); }

// The result is stored first, because the subtitle below and makeBody() both read it from result_.
void SubtitleArtifactPreview::apply(SubtitleResult result) {
  loading_ = false;
  result_ = std::move(result);
  if (!result_.error)
    shell_->setSubtitle(QStringLiteral("Subtitle content with %1 entries (%2).")
                            .arg(QLocale().toString(std::max<qint64>(result_.totalEntries, result_.entries.size())),
                                 result_.format));
  shell_->rebuildBody();
}

// Null while the shell has no body, and when the body is the spinner or an error notice.
LazyCardList* SubtitleArtifactPreview::cueList() const {
  QWidget* body = shell_->body();
  return body ? body->findChild<LazyCardList*>() : nullptr;
}

// loading_ is tested first, since result_ means nothing until apply() has filled it.
QWidget* SubtitleArtifactPreview::makeBody(QWidget* parent) {
  if (loading_) return makePaneSpinner(parent);
  if (result_.error) return new ArtifactNotice(QStringLiteral("bolt"), *result_.error, parent);
  // The painter gets its own list of the cues; result_ keeps its entries, which cutText() and
  // result() still need.
  auto* list = new LazyCardList(std::make_unique<CueCards>(result_.entries),
                                {12, QMargins(12, 8, 12, 8), kMaxListHeight, false}, parent);
  list->setObjectName(QStringLiteral("cueCards"));
  list->setAccessibleName(QStringLiteral("Subtitle cues"));
  return withEncodingCaption(list, result_.encoding, parent, cutText());
}

// Compares the reported total with the cues at hand: 1234 against 500 gives a text, 500 against
// 500 gives none. A total below the number shown gives none either.
QString SubtitleArtifactPreview::cutText() const {
  if (result_.error || result_.totalEntries <= result_.entries.size()) return {};
  return QStringLiteral("Showing the first %1 of %2 cues")
      .arg(QLocale().toString(result_.entries.size()), QLocale().toString(result_.totalEntries));
}

}  // namespace korvel

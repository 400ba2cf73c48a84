/*
 * Two clickable tiles, one for a saved search and one for a clip, each holding its own copy of the
 * record. The constructors build the whole row from that copy, and the texts are not updated
 * afterwards, so changed data needs a new card. A click acts through the providers of the
 * container, which the handlers keep by address; the container must therefore outlive the cards.
 */
#include "features/taxonomy/presentation/widgets/folder_cards.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "core/async/future_utils.h"
#include "core/help_ui/help_look.h"
#include "core/state/app_state.h"
#include "core/state/clips_state.h"
#include "core/theme/font_scale.h"
#include "core/theme/korvel_theme_host.h"
#include "core/models/clip_display_utils.h"
#include "core/utils/future_watch.h"
#include "core/models/sensitive_clip_label.h"
#include "core/widgets/clip_icons.h"
#include "core/widgets/elided_label.h"
#include "features/triage/presentation/providers/discovery_provider.h"

namespace korvel {

namespace {

// At most a line's worth of `text` on one line: a long clip is cut before
// it is measured.
QString oneLine(const QString& text) { return text.left(400).simplified(); }

// The label keeps the full text, which queryText and titleText read back later. The weight is set
// on the already scaled font, so that one setFont carries both.
ElidedLabel* line(const QString& text, double scale, QFont::Weight weight, QPalette::ColorRole role, QWidget* parent) {
  auto* label = new ElidedLabel(parent);
  QFont f = scaledFont(label->font(), scale);
  f.setWeight(weight);
  label->setFont(f);
  label->setForegroundRole(role);
  label->setFullText(text);
  return label;
}

// The small "AUTO" mark of a clip that a tag files into the folder.
class AutoBadge : public QWidget {
 public:
  // The word is painted rather than held as label text, so the accessible name has to be given by
  // hand. The font is set here because sizeHint measures with it, and the fixed policy holds the
  // badge to that size.
  explicit AutoBadge(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("autoBadge"));
    QFont f = scaledFont(font(), 0.68);
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    setFont(f);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("AUTO"));
    setToolTip(QStringLiteral("Filed here by its tag"));
  }
  // The extra 12 and 2 pixels become 6 at each side and 1 above and below, as the text is centred.
  QSize sizeHint() const override {
    const QFontMetrics m(font());
    return {m.horizontalAdvance(QStringLiteral("AUTO")) + 12, m.height() + 2};
  }

 protected:
  // Colours are looked up at each paint, so a repaint is enough to follow a theme switch.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(korvelColors(this).accent, 0.16));
    p.drawRoundedRect(QRectF(rect()), 4, 4);
    p.setPen(accentInk(this));
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("AUTO"));
  }
};

}  // namespace

// The record is moved into search_, so the body must read the member and not the parameter.
FolderSearchCard::FolderSearchCard(ProviderContainer& container, SavedSearch search, QWidget* parent)
    : TappableTile(parent, 12), search_(std::move(search)) {
  setObjectName(QStringLiteral("folderSearchCard"));
  setAccessibleName(search_.query);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 12, 12, 12);
  row->setSpacing(12);
  row->addWidget(new ThemedIcon(QStringLiteral("search"), 18, this, accentInk), 0, Qt::AlignVCenter);
  query_ = line(search_.query, 1.0, QFont::Bold, QPalette::WindowText, this);
  row->addWidget(query_, 1);
  // Turned to local time before formatting, so the card shows the user's clock.
  time_ = new QLabel(formatTimestamp(search_.timestamp.toLocalTime()), this);
  time_->setFont(scaledFont(time_->font(), 0.86));
  time_->setForegroundRole(QPalette::PlaceholderText);
  row->addWidget(time_);
  row->addWidget(new ThemedIcon(QStringLiteral("chevron_right"), 16, this,
                                [](const QWidget* w) { return korvelColors(w).textSecondary; }),
                 0, Qt::AlignVCenter);
  // With the card as context object, the connection ends when the card is destroyed.
  connect(this, &QAbstractButton::clicked, this, [this, c = &container] {
    // Loaded first; the view switches once the results are in the workbench.
    QFuture<void> loading = discoveryProvider(*c).loadSavedSearch(search_);
    fireAndForget(loading, QStringLiteral("Opening a saved search"));
    if (loading.isFinished() && !futureError(loading)) selectedViewProvider(*c).select(ViewType::discovery);
  });
}

QString FolderSearchCard::queryText() const { return query_->fullText(); }
QString FolderSearchCard::timeText() const { return time_->text(); }

// As in the search card, the clip is moved into the member first and read only from there.
FolderClipCard::FolderClipCard(ProviderContainer& container, ClipEvent clip, QWidget* parent)
    : TappableTile(parent, 12), clip_(std::move(clip)) {
  setObjectName(QStringLiteral("folderClipCard"));
  const QString title = getDisplayTitle(clip_);
  // The title goes through oneLine, so a screen reader gets at most 400 characters with line
  // breaks turned into spaces.
  setAccessibleName(oneLine(title));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(12);
  row->addWidget(new ClipIcon(container, clip_, 24, this), 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  texts->setAlignment(Qt::AlignVCenter);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(8);
  title_ = line(oneLine(title), 1.0, QFont::Bold, QPalette::WindowText, this);
  titleRow->addWidget(title_, 1);
  // Without a tag badge_ stays null, which is what hasAutoBadge reports.
  if (clip_.tag) {
    badge_ = new AutoBadge(this);
    titleRow->addWidget(badge_, 0, Qt::AlignVCenter);
  }
  texts->addLayout(titleRow);
  // A secret's card names it by its kind in the title and shows its tag here.
  payload_ = line(isSensitiveClip(clip_) ? clip_.tag.value_or(QString()) : oneLine(clip_.payload), 0.9, QFont::Normal,
                  QPalette::PlaceholderText, this);
  // For a sensitive clip this line holds the tag, or is empty when there is none; its payload is
  // not used here.
  texts->addWidget(payload_);
  row->addLayout(texts, 1);
  connect(this, &QAbstractButton::clicked, this, [this, c = &container] {
    // The id is set before the view is switched, so the selection is already in place when the
    // clipboard view comes up.
    selectedClipIdProvider(*c).setState(clip_.id);
    selectedViewProvider(*c).select(ViewType::clipboard);
  });
}

// The shortened one-line form given to the label, not the raw title.
QString FolderClipCard::titleText() const { return title_->fullText(); }

}  // namespace korvel

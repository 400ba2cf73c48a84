/*
 * Feeds one clip's stored analysis into accordion cards, whose bodies come from builder functions
 * handed to AccordionSection. Provider listeners then pick the smallest update that fits: rebuild
 * a body, patch a widget found by its object name or type, or replace the accordion when its text
 * differs. State that has to outlive a rebuilt body, such as the revealed hash and the text kind,
 * lives in the section and is read again by the builder. Link metadata may arrive late, so the
 * code rereads it on each change rather than keeping a copy.
 */
#include "features/triage/presentation/widgets/analytical_details_section.h"

#include <QEnterEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "core/async/future_utils.h"
#include "core/icons/korvel_icons.h"
#include "core/insights/clipboard_enricher.h"
#include "core/state/clips_state.h"
#include "core/theme/font_scale.h"
#include "core/theme/korvel_fonts.h"
#include "core/models/clip_utils.h"
#include "core/models/sensitive_clip_label.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/flow_layout.h"
#include "core/utils/future_watch.h"
#include "features/triage/domain/clip_kind_label.h"
#include "features/triage/presentation/providers/clip_providers.h"
#include "features/triage/presentation/providers/reprocess_controller.h"
#include "features/triage/presentation/widgets/detail_look.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/accordion_section.h"
#include "features/triage/presentation/widgets/triage_widgets.h"
#include "core/utils/user_characters.h"

namespace korvel {

namespace {

constexpr qsizetype kLabelTextLimit = 4000;  // longer texts go to a scrolling text view
// Both the text shown and the signal buildBody looks for when it decides to add the Reveal button,
// so the two places must share this constant.
const QString kHiddenHash = QStringLiteral("Hidden");
const QColor kFailureRed(0xFFE53935u);

// Any content type but "url" gives nothing without asking the provider, so identifierRows adds no
// site rows for such clips.
std::optional<UrlMetadataData> metadataFor(ProviderContainer& container, const ClipEvent& clip) {
  if (clip.contentType != QLatin1String("url")) return std::nullopt;
  return urlMetadataProvider(container, clip.id).row();
}

// Calls `again` whenever the clip's link metadata changes (links only).
void followMetadata(ProviderContainer& container, const ClipEvent& clip, QObject* context, std::function<void()> again) {
  // The same test as in metadataFor: the two must agree, or a clip would show metadata without
  // following its changes. The new value is not passed on; the callback reads it again through
  // metadataFor.
  if (clip.contentType != QLatin1String("url")) return;
  urlMetadataProvider(container, clip.id).listen(context, [again](const auto&) { again(); });
}

// A missing value and a blank one both come out empty, so callers need just one isEmpty() test: "
// Home " gives "Home", "   " gives "".
QString trimmedOr(const std::optional<QString>& value) { return value ? value->trimmed() : QString(); }

// Small half-transparent capitals.
QLabel* sectionLabel(const QString& text, const DetailLook& look, QWidget* parent) {
  // Capitals are made here, so callers pass ordinary words: "Extracted Keywords" is shown as
  // "EXTRACTED KEYWORDS".
  QLabel* label = plainLabel(text.toUpper(), QStringLiteral("sectionLabel"), parent);
  label->setFont(pixelFont(parent->font(), 10, QFont::Bold, 1.2));
  label->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(withOpacity(look.text, 0.5))));
  return label;
}

QLabel* categoryBadge(const QString& text, const DetailLook& look, QWidget* parent) {
  QLabel* label = plainLabel(text, QStringLiteral("categoryBadge"), parent);
  label->setFont(pixelFont(parent->font(), 12, QFont::DemiBold));
  // Only the text colour is adjusted against the panel by legibleOn; the fill and border are the
  // primary colour itself at 8% and 40% opacity.
  label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 6px;"
                                      " padding: 3px 8px; }")
                           .arg(cssColor(legibleOn(look.primary, look.colors.panel, 4.5)),
                                cssColor(withOpacity(look.primary, 0.08)), cssColor(withOpacity(look.primary, 0.4))));
  return label;
}

QLabel* keywordChip(const QString& text, const DetailLook& look, QWidget* parent) {
  QLabel* label = plainLabel(text, QStringLiteral("keywordChip"), parent);
  QFont mono = pixelFont(parent->font(), 12, QFont::Normal);
  mono.setFamilies(literalFamilies({QStringLiteral("JetBrains Mono"), QStringLiteral("DejaVu Sans Mono")}));
  // Lets Qt fall back to some monospaced font when neither named family is installed.
  mono.setStyleHint(QFont::Monospace);
  label->setFont(fontForText(mono, text));
  // The fill is the text colour at low opacity, 10% on a dark look and 6% on a light one, so it
  // follows the theme without a colour of its own.
  label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; padding: 3px 8px; }")
                           .arg(cssColor(look.text), cssColor(withOpacity(look.text, look.dark ? 0.10 : 0.06))));
  return label;
}

// The items arrive as children of the card body and move to the row here, so the row owns them and
// they are deleted with it.
QWidget* wrapRow(const QList<QWidget*>& items, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* flow = new FlowLayout(6, row);
  flow->setContentsMargins(0, 0, 0, 0);
  for (QWidget* item : items) {
    item->setParent(row);
    flow->addWidget(item);
  }
  return row;
}

}  // namespace

// ---- analytical details ----

AnalyticalDetailsSection::AnalyticalDetailsSection(ProviderContainer& container, const ClipEvent& clip, QWidget* parent)
    : QWidget(parent),
      container_(container),
      clip_(clip),
      loading_(reprocessLoadingProvider(container, clip.id)),
      error_(reprocessErrorProvider(container, clip.id)) {
  setObjectName(QStringLiteral("analyticalDetailsSection"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  accordion_ = new AccordionSection(QStringLiteral("Analytical Context"),
                                    QStringLiteral("On-device analytical engine: identifiers, routing, and extracted context"),
                                    {}, [this](QWidget* parent) { return buildBody(parent); }, this);
  column->addWidget(accordion_);
  // The whole body is built again because the number of rows can change: a title that arrives adds
  // a "Page Title" row. The accordion must exist before the listeners are registered, since they
  // use accordion_ without a null check.
  followMetadata(container, clip, this, [this] { accordion_->rebuildChild(); });
  if (kindReadFromText(clip)) {
    // The worker gets its own copy of the payload and touches neither the widget nor clip_, which
    // belong to the UI thread and may be gone before the reading ends.
    QFuture<QString> reading = QtConcurrent::run([payload = clip.payload] { return textKindLabel(payload); });
    whenFinished(reading, this, [this](QFuture<QString> done) {
      // On failure kind_ stays empty and the rows keep the quick label from
      // clip_utils::subtypeLabel.
      if (futureError(done)) return;
      // Kept even when no body is built yet: buildBody passes kind_ to identifierRows, so a card
      // opened later starts with the right subtype.
      kind_ = done.result();
      // Only the line changes: the rest of an open body stays as it is.
      if (QWidget* body = accordion_->child())
        for (DetailInfoRow* row : body->findChildren<DetailInfoRow*>())
          if (row->label() == QLatin1String("Subtype")) row->setValue(*kind_);
    });
  }
  // Both listeners ignore the value they are given, because refreshControl reads the running flag
  // and the error together from the providers.
  loading_->listen(this, [this](bool) { refreshReprocess(); });
  error_->listen(this, [this](const std::optional<QString>&) { refreshReprocess(); });
}

AnalyticalDetailsSection::~AnalyticalDetailsSection() = default;

// Works from its arguments alone. The first seven rows are there for any clip; the rest are
// appended only when they have text. A link with a page title but no article, site name or
// description gives eight rows.
QList<QPair<QString, QString>> AnalyticalDetailsSection::identifierRows(const ClipEvent& clip,
                                                                          const std::optional<UrlMetadataData>& metadata,
                                                                          bool hashRevealed,
                                                                          const std::optional<QString>& kind) {
  // The flag matters for sensitive clips alone; any other clip shows its hash whatever
  // hashRevealed says.
  const bool hashHidden = isSensitiveClip(clip) && !hashRevealed;
  QList<QPair<QString, QString>> rows{
      {QStringLiteral("Content Type"), clip_utils::contentTypeLabel(clip)},
      {QStringLiteral("Subtype"), kind.value_or(clip_utils::subtypeLabel(clip))},
      {QStringLiteral("Captured At"), clip_utils::formatTimestamp(clip.timestamp)},
      {QStringLiteral("Identifier"), clip.id},
      {QStringLiteral("Content Hash"), hashHidden ? kHiddenHash : clip.contentHash},
      {QStringLiteral("Tag"), clip.tag.value_or(QStringLiteral("Unassigned"))},
      {QStringLiteral("Payload Length"), QStringLiteral("%1 chars").arg(userCharacterCount(clip.payload))},
  };
  // Counted after trimming, so an article of nothing but spaces adds no row. The payload above is
  // counted as it stands, spaces included.
  const QString article = trimmedOr(clip.articleText);
  if (!article.isEmpty()) rows.append({QStringLiteral("Extracted Text"), QStringLiteral("%1 chars").arg(userCharacterCount(article))});
  if (metadata) {
    for (const auto& [label, value] : {std::pair{QStringLiteral("Site Name"), trimmedOr(metadata->siteName)},
                                       std::pair{QStringLiteral("Page Title"), trimmedOr(metadata->title)},
                                       std::pair{QStringLiteral("Meta Description"), trimmedOr(metadata->description)}})
      if (!value.isEmpty()) rows.append({label, value});
  }
  return rows;
}

// Tags are compared exactly, case included: "#Error" gets its own sentence, while "#error", an
// unknown tag or no tag at all falls through to the last one.
QString AnalyticalDetailsSection::emptyAnalysisText(const ClipEvent& clip) {
  const QString tag = clip.tag.value_or(QString());
  if (tag == QLatin1String("#Processing")) return QStringLiteral("Metadata enrichment pending\u2026");
  if (tag == QLatin1String("#Sensitive"))
    return QStringLiteral("Not analyzed: sensitive clips are kept out of keywords and themes.");
  if (tag == QLatin1String("#Binary")) return QStringLiteral("Not analyzed: binary content has no words to read.");
  if (tag == QLatin1String("#Error")) return QStringLiteral("Enrichment failed. Re-extract to try again.");
  return QStringLiteral("No keywords or categories found.");
}

// Runs whenever the accordion wants its content, so everything is read afresh here: metadata,
// hashRevealed_, kind_ and the state of the re-extraction. Nothing that must survive a rebuild may
// be kept only in these widgets.
QWidget* AnalyticalDetailsSection::buildBody(QWidget* parent) {
  const DetailLook look = DetailLook::of(this);
  auto* body = new QWidget(parent);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  for (const auto& [label, value] : identifierRows(clip_, metadataFor(container_, clip_), hashRevealed_, kind_)) {
    auto* row = new DetailInfoRow(label, value, body);
    // The label is tested as well as the value, because other rows carry free text: a page titled
    // "Hidden" must not get a Reveal button.
    if (value != kHiddenHash || label != QLatin1String("Content Hash")) {
      column->addWidget(row);
      continue;
    }
    // The hidden hash with its own Reveal beside it.
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    line->addWidget(row, 1);
    auto* reveal = new QPushButton(QStringLiteral("Reveal"), body);
    reveal->setObjectName(QStringLiteral("hashReveal"));
    reveal->setProperty("korvelButton", QStringLiteral("text"));
    reveal->setToolTip(QStringLiteral("Show the content hash of this sensitive clip"));
    connect(reveal, &QPushButton::clicked, this, [this] {
      // Nothing sets this back to false, so the hash stays readable through later rebuilds for as
      // long as this section lives.
      hashRevealed_ = true;
      // Built on the next turn: the pressed button goes with the body.
      QTimer::singleShot(0, this, [this] { accordion_->rebuildChild(); });
    });
    line->addWidget(reveal, 0, Qt::AlignBottom);
    column->addLayout(line);
  }

  const AnalyticalMeta meta = AnalyticalMeta::fromClip(clip_);
  // The heading goes in together with its badges, so a clip without categories shows no empty
  // heading. The keywords below follow the same rule.
  if (!meta.categories.isEmpty()) {
    column->addWidget(sectionLabel(QStringLiteral("Implicit Categories"), look, body));
    QList<QWidget*> badges;
    for (const QString& category : meta.categories) badges << categoryBadge(category, look, body);
    column->addWidget(wrapRow(badges, body));
  }
  if (!meta.keywords.isEmpty()) {
    column->addWidget(sectionLabel(QStringLiteral("Extracted Keywords"), look, body));
    QList<QWidget*> chips;
    for (const QString& keyword : meta.keywords) chips << keywordChip(keyword, look, body);
    column->addWidget(wrapRow(chips, body));
  }
  if (meta.isEmpty()) {
    auto* pending = new QHBoxLayout;
    pending->setSpacing(8);
    const QString tag = clip_.tag.value_or(QString());
    // Follows the tags of emptyAnalysisText, so a new tag needs a look at both places. "#Binary"
    // has its own sentence there but shares the search icon here with untagged clips.
    const QString icon = tag == QLatin1String("#Processing") ? QStringLiteral("hourglass")
                         : tag == QLatin1String("#Sensitive") ? QStringLiteral("visibility_off")
                         : tag == QLatin1String("#Error")     ? QStringLiteral("error")
                                                              : QStringLiteral("search");
    // Aligned to the top so the icon stays beside the first line when the sentence wraps.
    pending->addWidget(KorvelIcons::icon(icon, 16, look.muted, body), 0, Qt::AlignTop);
    QLabel* text = plainLabel(emptyAnalysisText(clip_), QStringLiteral("enrichmentPending"), body);
    text->setWordWrap(true);
    QFont italic = pixelFont(body->font(), 13, QFont::Normal);
    italic.setItalic(true);
    text->setFont(italic);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(look.muted)));
    pending->addWidget(text, 1);
    column->addLayout(pending);
  }
  auto* divider = new QFrame(body);
  divider->setFrameShape(QFrame::HLine);
  column->addWidget(divider);

  auto* control = new QWidget(body);
  // refreshReprocess and refreshControl find this widget and its parts by object name. Renaming
  // one here alone would raise no error; its updates would just stop.
  control->setObjectName(QStringLiteral("reprocessControl"));
  auto* controlColumn = new QVBoxLayout(control);
  controlColumn->setContentsMargins(0, 0, 0, 0);
  controlColumn->setSpacing(6);
  // The button is faded but not disabled during a run, so the press itself has to check the state.
  // It reads the provider at that moment rather than a value captured when the body was built.
  auto* button = new SecondaryActionButton(QStringLiteral("sparkles"), QStringLiteral("RE-EXTRACT METADATA"), [this] {
    if (loading_->state()) return;  // a run of this clip is under way
    fireAndForget(reprocessControllerProvider(container_).reprocessClip(clip_.id),
                  QStringLiteral("Re-extracting a clip's metadata"));
  }, control);
  button->setObjectName(QStringLiteral("reprocessButton"));
  auto* fade = new QGraphicsOpacityEffect(button);
  // The button takes ownership of the effect and can hold only one. refreshControl gets it back
  // through graphicsEffect(), so another effect set here would end the fading.
  button->setGraphicsEffect(fade);
  controlColumn->addWidget(button, 0, Qt::AlignLeft);
  // Built even when there is no error, so that a failure reported later only has to set the text
  // and show the row.
  auto* failure = new QWidget(control);
  failure->setObjectName(QStringLiteral("reprocessFailure"));
  auto* failureRow = new QHBoxLayout(failure);
  failureRow->setContentsMargins(0, 0, 0, 0);
  failureRow->setSpacing(6);
  failureRow->addWidget(KorvelIcons::icon(QStringLiteral("error"), 16, kFailureRed, failure), 0, Qt::AlignTop);
  auto* failureText = new ClampedText(QString(), 2, failure);
  failureText->setObjectName(QStringLiteral("reprocessFailureText"));
  failureText->setColor(kFailureRed);
  failureRow->addWidget(failureText, 1);
  controlColumn->addWidget(failure);
  column->addWidget(control);
  // The control is handed over directly, since the accordion may not yet return this body from
  // child(). Without this call a body opened during a run would show the idle label, and the
  // failure row would be visible with no error.
  refreshControl(control);
  return body;
}

// With no body built there is nothing to update, and the next buildBody reads the current state
// anyway.
void AnalyticalDetailsSection::refreshReprocess() {
  if (QWidget* body = accordion_->child())
    if (auto* control = body->findChild<QWidget*>(QStringLiteral("reprocessControl"))) refreshControl(control);
}

// Sets both the running and the idle look in full, so it can be called at any time and as often as
// needed; the end of a run restores the icon, label and opacity.
void AnalyticalDetailsSection::refreshControl(QWidget* control) {
  const bool running = loading_->state();
  if (auto* button = control->findChild<SecondaryActionButton*>(QStringLiteral("reprocessButton"))) {
    button->setIconKey(running ? QStringLiteral("bolt") : QStringLiteral("sparkles"));
    button->setLabel(running ? QStringLiteral("REPROCESSING...") : QStringLiteral("RE-EXTRACT METADATA"));
    if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(button->graphicsEffect())) fade->setOpacity(running ? 0.6 : 1.0);
  }
  // Read apart from the running flag: an error the provider still holds stays visible during a new
  // run.
  const std::optional<QString> error = error_->state();
  if (auto* failure = control->findChild<QWidget*>(QStringLiteral("reprocessFailure"))) {
    failure->setVisible(error.has_value());
    if (auto* text = failure->findChild<ClampedText*>()) text->setText(QStringLiteral("FAILED: ") + error.value_or(QString()));
  }
}

// ---- related clips ----

RelatedClipsSection::RelatedClipsSection(ProviderContainer& container, const ClipEvent& clip, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("relatedClipsSection"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // Read once, with no listener on the clip, so a changed list of similar ids needs a new section.
  const QStringList ids = AnalyticalMeta::fromClip(clip).similar;
  if (ids.isEmpty()) {
    hide();
    return;
  }
  // The builder may run long after this constructor has returned, so it holds its own copy of the
  // ids. The container is held by reference and must outlive the section.
  accordion_ = new AccordionSection(QStringLiteral("RELATED CLIPS"), QStringLiteral("Similar items from your local workspace"),
                                    {}, [&container, ids](QWidget* parent) {
                                      auto* body = new QWidget(parent);
                                      auto* list = new QVBoxLayout(body);
                                      list->setContentsMargins(0, 0, 0, 0);
                                      list->setSpacing(2);
                                      // The items, and with them the requests for their clips, are
                                      // created only when the builder runs, in the order of the
                                      // ids.
                                      for (const QString& id : ids) list->addWidget(new SimilarClipItem(container, id, body));
                                      return body;
                                    },
                                    this);
  column->addWidget(accordion_);
}

SimilarClipItem::SimilarClipItem(ProviderContainer& container, QString clipId, QWidget* parent)
    : QWidget(parent), container_(container), clipId_(std::move(clipId)) {
  setObjectName(QStringLiteral("similarClipItem"));
  setCursor(Qt::PointingHandCursor);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  ClipByIdNotifier& row = clipByIdProvider(container, clipId_);
  row.listen(this, [this](const auto&) { refresh(); });
  // The first state is shown by an explicit call, so the item does not depend on a change arriving
  // after it starts to listen.
  refresh();
}

std::optional<QString> SimilarClipItem::title() const {
  if (!clip_) return std::nullopt;
  return clip_utils::clipDisplayTitle(*clip_, metadataFor(container_, *clip_));
}

// Replaces the whole content according to the clip's state: a spinner while loading, no room at
// all without a clip, otherwise the link row. Each visible outcome calls show(), because an
// earlier one may have hidden the item.
void SimilarClipItem::refresh() {
  if (content_) content_->deleteLater();
  content_ = nullptr;
  const auto& state = clipByIdProvider(container_, clipId_).state();
  // Emptied before the state is looked at. While clip_ is empty, title() gives none, the hover
  // fill is not painted and a click selects nothing.
  clip_.reset();
  if (state.isLoading()) {
    auto* spinner = new BusySpinner(this, 14);
    spinner->setRunning(true);
    content_ = spinner;
    column_->addWidget(spinner, 0, Qt::AlignLeft);
    show();
    return;
  }
  // Two separate cases: the read gave no data, or it succeeded but found no clip under this id.
  // The second test is reached only with data present, which makes the dereference valid.
  if (!state.hasData() || !*state.value()) {
    hide();  // a failed read or a vanished clip takes no room
    return;
  }
  clip_ = **state.value();
  // The title of a link is worked out with its metadata, which can arrive after the clip itself.
  if (clip_->contentType == QLatin1String("url")) {
    UrlMetadataNotifier& metadata = urlMetadataProvider(container_, clip_->id);
    metadata.listen(this, [this](const auto&) {
      if (auto* title = findChild<ElidedLabel*>(QStringLiteral("similarClipTitle"))) title->setFullText(*this->title());
    });
  }
  const DetailLook look = DetailLook::of(this);
  auto* row = new QWidget(this);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(8, 6, 8, 6);
  line->setSpacing(8);
  line->addWidget(KorvelIcons::icon(QStringLiteral("url"), 14, legibleOn(look.primary, look.colors.panel, 4.5), row));
  auto* title = new ElidedLabel(row);
  title->setObjectName(QStringLiteral("similarClipTitle"));
  title->setFullText(*this->title());
  title->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(legibleOn(look.primary, look.colors.panel, 4.5))));
  line->addWidget(title, 1);
  line->addWidget(KorvelIcons::icon(QStringLiteral("chevron_down"), 14, look.muted, row));
  content_ = row;
  column_->addWidget(row);
  show();
}

void SimilarClipItem::enterEvent(QEnterEvent* event) {
  // Only recorded here; update() schedules the repaint and paintEvent decides whether there is
  // anything to highlight.
  hovered_ = true;
  update();
  QWidget::enterEvent(event);
}

void SimilarClipItem::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QWidget::leaveEvent(event);
}

void SimilarClipItem::mouseReleaseEvent(QMouseEvent* event) {
  // Letting go outside the item cancels the click: on an item 200 pixels wide, a press inside that
  // is released at x = 250 selects nothing.
  if (event->button() == Qt::LeftButton && clip_ && rect().contains(event->position().toPoint()))
    selectedClipIdProvider(container_).setState(clipId_);  // selects it in the history view, nothing else
  QWidget::mouseReleaseEvent(event);
}

void SimilarClipItem::paintEvent(QPaintEvent*) {
  // No highlight during loading, when a click would do nothing either. The fill lies behind the
  // icon and title, as child widgets are painted after their parent.
  if (!hovered_ || !clip_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 8, 8);
  painter.fillPath(path, DetailLook::of(this).colors.hoverFill);
}

// ---- source material ----

SourceMaterialSection::SourceMaterialSection(ProviderContainer& container, const ClipEvent& clip, QWidget* parent)
    : QWidget(parent), container_(container), clip_(clip) {
  setObjectName(QStringLiteral("sourceMaterialSection"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  // For a link the source text may depend on metadata that is still to come; other clips are
  // settled by the single refresh below.
  followMetadata(container, clip, this, [this] { refresh(metadataFor(container_, clip_)); });
  refresh(metadataFor(container, clip));
}

QString SourceMaterialSection::displayText(const QString& text) {
  // Sizes are in UTF-16 units. A text of exactly 100,000 comes back unchanged; one of 100,001 is
  // cut, and the marker is added on top of the limit.
  if (text.size() <= kDisplayLimit) return text;
  // A character made of two units is never split.
  qsizetype cut = kDisplayLimit;
  // If the unit at index 99,999 is the first half of a pair, the cut moves to 99,999 and the whole
  // character is left out.
  if (text.at(cut - 1).isHighSurrogate()) --cut;
  return text.left(cut) + QStringLiteral("\n\n") + QLatin1String(kTruncatedMarker);
}

void SourceMaterialSection::refresh(const std::optional<UrlMetadataData>& metadata) {
  const std::optional<QString> text = clip_utils::sourceMaterialText(clip_, metadata);
  // Metadata that leaves the text alone must not disturb an open card. The accordion is tested too
  // because text_ starts out empty: without that, a clip with no text would return here on the
  // first call and never reach hide().
  if (accordion_ && text == text_) return;
  // Has to be read before the old accordion is let go; it is used at the end to open the new one,
  // so a reader keeps the card open when the text changes.
  const bool wasOpen = accordion_ && accordion_->isExpanded();
  text_ = text;
  if (accordion_) accordion_->deleteLater();
  accordion_ = nullptr;
  if (!text_) {
    hide();
    return;
  }
  // The builder captures this copy and not the section, so a body built later shows the text its
  // accordion was made for.
  const QString full = *text_;
  accordion_ = new AccordionSection(
      QStringLiteral("DETAILS & EXTRACTED CONTENT"), QStringLiteral("Expanded source material for this clipboard subtype"),
      {},
      [full](QWidget* parent) {
        auto* body = new QWidget(parent);
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        // Tests the same limit as displayText, so the notice appears exactly when the text is cut:
        // not at 100,000 units, but at 100,001.
        if (full.size() > kDisplayLimit)
          column->addWidget(new ArtifactNotice(
              QStringLiteral("warning"),
              QStringLiteral("The source material is too large for full display. Truncated for performance."), body));
        const QString shown = displayText(full);
        // Measured on the text as shown: 4,000 units still fit a label, 4,001 go to the view. A
        // truncated text is far above this, so it is always shown in the view.
        if (shown.size() <= kLabelTextLimit) {
          QLabel* label = plainLabel(shown, QStringLiteral("sourceText"), body);
          wrapFreely(label);
          label->setTextInteractionFlags(Qt::TextSelectableByMouse);
          column->addWidget(label);
        } else {
          auto* view = new QPlainTextEdit(body);
          view->setObjectName(QStringLiteral("sourceText"));
          view->setReadOnly(true);
          view->setFrameShape(QFrame::NoFrame);
          view->setPlainText(shown);
          // The fixed height makes a long text scroll inside the view instead of stretching the
          // card.
          view->setFixedHeight(420);
          column->addWidget(view);
        }
        return body;
      },
      this);
  column_->addWidget(accordion_);
  if (wasOpen) accordion_->setExpanded(true);
  // Undoes an earlier hide(), for a clip whose source text turned up only with its metadata.
  show();
}

}  // namespace korvel

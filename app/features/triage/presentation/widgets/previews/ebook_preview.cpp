/*
 * Loads an e-book's metadata on a worker thread and shows it inside an ArtifactShell frame. The
 * pane starts out loading; a finished load, a failed one and a missing path all end in apply,
 * which stores the result and has the shell rebuild its body. The shell calls back into makeBody,
 * which picks a spinner, a notice or the metadata card from the stored state. The card creates its
 * widgets once, in its constructor, and afterwards only recolours them.
 */
#include "features/triage/presentation/widgets/previews/ebook_preview.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "features/triage/presentation/widgets/previews/shared/accessible_path.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/presentation/widgets/previews/shared/clamped_text.h"
#include "features/triage/presentation/widgets/previews/shared/pane_load_view.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_loader.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_slots.h"

namespace korvel {

using ebook::EbookLoad;
using ebook::EbookMetadata;

namespace {

// The registration runs while static objects are initialised; the bool exists only to trigger it,
// and nothing reads it.
[[maybe_unused]] const bool registeredEbookPreview =
    registerPreviewPane(PreviewPaneId::ebook, [](const PreviewPaneRequest& r, QWidget* parent) -> QWidget* {
      return new EbookArtifactPreview(r.clip, parent);
    });

constexpr int kBookPad = 16;

QLabel* textLabel(const QString& text, const QFont& font, bool wrap, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // The texts come from the book, so a title holding tags such as <i> is shown as written instead
  // of being taken for rich text.
  label->setTextFormat(Qt::PlainText);
  label->setFont(font);
  label->setWordWrap(wrap);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

}  // namespace

// Blocks are added from top to bottom, and most spacing depends on whether something stands above.
// Each label also goes into labels_ with its opacity, because applyLook colours only what it finds
// there.
EbookMetadataCard::EbookMetadataCard(EbookMetadata metadata, QWidget* parent)
    : DocumentCard(parent), metadata_(std::move(metadata)) {
  setObjectName(QStringLiteral("ebookMetadataCard"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kBookPad, kBookPad, kBookPad, kBookPad);
  column->setSpacing(0);

  if (!metadata_.hasData()) {
    auto* none = textLabel(QStringLiteral("No extractable metadata available."),
                           previewFont(QStringLiteral("Inter"), 12), true, this);
    none->setObjectName(QStringLiteral("noMetadata"));
    none->setAlignment(Qt::AlignCenter);
    labels_ << qMakePair(none, 0.5);
    column->addWidget(none);
    // This path returns early, so it has to set the colours itself.
    applyLook();
    return;
  }

  if (metadata_.title) {
    auto* title = textLabel(*metadata_.title, previewFont(QStringLiteral("Inter"), 15, 700), true, this);
    title->setObjectName(QStringLiteral("ebookTitle"));
    labels_ << qMakePair(title, 1.0);
    column->addWidget(title);
  }
  if (metadata_.author) {
    if (metadata_.title) column->addSpacing(4);
    auto* author = textLabel(QStringLiteral("By ") + *metadata_.author, previewFont(QStringLiteral("Inter"), 12), true,
                             this);
    author->setObjectName(QStringLiteral("ebookAuthor"));
    labels_ << qMakePair(author, 0.7);
    column->addWidget(author);
  }
  // Separates the title and author from whatever follows; without either, the next block starts at
  // the top padding.
  if (metadata_.title || metadata_.author) column->addSpacing(16);

  // The same list fills the grid and decides the gaps further down, so a card whose fields are all
  // absent gets neither grid nor gap.
  const QList<QPair<QString, QString>> shown = rows();
  if (!shown.isEmpty()) {
    auto* grid = new QGridLayout();
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(10);
    grid->setColumnMinimumWidth(0, kLabelWidth);
    grid->setColumnStretch(1, 1);
    for (int i = 0; i < shown.size(); ++i) {
      const QFont labelFont = previewFont(QStringLiteral("Inter"), 11, 600);
      const QFont valueFont = previewFont(QStringLiteral("Inter"), 12);
      auto* label = textLabel(shown[i].first, labelFont, false, this);
      label->setFixedWidth(kLabelWidth);
      // The label's first line sits on the value's baseline.
      label->setContentsMargins(0, QFontMetrics(valueFont).ascent() - QFontMetrics(labelFont).ascent(), 0, 0);
      auto* value = textLabel(shown[i].second, valueFont, true, this);
      value->setObjectName(QStringLiteral("ebookRowValue"));
      labels_ << qMakePair(label, 0.5) << qMakePair(value, 1.0);
      grid->addWidget(label, i, 0, Qt::AlignLeft | Qt::AlignTop);
      grid->addWidget(value, i, 1, Qt::AlignTop);
    }
    column->addLayout(grid);
  }

  if (metadata_.description) {
    // After rows the gap is 10 + 8 = 18, the same as before the opening lines; without rows it is
    // 8, on top of the 16 below a title or author.
    if (!shown.isEmpty()) column->addSpacing(10);
    column->addSpacing(8);
    auto* label = textLabel(QStringLiteral("Description"), previewFont(QStringLiteral("Inter"), 11, 600), false, this);
    labels_ << qMakePair(label, 0.5);
    column->addWidget(label);
    column->addSpacing(4);
    // Made only when there is a description. Otherwise the pointer stays null, which shownTexts
    // and applyLook check for.
    description_ = new ClampedTextView(*metadata_.description, previewFont(QStringLiteral("Inter"), 12), 8, this);
    description_->setObjectName(QStringLiteral("ebookDescription"));
    description_->setLineHeight(1.5);
    column->addWidget(description_);
  }

  if (!metadata_.opening.isEmpty()) {
    column->addSpacing(metadata_.description || !shown.isEmpty() ? 18 : 0);
    auto* label = textLabel(QStringLiteral("Opening lines"), previewFont(QStringLiteral("Inter"), 11, 600), false, this);
    labels_ << qMakePair(label, 0.5);
    column->addWidget(label);
    column->addSpacing(4);
    opening_ = new ClampedTextView(metadata_.opening.join(QLatin1Char('\n')), previewFont(QStringLiteral("Inter"), 12),
                                   8, this);
    opening_->setObjectName(QStringLiteral("ebookOpening"));
    opening_->setLineHeight(1.5);
    column->addWidget(opening_);
  }
  // Comes last, since the labels and both text views must exist before they can be coloured.
  applyLook();
}

QList<QPair<QString, QString>> EbookMetadataCard::rows() const {
  QList<QPair<QString, QString>> rows;
  // Skips a value that is absent and one that is present but empty, so no label stands beside a
  // blank.
  const auto add = [&rows](const char* label, const std::optional<QString>& value) {
    if (value && !value->isEmpty()) rows << qMakePair(QString::fromLatin1(label), *value);
  };
  add("Publisher", metadata_.publisher);
  add("Language", metadata_.language);
  add("Date", metadata_.date);
  add("Identifier", metadata_.identifier);
  // A count of zero is still a row, because its text is "0" and not empty.
  if (metadata_.chapterCount) add("Chapters", QString::number(*metadata_.chapterCount));
  if (!metadata_.subjects.isEmpty()) add("Subjects", metadata_.subjects.join(QStringLiteral(", ")));
  return rows;
}

QStringList EbookMetadataCard::shownTexts() const {
  QStringList texts;
  // The labels come in the order they were made, with the headings of the description and opening
  // lines among them; the two longer texts follow after all labels.
  for (const auto& [label, share] : labels_) texts << label->text();
  // Gives the lines the view reports as shown, joined by spaces, not the full description.
  if (description_) texts << description_->shownLines().join(QLatin1Char(' '));
  if (opening_) texts << opening_->shownLines().join(QLatin1Char(' '));
  return texts;
}

void EbookMetadataCard::showEvent(QShowEvent* event) {
  applyLook();
  DocumentCard::showEvent(event);
}

void EbookMetadataCard::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyLook();
  DocumentCard::changeEvent(event);
}

void EbookMetadataCard::applyLook() {
  const PreviewLook look = previewLook(this);
  // Keeping a share instead of a finished colour lets the same list serve every theme: headings at
  // 0.5 stay fainter than values at 1.0.
  for (const auto& [label, share] : labels_) setTextColor(label, withOpacity(look.scheme.onSurface, share));
  if (description_) description_->setColor(withOpacity(look.scheme.onSurface, 0.8));
  if (opening_) opening_->setColor(withOpacity(look.scheme.onSurface, 0.8));
}

EbookArtifactPreview::EbookArtifactPreview(const ClipEvent& clip, QWidget* parent) : QWidget(parent), clip_(clip) {
  setObjectName(QStringLiteral("ebookArtifactPreview"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // The shell must exist before the path is checked, because apply uses it at once when there is
  // no path.
  shell_ = new ArtifactShell(QStringLiteral("EBOOK PREVIEW"), std::nullopt, nullptr, {},
                             [this](QWidget* parent) { return makeBody(parent); }, this);
  column->addWidget(shell_);

  const std::optional<QString> path = previewPanePath(clip_.payload);
  if (!path) {
    // Goes through apply like any other result, so that the pane leaves its loading state and
    // shows the notice.
    apply(EbookLoad{std::nullopt, QStringLiteral("File not found.")});
    return;
  }
  loadOnWorker(
      this, [path = *path, cancel = cancel_] { return ebook::loadEbook(path, &cancel); },
      [this](EbookLoad load) { apply(std::move(load)); },
      [this](const QString& error) {
        apply(EbookLoad{std::nullopt, QStringLiteral("Failed to load eBook metadata: ") + error});
      });
}

// Asks a load still under way to stop, as no pane is left to show its result.
EbookArtifactPreview::~EbookArtifactPreview() { cancel_.cancel(); }

void EbookArtifactPreview::apply(EbookLoad load) {
  // The state is set before rebuildBody, since makeBody reads it; in the other order the spinner
  // would be built again.
  loading_ = false;
  load_ = std::move(load);
  if (load_.metadata) shell_->setSubtitle(QStringLiteral("eBook metadata and table of contents preview."));
  shell_->rebuildBody();
}

EbookMetadataCard* EbookArtifactPreview::card() const {
  QWidget* body = shell_->body();
  // The body can be null, and it can be the spinner or a notice; the cast gives null for those as
  // well.
  return body ? qobject_cast<EbookMetadataCard*>(body) : nullptr;
}

QWidget* EbookArtifactPreview::makeBody(QWidget* parent) {
  if (loading_) return makePaneSpinner(parent);
  // An error wins even if metadata is there. With neither, the notice is shown with an empty text.
  if (load_.error || !load_.metadata)
    return new ArtifactNotice(QStringLiteral("bolt"), load_.error.value_or(QString()), parent);
  // The card gets a copy, because load_ must stay whole for load() and for the next time the shell
  // builds its body.
  return new EbookMetadataCard(*load_.metadata, parent);
}

}  // namespace korvel

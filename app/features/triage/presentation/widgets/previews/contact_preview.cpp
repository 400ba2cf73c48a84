/*
 * Shows the entries of a contact or calendar file as a column of cards, filled in once a worker
 * has read the file. The constructor builds the frame, hands it makeBody as the builder of its
 * body, and then starts the load. Success and failure both end in apply, which stores the result
 * and has the frame rebuild its body; makeBody then chooses between spinner, error notice and
 * cards from loading_ and result_. Colours are kept apart from construction: the card and the
 * status strip look up their child labels and icons in applyLook and paint them for the current
 * theme.
 */
#include "features/triage/presentation/widgets/previews/contact_preview.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "core/icons/korvel_icons.h"
#include "features/triage/presentation/widgets/previews/preview_card.h"
#include "features/triage/presentation/widgets/previews/preview_text_chip.h"
#include "features/triage/presentation/widgets/previews/shared/accessible_path.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/presentation/widgets/previews/shared/clamped_text.h"
#include "features/triage/presentation/widgets/previews/shared/pane_load_view.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_loader.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_slots.h"
#include "features/triage/presentation/widgets/previews/shared/theme_following_widget.h"

namespace korvel {

using contact::ContactEntry;
using contact::ContactFileType;
using contact::ContactResult;

namespace {

// Initialising this constant is what registers the pane. It happens during static initialisation
// and nothing refers to the constant by name, so the object file has to be linked into the program
// for the pane to be known.
[[maybe_unused]] const bool registeredContactPreview =
    registerPreviewPane(PreviewPaneId::contact, [](const PreviewPaneRequest& r, QWidget* parent) -> QWidget* {
      return new ContactArtifactPreview(r.clip, parent);
    });

// Also stays as the frame's title after a failure, since apply sets another one only on success.
const QString kLoadingTitle = QStringLiteral("STRUCTURED DATA");

// The chips take a function of the look instead of a fixed colour, so the colour can be worked out
// for the theme in force.
QColor accentOf(const PreviewLook& look) { return contactAccent(look.dark); }

// An entry's card: the shared preview card whose title, labels and icon follow the theme.
class EntryCard : public ThemeFollowingWidget<PreviewCard> {
 public:
  explicit EntryCard(QWidget* parent) : ThemeFollowingWidget(parent) {
    setObjectName(QStringLiteral("contactEntryCard"));
  }

 protected:
  // Children are looked up on each call instead of being kept, so whatever makeCard adds after
  // construction is coloured the next time this runs.
  void applyLook() override {
    const PreviewLook look = previewLook(this);
    // A label without the "fieldLabel" property yields an invalid variant, which reads as false.
    // Field values therefore get the full text colour, while the names that makeCard marks are
    // muted.
    for (QLabel* label : findChildren<QLabel*>())
      setTextColor(label, label->property("fieldLabel").toBool() ? look.mutedText() : look.scheme.onSurface);
    for (ClampedTextView* title : findChildren<ClampedTextView*>()) title->setColor(look.scheme.onSurface);
    for (KorvelIconView* icon : findChildren<KorvelIconView*>()) icon->setColor(contactAccent(look.dark));
  }
};

// The status bar: a thin line above, the type's icon, the count, the mark, the label at the far end.
class StatusStrip : public ThemeFollowingWidget<QWidget> {
 public:
  explicit StatusStrip(QWidget* parent) : ThemeFollowingWidget(parent) {
    setObjectName(QStringLiteral("contactStatusBar"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const PreviewLook look = previewLook(this);
    QPainter p(this);
    p.setPen(QPen(withOpacity(look.scheme.outline, look.dark ? 0.45 : 0.3), 1));
    // At y 0.5 a pen one pixel wide spans y 0 to 1, the top pixel row. The top margin of 9 in
    // makeStatusBar keeps the texts clear of it.
    p.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
  }
  void applyLook() override {
    const QColor muted = previewLook(this).mutedText();
    for (QLabel* label : findChildren<QLabel*>()) setTextColor(label, muted);
    for (KorvelIconView* icon : findChildren<KorvelIconView*>()) icon->setColor(muted);
  }
};

}  // namespace

QColor contactAccent(bool dark) { return dark ? QColor(0x60A5FA) : QColor(0x2563EB); }

ContactArtifactPreview::ContactArtifactPreview(const ClipEvent& clip, QWidget* parent) : QWidget(parent), clip_(clip) {
  setObjectName(QStringLiteral("contactArtifactPreview"));
  tags_ = new QWidget(this);
  tags_->setObjectName(QStringLiteral("contactTags"));
  tagRow_ = new QHBoxLayout(tags_);
  tagRow_->setContentsMargins(0, 0, 0, 0);
  tagRow_->setSpacing(6);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // The builder captures this and reads loading_ and result_, which already hold their defaults
  // here. shell_ is still null while the shell's constructor runs, so makeBody must not use it.
  shell_ = new ArtifactShell(kLoadingTitle, std::nullopt, tags_, {},
                             [this](QWidget* parent) { return makeBody(parent); }, this);
  column->addWidget(shell_);

  // Has to come after the frame and the tag row are built: without a path, apply runs right here
  // in the constructor and uses shell_.
  const std::optional<QString> path = resolveAccessiblePath(clip_.payload);
  if (!path) {
    // The vcard type only fills the argument. The pane shows no type on an error, because apply
    // leaves the title alone and makeBody returns the notice before any card or status bar.
    apply(ContactResult::failure(ContactFileType::vcard, QStringLiteral("Unable to access file.")));
    return;
  }
  // The work lambda owns a copy of the path and touches no member of the pane; widgets are changed
  // only from the two callbacks, through apply.
  loadOnWorker(
      this, [path = *path] { return contact::loadContacts(path); },
      [this](ContactResult result) { apply(std::move(result)); },
      [this](const QString& error) {
        apply(ContactResult::failure(ContactFileType::vcard, QStringLiteral("Failed to parse file: ") + error));
      });
}

// Expected once per pane, since the tags are appended and never cleared. loading_ and result_ must
// be set before rebuildBody, as makeBody reads them, and before countText, which is empty without
// a result.
void ContactArtifactPreview::apply(ContactResult result) {
  loading_ = false;
  result_ = std::move(result);
  if (!result_->error) {
    shell_->setTitle(contact::typeLabel(result_->type));
    // No parent is given here: adding the chip to the row reparents it to tags_, which then owns
    // it and is where tagTexts looks for it.
    tagRow_->addWidget(new PreviewTextChip(contact::typeLabel(result_->type), previewBadgeFont(), accentOf));
    tagRow_->addWidget(new PreviewTextChip(countText(), previewBadgeFont(), accentOf));
  }
  shell_->rebuildBody();
}

QStringList ContactArtifactPreview::tagTexts() const {
  QStringList texts;
  for (const PreviewTextChip* chip : tags_->findChildren<PreviewTextChip*>()) texts << chip->text();
  return texts;
}

// Empty while loading and after a failure, so callers need no check of their own. The header tag
// and the status bar both take their count from here.
QString ContactArtifactPreview::countText() const {
  if (!result_ || result_->error) return QString();
  return contact::entryCountText(*result_);
}

// apply clears loading_ and fills result_ together, so past the first line result_ holds a value
// and may be dereferenced.
QWidget* ContactArtifactPreview::makeBody(QWidget* parent) {
  if (loading_) return makePaneSpinner(parent);
  if (result_->error) {
    // An error that is present but empty still counts as a failure, here and in apply, and gets a
    // general text so that the notice is not blank.
    const QString text = result_->error->isEmpty() ? QStringLiteral("Unable to parse file.") : *result_->error;
    return new ArtifactNotice(QStringLiteral("error"), text, parent);
  }
  auto* body = new QWidget(parent);
  body->setObjectName(QStringLiteral("contactEntries"));
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  for (const ContactEntry& entry : result_->entries) column->addWidget(makeCard(entry, body));
  column->addSpacing(4);
  column->addWidget(makeStatusBar(body));
  return body;
}

// Lays out icon and title on one row, then a grid of field names and values. No colours are set
// here; the card's applyLook does that.
QWidget* ContactArtifactPreview::makeCard(const ContactEntry& entry, QWidget* parent) const {
  auto* card = new EntryCard(parent);
  card->setAccessibleName(entry.title);
  card->layout()->setContentsMargins(12, 10, 12, 10);
  QVBoxLayout* column = card->content();
  column->setSpacing(0);
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  head->addWidget(KorvelIcons::icon(entry.icon, 16, std::nullopt, card), 0, Qt::AlignTop);
  auto* title = new ClampedTextView(entry.title, previewFont(QStringLiteral("Inter"), 13, 600), 2, card);
  title->setObjectName(QStringLiteral("contactEntryTitle"));
  head->addWidget(title, 1);
  column->addLayout(head);

  auto* grid = new QGridLayout;
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(4);
  grid->setColumnMinimumWidth(0, kLabelColumn);
  grid->setColumnStretch(1, 1);
  int row = 0;
  for (const auto& [label, value] : entry.fields) {
    // These two get no grid row, and skipping before ++row leaves no gap. With the fields Name,
    // Phone and Email, Phone lands in row 0 and Email in row 1.
    if (label == QLatin1String("Name") || label == QLatin1String("Summary")) continue;
    auto* name = new QLabel(label, card);
    // Read back in EntryCard::applyLook to tell a field's name from its value.
    name->setProperty("fieldLabel", true);
    name->setFont(previewFont(QStringLiteral("Inter"), 12, 500));
    name->setFixedWidth(kLabelColumn);
    name->setWordWrap(true);  // a long kind ("Email (Office, preferred)") goes on a second line, never cut
    name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* text = new QLabel(value, card);
    text->setObjectName(QStringLiteral("contactFieldValue"));
    text->setFont(previewFont(QStringLiteral("Inter"), 12));
    // The value comes from the file. QLabel's default format would guess, and render a value that
    // looks like markup as rich text instead of showing its characters.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // An explicit minimum overrides the label's own size hint, so a long value without a break,
    // such as a web address, cannot force the card wider.
    text->setMinimumWidth(40);
    grid->addWidget(name, row, 0, Qt::AlignTop);
    grid->addWidget(text, row, 1);
    ++row;
  }
  // The grid has no parent until addLayout hands it to the column. If no field got a row it is
  // still unowned and empty, so it is deleted and the card ends after its head.
  if (row > 0) {
    column->addSpacing(8);
    column->addLayout(grid);
  } else {
    delete grid;
  }
  return card;
}

// Reads result_ without a check, so it may be called only once a result is stored, as makeBody
// does after its loading and error branches.
QWidget* ContactArtifactPreview::makeStatusBar(QWidget* parent) const {
  auto* bar = new StatusStrip(parent);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(2, 9, 2, 2);
  row->setSpacing(8);
  const QFont font = previewFont(QStringLiteral("Inter"), 11);
  row->addWidget(KorvelIcons::icon(contact::typeIcon(result_->type), 14, std::nullopt, bar), 0, Qt::AlignVCenter);
  auto* count = new QLabel(countText(), bar);
  count->setObjectName(QStringLiteral("contactCountText"));
  count->setFont(font);
  row->addWidget(count);
  if (result_->truncated)
    row->addWidget(new PreviewTextChip(QStringLiteral("TRUNCATED"), previewBadgeFont(), previewTruncatedColor));
  // Takes up the free width, which pushes the encoding and the type label to the far end.
  row->addStretch(1);
  auto* encoding = new QLabel(QStringLiteral("Encoding: ") + previewEncodingName(result_->encoding), bar);
  encoding->setObjectName(QStringLiteral("contactEncoding"));
  encoding->setFont(font);
  row->addWidget(encoding);
  row->addSpacing(8);
  auto* label = new QLabel(contact::typeLabel(result_->type), bar);
  label->setObjectName(QStringLiteral("contactTypeText"));
  label->setFont(font);
  row->addWidget(label);
  return bar;
}

}  // namespace korvel

/*
 * Builds the pane that shows a certificate or key file as a stack of cards inside a titled shell.
 * The constructor makes the shell, resolves the path and starts a worker to read the file; every
 * outcome, a failure included, ends in apply(), which stores the result and asks the shell to
 * rebuild its body. makeBody() then turns the stored state into a spinner, an error notice or the
 * cards. Whether secrets are shown is kept in revealed_, outside the body's widgets, so a rebuilt
 * body comes back in the same state. The query methods search the live widgets rather than the
 * stored data.
 */
#include "features/triage/presentation/widgets/previews/certificate_preview.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <cmath>

#include "core/icons/korvel_icons.h"
#include "core/widgets/flow_layout.h"
#include "features/triage/presentation/widgets/previews/archive_preview.h"
#include "features/triage/presentation/widgets/previews/preview_card.h"
#include "features/triage/presentation/widgets/previews/preview_text_chip.h"
#include "features/triage/presentation/widgets/previews/shared/accessible_path.h"
#include "features/triage/presentation/widgets/previews/shared/action_chip_widget.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/presentation/widgets/previews/shared/pane_load_view.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_loader.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_slots.h"

namespace korvel {

using certificate_preview::CertificateInfo;

namespace {

// Only the initialiser's side effect matters: it registers the factory for this pane during static
// initialisation, and nothing reads the variable afterwards.
[[maybe_unused]] const bool registeredCertificatePreview =
    registerPreviewPane(PreviewPaneId::certificate, [](const PreviewPaneRequest& r, QWidget* parent) -> QWidget* {
      return new CertificateArtifactPreview(r.clip, parent);
    });

constexpr int kFieldColumn = 140;
// Upper bound in pixels for the raw text view; longer content scrolls inside it.
constexpr int kRawMaxHeight = 280;

// One PEM block: a lock and its label on a tint of the pane's green.
class PemBlockChip : public QWidget {
 public:
  PemBlockChip(QString label, QWidget* parent) : QWidget(parent), label_(std::move(label)) {
    setObjectName(QStringLiteral("pemBlockChip"));
    setAccessibleName(label_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  const QString& label() const { return label_; }
  QSize sizeHint() const override {
    const QFontMetrics metrics(previewMonoFont(11));
    // Left margin 10, lock 12, gap 6, text, right margin 10. The text therefore starts at 10 + 12
    // + 6 = 28, the offset paintEvent() uses, so the two must change together.
    return {10 + 12 + 6 + metrics.horizontalAdvance(label_) + 10, metrics.height() + 10};
  }
  // Equal to the size hint, so a tight layout does not squeeze the chip and cut its label.
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const PreviewLook look = previewLook(this);
    const QColor green = previewAccentGreen(look);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it inside the
    // widget.
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    p.fillPath(box, withOpacity(green, 0.12));
    p.setPen(QPen(withOpacity(green, 0.35), 1));
    p.drawPath(box);
    p.drawImage(QRectF(10, (height() - 12) / 2.0, 12, 12),
                KorvelIcons::render(QStringLiteral("lock"), 12, green, devicePixelRatioF()));
    p.setFont(previewMonoFont(11));
    p.setPen(green);
    p.drawText(rect().adjusted(28, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter, label_);
  }

 private:
  QString label_;
};

// The heading of the fields card: a certificate's fields are its own, a
// request's or a key file's are not a certificate's.
QString detailsHeading(const certificate_preview::CertificateInfo& info) {
  const QString& kind = info.kind;
  // The order of the tests decides. A kind that names both a bundle and a key stops here and is
  // headed as a certificate, while a kind with "key" but no validity entries falls through to "KEY
  // DETAILS". The matches are case-sensitive, so they rely on lower-case words in kind.
  if (!info.validity.isEmpty() || kind.isEmpty() || kind.contains(QLatin1String("bundle")))
    return QStringLiteral("CERTIFICATE DETAILS");
  if (kind.contains(QLatin1String("signing request"))) return QStringLiteral("REQUEST DETAILS");
  if (kind.contains(QLatin1String("revocation list"))) return QStringLiteral("REVOCATION LIST DETAILS");
  if (kind.contains(QLatin1String("key"))) return QStringLiteral("KEY DETAILS");
  return QStringLiteral("CERTIFICATE DETAILS");
}

}  // namespace

CertificateArtifactPreview::CertificateArtifactPreview(const ClipEvent& clip, QWidget* parent)
    : QWidget(parent), clip_(clip) {
  setObjectName(QStringLiteral("certificateArtifactPreview"));
  badges_ = new QWidget(this);
  badgeRow_ = new QHBoxLayout(badges_);
  badgeRow_->setContentsMargins(0, 0, 0, 0);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // The body comes from a callback instead of a ready widget, so the shell can ask for a new one
  // whenever the state changes. Until apply() has run, loading_ is true and the callback yields
  // the spinner.
  shell_ = new ArtifactShell(QStringLiteral("CERTIFICATE"), std::nullopt, badges_, {},
                             [this](QWidget* parent) { return makeBody(parent); }, this);
  column->addWidget(shell_);

  const std::optional<QString> path = resolveAccessiblePath(clip_.payload);
  if (!path) {
    // Without a path no worker is started; the error takes the same route as a finished load,
    // which also ends the spinner.
    apply(CertificateInfo::error(QStringLiteral("Unable to access certificate file.")));
    return;
  }
  // The worker function captures its own copies of the path and the cancel object, so it touches
  // no member of the widget while it runs. The two callbacks do use the widget.
  loadOnWorker(
      this, [path = *path, cancel = cancel_] { return certificate_preview::loadCertificate(path, &cancel); },
      [this](CertificateInfo info) { apply(std::move(info)); },
      [this](const QString& error) {
        apply(CertificateInfo::error(QStringLiteral("Failed to load certificate: ") + error));
      });
}

// A large text still being read stops at its next piece.
CertificateArtifactPreview::~CertificateArtifactPreview() { cancel_.cancel(); }

// Ends the loading state. loading_ and info_ must be set before rebuildBody(), because makeBody()
// reads both. It is meant to run once per pane, since it adds a badge without removing an earlier
// one.
void CertificateArtifactPreview::apply(CertificateInfo info) {
  loading_ = false;
  info_ = std::move(info);
  // A failed load gets no badge, so badgeText() stays empty for it.
  if (!info_->errorMessage)
    badgeRow_->addWidget(new PreviewTextChip(info_->typeLabel, previewBadgeFont(), previewAccentGreen));
  // The frame names what the file holds: a private key is no certificate.
  if (!info_->kind.isEmpty()) shell_->setTitle(info_->kind.toUpper());
  shell_->rebuildBody();
}

QString CertificateArtifactPreview::badgeText() const {
  const auto* chip = badges_->findChild<PreviewTextChip*>();
  return chip ? chip->text() : QString();
}

QStringList CertificateArtifactPreview::cardHeadings() const {
  QStringList headings;
  QWidget* body = shell_->body();
  if (!body) return headings;
  for (const PreviewCard* card : body->findChildren<PreviewCard*>()) headings << card->heading();
  return headings;
}

QStringList CertificateArtifactPreview::blockChipLabels() const {
  QStringList labels;
  QWidget* body = shell_->body();
  if (!body) return labels;
  // PemBlockChip has no Q_OBJECT macro and cannot be searched for by its own type, so chips are
  // found by object name. The cast holds only as long as no other widget in the body uses that
  // name.
  for (QWidget* chip : body->findChildren<QWidget*>(QStringLiteral("pemBlockChip")))
    labels << static_cast<PemBlockChip*>(chip)->label();
  return labels;
}

QStringList CertificateArtifactPreview::validityNotices() const {
  QStringList texts;
  QWidget* body = shell_->body();
  if (!body) return texts;
  for (const auto* notice : body->findChildren<ArtifactNotice*>(QStringLiteral("certificateValidityNotice")))
    texts << notice->text();
  return texts;
}

// Gives the text as the view holds it: masked while secrets are hidden, and without the file's
// final line break.
QString CertificateArtifactPreview::shownRawText() const {
  QWidget* body = shell_->body();
  auto* raw = body ? body->findChild<QPlainTextEdit*>(QStringLiteral("certificateRaw")) : nullptr;
  return raw ? raw->toPlainText() : QString();
}

ActionChipWidget* CertificateArtifactPreview::revealChip() const {
  QWidget* body = shell_->body();
  return body ? body->findChild<ActionChipWidget*>(QStringLiteral("certificateReveal")) : nullptr;
}

ActionChipWidget* CertificateArtifactPreview::hideChip() const {
  QWidget* body = shell_->body();
  return body ? body->findChild<ActionChipWidget*>(QStringLiteral("certificateHide")) : nullptr;
}

// The loading test comes first, since info_ is still empty then and would otherwise give the parse
// error. From the card code on, info_ is known to hold a result without an error, and the build
// methods rely on that.
QWidget* CertificateArtifactPreview::makeBody(QWidget* parent) {
  if (loading_) return makePaneSpinner(parent);
  if (!info_) return new ArtifactNotice(QStringLiteral("error"), QStringLiteral("Unable to parse certificate."), parent);
  if (info_->errorMessage) return new ArtifactNotice(QStringLiteral("error"), *info_->errorMessage, parent);
  auto* body = new QWidget(parent);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  // A certificate out of its validity is said before anything else, against the clock of now.
  for (const QString& problem : certificate_preview::validityProblems(*info_, QDateTime::currentDateTimeUtc())) {
    auto* notice = new ArtifactNotice(QStringLiteral("warning"), problem, body);
    notice->setObjectName(QStringLiteral("certificateValidityNotice"));
    column->addWidget(notice);
  }
  if (!info_->fields.isEmpty()) column->addWidget(buildFieldsCard(body));
  const qsizetype certificates = info_->validity.size();
  for (qsizetype i = 0; i < info_->chain.size(); ++i) {
    // The first certificate is shown by the fields card, so the chain starts at number two. With
    // three validity entries, chain index 0 is headed "CERTIFICATE 2 OF 3" and index 1
    // "CERTIFICATE 3 OF 3".
    auto* card = new PreviewCard(body, QStringLiteral("CERTIFICATE %1 OF %2").arg(i + 2).arg(certificates));
    for (const auto& [name, value] : info_->chain[i])
      card->content()->addWidget(makePreviewMetaRow(name, value, kFieldColumn, card, true));
    column->addWidget(card);
  }
  // The builders dereference these optionals unchecked, so the tests here are their precondition;
  // an empty list or text gives no card.
  if (info_->pemBlocks && !info_->pemBlocks->isEmpty()) column->addWidget(buildPemBlocksSummary(body));
  if (info_->rawPreview && !info_->rawPreview->isEmpty()) column->addWidget(buildRawPreview(body));
  return body;
}

QWidget* CertificateArtifactPreview::buildFieldsCard(QWidget* parent) const {
  auto* card = new PreviewCard(parent, detailsHeading(*info_));
  for (const auto& [name, value] : info_->fields)
    card->content()->addWidget(makePreviewMetaRow(name, value, kFieldColumn, card, true));
  return card;
}

QWidget* CertificateArtifactPreview::buildPemBlocksSummary(QWidget* parent) const {
  auto* card = new PreviewCard(parent, QStringLiteral("PEM BLOCKS"));
  auto* chips = new QWidget(card);
  auto* flow = new FlowLayout(8, chips);
  flow->setContentsMargins(0, 0, 0, 0);
  for (const QString& label : *info_->pemBlocks) flow->addWidget(new PemBlockChip(label, chips));
  card->content()->addWidget(chips);
  return card;
}

QWidget* CertificateArtifactPreview::buildRawPreview(QWidget* parent) {
  auto* card = new PreviewCard(parent, QStringLiteral("RAW CONTENT"));
  card->setObjectName(QStringLiteral("certificateRawCard"));
  auto* raw = new QPlainTextEdit(card);
  raw->setObjectName(QStringLiteral("certificateRaw"));
  raw->setReadOnly(true);
  raw->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  raw->setFrameShape(QFrame::NoFrame);
  raw->setLineWrapMode(QPlainTextEdit::NoWrap);
  raw->setFont(previewMonoFont(11));
  // Together with the transparent base colour below, this lets the card's own background show
  // through the text view.
  raw->viewport()->setAutoFillBackground(false);
  QPalette palette = raw->palette();
  palette.setColor(QPalette::Base, Qt::transparent);
  palette.setColor(QPalette::Text, previewLook(card).scheme.onSurface);
  raw->setPalette(palette);
  raw->document()->setDocumentMargin(0);
  card->content()->addWidget(raw);

  if (!info_->secretRanges.isEmpty()) {
    // Makes the click handler for either chip. The switch is done by the time the handler returns,
    // so it hands back a future that is already finished.
    const auto toggle = [this](bool reveal) {
      return [this, reveal] {
        setRevealed(reveal);
        return QtFuture::makeReadyFuture();
      };
    };
    auto* reveal = new ActionChipWidget(QStringLiteral("visibility"), QStringLiteral("Reveal"), std::nullopt,
                                        toggle(true), card);
    reveal->setObjectName(QStringLiteral("certificateReveal"));
    reveal->setToolTip(QStringLiteral("Show the private key in the raw content"));
    auto* hide = new ActionChipWidget(QStringLiteral("visibility_off"), QStringLiteral("Hide"), std::nullopt,
                                      toggle(false), card);
    hide->setObjectName(QStringLiteral("certificateHide"));
    card->headingRow()->addWidget(reveal);
    card->headingRow()->addWidget(hide);
  }
  // Must come after the chips are made, because showRaw() finds them by name to set their
  // visibility. The card is passed in directly, as this body is still being built and cannot yet
  // be looked up through the shell.
  showRaw(card);
  return card;
}

// The choice is stored before the card is looked up, so it still counts for the next body when
// none is present now.
void CertificateArtifactPreview::setRevealed(bool revealed) {
  revealed_ = revealed;
  QWidget* body = shell_->body();
  if (auto* card = body ? body->findChild<QWidget*>(QStringLiteral("certificateRawCard")) : nullptr) showRaw(card);
}

void CertificateArtifactPreview::showRaw(QWidget* card) const {
  auto* view = card->findChild<QPlainTextEdit*>(QStringLiteral("certificateRaw"));
  // With no secret ranges the text is never masked, and both chips stay out of sight.
  const bool masked = !revealed_ && !info_->secretRanges.isEmpty();
  // Masking works on the whole raw text, before the line break is cut, because the ranges were
  // made for that text. The view receives only the masked copy, so selecting and copying from it
  // cannot yield the hidden part, while info_ keeps the original for Reveal.
  QString text = masked ? certificate_preview::maskSecrets(*info_->rawPreview, info_->secretRanges) : *info_->rawPreview;
  // The file's last line break opens no line worth a row of its own.
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  view->setPlainText(text);
  // Lines are laid out at the face's line spacing rounded up.
  const int pitch = int(std::ceil(QFontMetricsF(view->font()).lineSpacing()));
  // Fits the view to its lines up to the cap, with 8 pixels to spare. At a pitch of 15, three
  // lines give 3 * 15 + 8 = 53, while 100 lines would give 1508 and are held at 280. An empty text
  // still gets the height of one line.
  view->setFixedHeight(qMin(kRawMaxHeight, qMax(1, view->document()->blockCount()) * pitch + 8));
  if (auto* reveal = card->findChild<ActionChipWidget*>(QStringLiteral("certificateReveal"))) reveal->setVisible(masked);
  if (auto* hide = card->findChild<ActionChipWidget*>(QStringLiteral("certificateHide")))
    hide->setVisible(!masked && !info_->secretRanges.isEmpty());
}

}  // namespace korvel

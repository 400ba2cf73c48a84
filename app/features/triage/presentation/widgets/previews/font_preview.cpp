/*
 * Shows a font file by registering its bytes with the application's font database and drawing
 * sample texts in it. The pane opens with a spinner while a worker reads the file; applyRead then
 * registers the font or notes an error, and finish, where each outcome ends, adds the format badge
 * and has the shell rebuild its body. A registration is shared by the panes that show the same
 * family name and removes the font when the last holder lets go. The samples are custom widgets
 * that measure and paint their own text, so the pane must hold its registration for as long as
 * they exist.
 */
#include "features/triage/presentation/widgets/previews/font_preview.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QRawFont>
#include <QTimer>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

#include "core/icons/korvel_icons.h"
#include "core/utils/visible_file_name.h"
#include "features/triage/presentation/widgets/previews/preview_card.h"
#include "features/triage/presentation/widgets/previews/preview_text_chip.h"
#include "features/triage/presentation/widgets/previews/shared/accessible_path.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/presentation/widgets/previews/shared/pane_load_view.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_loader.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_slots.h"

namespace korvel {

using font_preview::FontFileRead;

namespace {

[[maybe_unused]] const bool registeredFontPreview =
    registerPreviewPane(PreviewPaneId::font, [](const PreviewPaneRequest& r, QWidget* parent) -> QWidget* {
      return new FontArtifactPreview(r.clip, parent);
    });

const QString kPangram = QStringLiteral("The quick brown fox jumps over the lazy dog.");
const QString kLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ\nabcdefghijklmnopqrstuvwxyz");
const QString kDigits = QStringLiteral("0123456789");
const QString kSymbols = QStringLiteral("!@#$%^&*()_+-=[]{}|;:'\",.<>?/\\~`");
const QString kRamp = QStringLiteral("Aa Bb Cc Dd Ee Ff Gg");
const QString kParagraph = QStringLiteral(
    "Typography is the art and technique of arranging type to make written language legible, readable, and "
    "appealing when displayed. The arrangement of type involves selecting typefaces, point sizes, line lengths, "
    "line-spacing, and letter-spacing.");

// Width kept for the size number, so the sample text of each ramp row starts at the same x.
constexpr int kRampLabelColumn = 36;

// Takes a lighter violet on a dark theme and a deeper one on a light theme, then fits it to the
// raised surface. PreviewTextChip receives this function itself, so its signature has to suit the
// chip as well.
QColor violetAccent(const PreviewLook& look) {
  return readableOn(look.dark ? QColor(0xA78BFA) : QColor(0x7C3AED), look.raisedSurface());
}

// A sample text in the font, wrapped at the widget's width, each line `lineHeight` × size below the last.
class SpecimenText : public QWidget {
 public:
  SpecimenText(QString text, QFont font, double lineHeight, QWidget* parent)
      : QWidget(parent), text_(std::move(text)), font_(std::move(font)), lineHeight_(lineHeight) {
    setObjectName(QStringLiteral("fontSpecimenText"));
    setAccessibleName(text_);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts ask for heightForWidth only when the size policy says so; without this flag wrapped
    // lines would be cut off.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  const QString& text() const { return text_; }
  bool hasHeightForWidth() const override { return true; }
  // Measuring and painting share lay(), so the height reserved is the height drawn.
  int heightForWidth(int width) const override { return lay(width, nullptr); }
  QSize sizeHint() const override { return {400, heightForWidth(400)}; }
  // The least height follows the present width, so a narrow pane cannot squeeze lines away; 400 is
  // used while the width is 0.
  QSize minimumSizeHint() const override { return {40, heightForWidth(width() > 0 ? width() : 400)}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(previewLook(this).scheme.onSurface);
    lay(width(), &p);
  }

 private:
  // Distance between lines in whole pixels: 28 × 1.4 = 39.2 gives 39, and 18 × 1.6 = 28.8 gives
  // 29. The font must have its size set in pixels, as sampleFont does, because pixelSize() is -1
  // for a font sized in points.
  int step() const { return int(std::lround(font_.pixelSize() * lineHeight_)); }
  // Lays the text out at `width`; paints it when given a painter. Returns the height.
  int lay(int width, QPainter* painter) const {
    int y = 0;
    // QTextLayout does not start a new line at a newline character, so the text is split first.
    // The two alphabets of kLetters become two paragraphs, with y running on from one to the next.
    const QStringList paragraphs = text_.split(QLatin1Char('\n'));
    for (const QString& paragraph : paragraphs) {
      QTextLayout layout(paragraph, font_);
      QTextOption option;
      // The alphabets and symbols have no spaces, so a narrow widget must be able to break them at
      // any character.
      option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
      layout.setTextOption(option);
      layout.beginLayout();
      for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width is set before the height is read, because setting it is what fills the line
        // with text. The floor of 10 avoids lines of no width in a collapsed widget.
        line.setLineWidth(qMax(10, width));
        line.setPosition(QPointF(0, y + (step() - line.height()) / 2));
        y += step();
      }
      layout.endLayout();
      // Drawn at the origin because the line positions already include y.
      if (painter) layout.draw(painter, QPointF(0, 0));
    }
    return y;
  }

  QString text_;
  QFont font_;
  double lineHeight_;
};

// One row of the size ramp: the size in a narrow grey column, then the ramp
// text at that size on one line, both on one baseline.
class RampRow : public QWidget {
 public:
  RampRow(int size, QFont font, QWidget* parent) : QWidget(parent), size_(size), font_(std::move(font)) {
    setObjectName(QStringLiteral("fontRampRow"));
    setAccessibleName(QString::number(size_));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The row is as high as its own font needs, so the ramp grows from row to row with the sizes.
    setFixedHeight(QFontMetrics(font_).height());
  }
  int size() const { return size_; }
  QSize sizeHint() const override { return {400, height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const PreviewLook look = previewLook(this);
    QPainter p(this);
    const QFontMetrics metrics(font_);
    // The number is drawn on the sample font's baseline and not on its own, which lines up the
    // small figure with large text.
    const int baseline = metrics.ascent();
    p.setFont(previewMonoFont(10));
    p.setPen(look.mutedText());
    p.drawText(QPointF(0, baseline), QString::number(size_));
    p.setFont(font_);
    p.setPen(look.scheme.onSurface);
    // Cut with an ellipsis and never wrapped, since the fixed height holds one line. A row
    // narrower than the number column gives a width of 0, not a negative one.
    p.drawText(QPointF(kRampLabelColumn, baseline),
               metrics.elidedText(kRamp, Qt::ElideRight, qMax(0, width() - kRampLabelColumn)));
  }

 private:
  int size_;
  QFont font_;
};

// The font icon struck through, for the notices of fonts that are not shown.
QIcon crossedOutFontIcon(const QColor& color) {
  constexpr double kSize = 18, kScale = 3;
  QImage image = KorvelIcons::render(QStringLiteral("text_format"), kSize, color, kScale);
  // From here the painter works in the icon's 18 units and not in image pixels, so the stroke runs
  // from 2.5 to 15.5 both ways.
  image.setDevicePixelRatio(kScale);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(2.5, 2.5), QPointF(kSize - 2.5, kSize - 2.5));
  // Painting has to end before the image is turned into a pixmap.
  p.end();
  return QIcon(QPixmap::fromImage(image));
}

// A font file line: a file icon, the name cut with an ellipsis, and the size.
QWidget* makeFileLine(const QString& name, const std::optional<qint64>& size, QWidget* parent) {
  const PreviewLook look = previewLook(parent);
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("fontFileLine"));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  line->addWidget(KorvelIcons::icon(QStringLiteral("file"), 16, look.mutedText(), row));
  auto* title = new QLabel(row);
  title->setObjectName(QStringLiteral("fontFileName"));
  title->setFont(previewFont(QStringLiteral("Inter"), 13, 600));
  // The label holds a name cut at 420 px and the tooltip holds it whole. fileLineName() reads the
  // tooltip, so the two lines belong together.
  title->setText(QFontMetrics(title->font()).elidedText(name, Qt::ElideRight, 420));
  title->setToolTip(name);
  title->setMinimumWidth(40);
  line->addWidget(title, 1);
  if (size) {
    auto* sizeText = new QLabel(font_preview::formatFontSize(*size), row);
    sizeText->setObjectName(QStringLiteral("fontFileSize"));
    sizeText->setFont(previewMonoFont(12));
    setTextColor(sizeText, look.mutedText());
    line->addWidget(sizeText);
  }
  return row;
}

}  // namespace

// Pixel sizes of the ramp rows, from top to bottom; rampLabels() reports them in the same order.
const QList<int> FontArtifactPreview::kRampSizes = {12, 16, 20, 24, 32, 48, 64};

// Takes the font out of the database for the whole application, so samples drawn in it must be
// gone by then.
PreviewFontRegistration::~PreviewFontRegistration() { QFontDatabase::removeApplicationFont(id_); }

QFont PreviewFontRegistration::font(int pixelSize) const {
  QFont font;
  font.setFamilies({family_});
  font.setWeight(face_.weight);
  font.setStyle(face_.style);
  // The style name picks the face among the family's faces, the system's
  // installed ones included, by what the file calls itself.
  if (!face_.styleName.isEmpty()) font.setStyleName(face_.styleName);
  // Qt refuses a pixel size of 0 or less, hence the floor of 1.
  font.setPixelSize(qMax(1, pixelSize));
  return font;
}

// Returns a shared registration that keeps the font in the database while someone holds it, and
// throws std::runtime_error when the bytes give no usable font. The map has no lock, so calls must
// stay on one thread.
std::shared_ptr<const PreviewFontRegistration> registerPreviewFont(const QString& familyName, const QByteArray& bytes) {
  // One registration per family name while some pane holds it: a second
  // preview of the same path draws with the family the first one registered.
  static QHash<QString, std::weak_ptr<const PreviewFontRegistration>> registered;
  // On a hit the given bytes are not looked at. An expired entry gives null here and the font is
  // registered anew.
  if (std::shared_ptr<const PreviewFontRegistration> held = registered.value(familyName).lock()) return held;
  const int id = QFontDatabase::addApplicationFontFromData(bytes);
  if (id < 0) throw std::runtime_error("The file holds no font that can be read (not TrueType or OpenType data).");
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  if (families.isEmpty()) {
    // No registration object owns the id yet, so it has to be removed by hand before the throw.
    QFontDatabase::removeApplicationFont(id);
    throw std::runtime_error("The font names no family.");
  }
  // The file's own face, read from the file itself (its OS/2 weight, its
  // slant and its subfamily name).
  const QRawFont raw(bytes, 16);
  PreviewFontRegistration::Face face;
  // If the raw font cannot be read, the face keeps its default values and the family alone picks
  // the font.
  if (raw.isValid()) {
    face.weight = QFont::Weight(raw.weight());
    face.style = raw.style();
    face.styleName = raw.styleName();
  }
  std::shared_ptr<const PreviewFontRegistration> made(
      new PreviewFontRegistration(id, families.first(), face), [familyName](const PreviewFontRegistration* font) {
        // When the deleter runs, the last owner is gone and the map's weak pointer has expired.
        // Checking for that leaves a live registration under the same name in place.
        const auto it = registered.constFind(familyName);
        if (it != registered.constEnd() && it->expired()) registered.erase(it);
        // Runs the destructor, which removes the font from the database.
        delete font;
      });
  // Stored as a weak pointer, so the map itself keeps no font registered.
  registered.insert(familyName, made);
  return made;
}

FontArtifactPreview::FontArtifactPreview(const ClipEvent& clip, QWidget* parent) : QWidget(parent), clip_(clip) {
  setObjectName(QStringLiteral("fontArtifactPreview"));
  badges_ = new QWidget(this);
  badgeRow_ = new QHBoxLayout(badges_);
  badgeRow_->setContentsMargins(0, 0, 0, 0);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // The shell must exist before the path is checked, because finish() asks it to rebuild. Until
  // then loading_ makes the body a spinner.
  shell_ = new ArtifactShell(QStringLiteral("FONT PREVIEW"), std::nullopt, badges_, {},
                             [this](QWidget* parent) { return makeBody(parent); }, this);
  column->addWidget(shell_);

  const std::optional<QString> path = resolveAccessiblePath(clip_.payload);
  if (!path) {
    errorMessage_ = QStringLiteral("Unable to access font file.");
    finish();
    return;
  }
  // The worker gets a copy of the path and only reads the file; registering the font is left to
  // the result callback.
  loadOnWorker(
      this, [path = *path] { return font_preview::readFontFile(path); },
      [this](FontFileRead read) { applyRead(std::move(read)); },
      [this](const QString& error) {
        errorMessage_ = QStringLiteral("Failed to load font: ") + error;
        finish();
      });
}

// Members are destroyed before the QWidget base deletes the child widgets, so a registration
// simply left to its member would go before the samples. The timer's lambda owns it instead, with
// the application object as context because the pane will be gone.
FontArtifactPreview::~FontArtifactPreview() {
  // The font leaves the database on the next turn, once the samples drawn in it are gone.
  if (registration_) QTimer::singleShot(0, QCoreApplication::instance(), [held = std::move(registration_)] {});
}

// Takes the result of the read to one of three ends: a read error, a font that will not register,
// or success. fontFamily_ is set on success alone, and makeBody relies on that to choose between
// notice and samples.
void FontArtifactPreview::applyRead(FontFileRead read) {
  if (read.errorMessage || read.bytes.isEmpty()) {
    // A read without an error message but with no bytes gets the message for an empty file. Path,
    // size and format are kept, so the notice can still be shown with the file line and badge.
    errorMessage_ = read.errorMessage.value_or(QStringLiteral("Failed to load font: The file is empty."));
    fontPath_ = read.fontPath;
    fileSize_ = read.fileSize;
    formatLabel_ = read.formatLabel;
    finish();
    return;
  }
  // Relies on a read that brought bytes also having set its path.
  const QString family = font_preview::fontFamilyNameForPath(*read.fontPath);
  try {
    // Two names are kept apart: family, made from the path, is the key of the shared registration,
    // while renderedFamily_ is the name the font gives itself.
    registration_ = registerPreviewFont(family, read.bytes);
    renderedFamily_ = registration_->family();
  } catch (const std::exception& error) {
    errorMessage_ = QStringLiteral("Failed to load font: ") + QString::fromUtf8(error.what());
    finish();
    return;
  }
  fontFamily_ = family;
  fontPath_ = read.fontPath;
  fileSize_ = read.fileSize;
  formatLabel_ = read.formatLabel;
  finish();
}

// Meant to run once for a pane, since each call with a format adds another badge. loading_ is
// cleared before the rebuild, or the new body would be a spinner again.
void FontArtifactPreview::finish() {
  loading_ = false;
  if (formatLabel_) badgeRow_->addWidget(new PreviewTextChip(*formatLabel_, previewBadgeFont(), violetAccent));
  shell_->rebuildBody();
}

QString FontArtifactPreview::badgeText() const {
  const auto* chip = badges_->findChild<PreviewTextChip*>();
  return chip ? chip->text() : QString();
}

// Reads the tooltip because the label's text may be cut. Empty when the body is closed or has no
// file line.
QString FontArtifactPreview::fileLineName() const {
  QWidget* body = shell_->body();
  auto* label = body ? body->findChild<QLabel*>(QStringLiteral("fontFileName")) : nullptr;
  return label ? label->toolTip() : QString();
}

QString FontArtifactPreview::fileLineSize() const {
  QWidget* body = shell_->body();
  auto* label = body ? body->findChild<QLabel*>(QStringLiteral("fontFileSize")) : nullptr;
  return label ? label->text() : QString();
}

// Reads the rows that exist, so the list is empty while loading, after an error or without a body.
// The cast holds because RampRow alone uses this object name.
QStringList FontArtifactPreview::rampLabels() const {
  QStringList labels;
  QWidget* body = shell_->body();
  if (!body) return labels;
  for (QWidget* row : body->findChildren<QWidget*>(QStringLiteral("fontRampRow")))
    labels << QString::number(static_cast<RampRow*>(row)->size());
  return labels;
}

// Rounds to whole pixels. Without a registration it falls back to the family name by itself,
// without weight, slant or style name.
QFont FontArtifactPreview::sampleFont(double size) const {
  if (registration_) return registration_->font(qRound(size));
  QFont font;
  font.setFamilies({renderedFamily_});
  font.setPixelSize(qMax(1, qRound(size)));
  return font;
}

// Chooses the body from the state: a spinner while loading, a notice when an error left no family,
// and otherwise the samples. Each rebuild comes through here, so it must depend on members alone.
QWidget* FontArtifactPreview::makeBody(QWidget* parent) {
  if (loading_) return makePaneSpinner(parent);
  if (errorMessage_ && !fontFamily_) {
    auto* body = new QWidget(parent);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new ArtifactNotice(crossedOutFontIcon(previewLook(parent).ink), *errorMessage_, body));
    // A known size means that the read got as far as the file, so its line is worth showing under
    // the notice.
    if (fileSize_) column->addWidget(buildMetadataRow(body));
    return body;
  }
  auto* body = new QWidget(parent);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  column->addWidget(buildMetadataRow(body));
  column->addSpacing(6);
  column->addWidget(buildSection(QStringLiteral("Pangram"), kPangram, 28, body));
  column->addSpacing(6);
  column->addWidget(buildSectionLabel(QStringLiteral("Character Set"), body));
  column->addWidget(buildCharacterGrid(body));
  column->addSpacing(6);
  column->addWidget(buildSectionLabel(QStringLiteral("Size Ramp"), body));
  column->addWidget(buildSizeRamp(body));
  column->addSpacing(6);
  column->addWidget(buildSection(QStringLiteral("Paragraph"), kParagraph, 14, body));
  return body;
}

QWidget* FontArtifactPreview::buildMetadataRow(QWidget* parent) const {
  const QString name =
      fontPath_ ? visibleFileName(fontPath_->mid(fontPath_->lastIndexOf(QLatin1Char('/')) + 1)) : QStringLiteral("Unknown");
  return makeFileLine(name, fileSize_, parent);
}

QWidget* FontArtifactPreview::buildSectionLabel(const QString& label, QWidget* parent) const {
  auto* text = new QLabel(label.toUpper(), parent);
  text->setObjectName(QStringLiteral("fontSectionLabel"));
  text->setFont(previewFont(QStringLiteral("Inter"), 10, 700, 1.2));
  setTextColor(text, violetAccent(previewLook(parent)));
  return text;
}

QWidget* FontArtifactPreview::buildSection(const QString& label, const QString& text, double size,
                                           QWidget* parent) const {
  auto* section = new QWidget(parent);
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(buildSectionLabel(label, section));
  column->addWidget(new SpecimenText(text, sampleFont(size), 1.4, section));
  return section;
}

QWidget* FontArtifactPreview::buildCharacterGrid(QWidget* parent) const {
  auto* card = new PreviewCard(parent);
  card->setObjectName(QStringLiteral("fontCharacterSet"));
  QFont font = sampleFont(18);
  // Adds 2 px after each character so that the glyphs can be told apart; at 18 px and a factor of
  // 1.6 the lines are 29 px apart.
  font.setLetterSpacing(QFont::AbsoluteSpacing, 2);
  for (const QString& text : {kLetters, kDigits, kSymbols})
    card->content()->addWidget(new SpecimenText(text, font, 1.6, card));
  return card;
}

QWidget* FontArtifactPreview::buildSizeRamp(QWidget* parent) const {
  auto* ramp = new QWidget(parent);
  ramp->setObjectName(QStringLiteral("fontSizeRamp"));
  auto* column = new QVBoxLayout(ramp);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  // Each row gets a font made for its own size, since RampRow takes its fixed height from that
  // font.
  for (int size : kRampSizes) column->addWidget(new RampRow(size, sampleFont(size), ramp));
  return ramp;
}

}  // namespace korvel

/*
 * Builds a pane that shows one metadata card for a model file. The constructor gives the shell
 * makeBody as its body builder, then either applies a failure on the spot or starts a load on a
 * worker. Both routes end in apply, which stores the outcome and asks the shell to build its body
 * again. makeBody chooses spinner, notice or card from the stored fields, so these must be set
 * before a rebuild. The card finds its labels, icons and header through Qt's child lookup, which
 * ties it to the names and properties makeBody sets.
 */
#include "features/triage/presentation/widgets/previews/model3d_preview.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/icons/korvel_icons.h"
#include "features/triage/presentation/widgets/previews/shared/accessible_path.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/presentation/widgets/previews/shared/pane_load_view.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_loader.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_slots.h"
#include "features/triage/presentation/widgets/previews/shared/theme_following_widget.h"

namespace korvel {

using model3d::Model3dInfo;
using model3d::Model3dLoad;

namespace {

// The call in the initialiser is what matters: it registers the pane's factory while the program's
// statics are set up. The bool itself is not read, hence maybe_unused.
[[maybe_unused]] const bool registeredModel3dPreview =
    registerPreviewPane(PreviewPaneId::model3d, [](const PreviewPaneRequest& r, QWidget* parent) -> QWidget* {
      return new Model3dArtifactPreview(r.clip, parent);
    });

// The metadata card: near-black with a dark grey border, or near-white with a light grey one.
class ModelCard : public ThemeFollowingWidget<QWidget> {
 public:
  explicit ModelCard(QWidget* parent) : ThemeFollowingWidget(parent) { setObjectName(QStringLiteral("model3dCard")); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const bool dark = previewLook(this).dark;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // The half-pixel inset keeps the 1-pixel outline inside the widget. At a width of 200 the path
    // runs from 0.5 to 199.5 and its stroke covers 0 to 200.
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.fillPath(box, dark ? QColor(0x111318) : QColor(0xFAFAFB));
    p.setPen(QPen(dark ? QColor(0x3A3D45) : QColor(0xDDDFE4), 1));
    p.drawPath(box);
    // The hairline under the header row.
    if (const QWidget* header = findChild<QWidget*>(QStringLiteral("model3dHeader"))) {
      // QRect::bottom() is the last row inside the header, not the one after it. A header at y 12
      // with height 20 gives 31, so the line lies at 39.5 and its 1-pixel pen fills the row from
      // 39 to 40.
      const qreal y = header->geometry().bottom() + 8.5;
      p.setPen(QPen(dark ? QColor(0x3A3D45) : QColor(0xDDDFE4), 1));
      p.drawLine(QPointF(14, y), QPointF(width() - 14, y));
    }
  }
  void applyLook() override {
    const PreviewLook look = previewLook(this);
    // Children are looked up on each call, so labels added after the card was constructed are
    // covered too. A label without the metaLabel property reads as false and gets the full text
    // colour.
    for (QLabel* label : findChildren<QLabel*>())
      setTextColor(label, label->property("metaLabel").toBool() ? withOpacity(look.scheme.onSurface, 0.5)
                                                                : look.scheme.onSurface);
    for (KorvelIconView* icon : findChildren<KorvelIconView*>()) icon->setColor(look.ink);
  }
};

}  // namespace

QList<std::pair<QString, QString>> Model3dArtifactPreview::metadataRows(const Model3dInfo& info) {
  QList<std::pair<QString, QString>> rows{{QStringLiteral("File size"), model3d::formatSize(info.fileSize)}};
  // The table holds pointers into info, so it is usable only while info lives, here for the length
  // of the call.
  const std::pair<const char*, const std::optional<qint64>*> counts[] = {{"Vertices", &info.vertexCount},
                                                                         {"Faces", &info.faceCount},
                                                                         {"Triangles", &info.triangleCount},
                                                                         {"Normals", &info.normalCount},
                                                                         {"UVs", &info.uvCount}};
  for (const auto& [label, value] : counts)
    if (*value) rows.append({QString::fromLatin1(label), QString::number(**value)});
  if (info.generator) rows.append({QStringLiteral("Generator"), *info.generator});
  if (info.version) rows.append({QStringLiteral("Version"), *info.version});
  return rows;
}

Model3dArtifactPreview::Model3dArtifactPreview(const ClipEvent& clip, QWidget* parent) : QWidget(parent), clip_(clip) {
  setObjectName(QStringLiteral("model3dArtifactPreview"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // loading_ is still true at this point, so a body built before the load ends is the spinner.
  shell_ = new ArtifactShell(QStringLiteral("3D MODEL PREVIEW"), std::nullopt, nullptr, {},
                             [this](QWidget* parent) { return makeBody(parent); }, this);
  column->addWidget(shell_);

  const std::optional<QString> path = previewPanePath(clip_.payload);
  if (!path) {
    // This runs inside the constructor and rebuilds the body at once, which is why shell_ has to
    // exist before the path is checked.
    apply({std::nullopt, QStringLiteral("File not found.")});
    return;
  }
  // The worker's lambda owns copies of the path and the cancel handle and does not capture the
  // widget. The two callbacks do capture it, since they change its fields.
  loadOnWorker(
      this, [path = *path, cancel = cancel_] { return model3d::loadModel3d(path, &cancel); },
      [this](Model3dLoad load) { apply(std::move(load)); },
      [this](const QString& error) {
        apply({std::nullopt, QStringLiteral("Failed to load model metadata: ") + error});
      });
}

Model3dArtifactPreview::~Model3dArtifactPreview() { cancel_.cancel(); }

void Model3dArtifactPreview::apply(Model3dLoad load) {
  loading_ = false;
  info_ = std::move(load.info);
  error_ = std::move(load.error);
  // An error outweighs any info that came with it, as in makeBody, so the subtitle appears only
  // together with the card.
  if (info_ && !error_) shell_->setSubtitle(QStringLiteral("3D model metadata and geometry information."));
  shell_->rebuildBody();
}

QWidget* Model3dArtifactPreview::makeBody(QWidget* parent) {
  if (loading_) return makePaneSpinner(parent);
  // A load that brought neither info nor error also ends here, and value_or then supplies the
  // text.
  if (error_ || !info_)
    return new ArtifactNotice(QStringLiteral("bolt"), error_.value_or(QStringLiteral("File not found.")), parent);

  auto* card = new ModelCard(parent);
  card->setAccessibleName(info_->format);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(0);
  auto* header = new QWidget(card);
  // The card's paintEvent searches for this exact name to place its hairline. If the two differ,
  // the line is simply not drawn.
  header->setObjectName(QStringLiteral("model3dHeader"));
  auto* head = new QHBoxLayout(header);
  head->setContentsMargins(0, 0, 0, 0);
  head->setSpacing(10);
  head->addWidget(KorvelIcons::icon(QStringLiteral("cube"), 20, std::nullopt, header));
  auto* format = new QLabel(info_->format, header);
  format->setObjectName(QStringLiteral("model3dFormat"));
  format->setFont(previewFont(QStringLiteral("Inter"), 14, 700));
  head->addWidget(format, 1);
  column->addWidget(header);
  column->addSpacing(17);  // the hairline sits in the middle of this gap

  const QFont labelFont = previewFont(QStringLiteral("Inter"), 12, 600);
  const QFont valueFont = previewMonoFont(12.5);
  auto* grid = new QGridLayout;
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(6);
  grid->setColumnStretch(1, 1);
  int row = 0;
  for (const auto& [label, value] : metadataRows(*info_)) {
    auto* name = new QLabel(label, card);
    // Marks the name column for ModelCard::applyLook, which draws these labels at half opacity.
    name->setProperty("metaLabel", true);
    name->setFont(labelFont);
    name->setFixedWidth(kLabelColumn);
    auto* text = new QLabel(value, card);
    text->setObjectName(QStringLiteral("model3dValue"));
    text->setFont(valueFont);
    // Values such as the generator come out of the file. Plain text shows any markup in them as
    // typed characters instead of rendering it.
    text->setTextFormat(Qt::PlainText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // An explicit minimum takes the place of the label's own minimum size hint, so the value
    // column can shrink to 40 pixels and wrap.
    text->setMinimumWidth(40);
    // Top alignment keeps the name beside the first line of a value that wraps over several.
    grid->addWidget(name, row, 0, Qt::AlignTop);
    grid->addWidget(text, row, 1);
    ++row;
  }
  column->addLayout(grid);
  return card;
}

}  // namespace korvel

#pragma once

// Which preview pane shows a clip, in which frame, with which notices: a
// pure function of the clip's content type, its preview target (source,
// registry spec, extension key) and its preview data. The preview section
// builds what this decides; the rules are tried in a fixed order and the
// first that applies wins.

#include <QList>
#include <QString>

#include <optional>

#include "core/utils/preview_registry.h"
#include "features/triage/domain/previews/preview_content_sniffing.h"

namespace korvel {

// Every pane the section can show.
enum class PreviewPaneId {
  youTubeVideo,
  web,
  externalHandoff,
  pdf,
  image,
  video,
  audio,
  notebook,
  dataTable,
  font,
  certificate,
  contact,
  geo,
  json,
  markdown,
  subtitle,
  archive,
  database,
  spreadsheet,
  presentation,
  officeDocument,
  log,
  ebook,
  model3d,
  package,
  executedCode,
  text,
  email,
};

// The pane's class name ("PdfArtifactPreview").
QString previewPaneName(PreviewPaneId pane);

// The collapsible frame the section draws around a pane.
struct PreviewFrame {
  QString title;
  std::optional<QString> subtitle;
  bool operator==(const PreviewFrame&) const = default;
};

struct PreviewNotice {
  QString iconKey;
  QString text;
  bool operator==(const PreviewNotice&) const = default;
};

// What the payload points at, derived on every build.
struct PreviewTarget {
  QString source;                         // the unwrapped web address or path
  const FilePreviewSpec* spec = nullptr;  // of the source, else of the payload
  QString extensionKey;                   // of the source, else of the payload

  std::optional<PreviewKind> kind() const { return spec ? std::optional(spec->kind) : std::nullopt; }
};

PreviewTarget previewTargetForPayload(const QString& payload);

// The target of a file whose bytes are `format` whatever its name says: the
// same source, with the preview entry and extension key of the format (none for a
// format without an extension).
PreviewTarget previewTargetForContent(const PreviewTarget& named, const SniffedFormat& format);

struct PreviewDispatchInput {
  QString contentType;
  PreviewTarget target;
  std::optional<QString> previewText;
  bool isCode = false;
  bool isRenderable = false;
  // A file whose bytes are not what its name says (ClipPreviewState).
  std::optional<SniffedFormat> contentFormat;
};

struct PreviewDispatch {
  PreviewPaneId pane = PreviewPaneId::externalHandoff;
  int rule = 0;                          // 1 to 28, the rule that chose
  std::optional<PreviewFrame> frame;     // set when the section frames the pane
  std::optional<PreviewNotice> noteBelow;  // follows the pane inside its frame
  bool givesPreviewText = false;         // the pane receives the preview text
  QString videoId;                       // the video service's id (rule 1)
  QString language;                      // the code pane's language (rule 27)
  QList<PreviewNotice> notices;          // the registry's notices above the pane
  // Set when the file's bytes chose the pane instead of its name: the pane
  // is built for previewTargetForContent, under a notice that says so.
  std::optional<SniffedFormat> contentFormat;

  bool operator==(const PreviewDispatch&) const = default;
};

// Whether a link clip's source is shown as a web page.
bool passesWebPageTest(const PreviewTarget& target);

PreviewDispatch choosePreviewPane(const PreviewDispatchInput& input);

// The security and hand-off notices a spec carries, in order.
QList<PreviewNotice> previewRegistryNotices(const FilePreviewSpec* spec);

// The frame shown while a file clip's data loads for the first time; none
// for other clips, which show nothing meanwhile.
std::optional<PreviewFrame> previewLoadingFrame(const QString& contentType);
// The frame around the error of a failed load.
PreviewFrame previewErrorFrame();

}  // namespace korvel

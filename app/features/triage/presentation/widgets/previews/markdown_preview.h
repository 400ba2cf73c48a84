#pragma once

// The Markdown preview: the clip's file read whole (off the UI thread),
// decoded as every previewed text file is (preview_text_decoding.h) and
// rendered as formatted, selectable text with the pane's own type styles.
// Links show as links and do nothing; images are not loaded. A theme switch
// renders the same text again in the new colours; the file is read once.
// It draws its own frame, "MARKDOWN PREVIEW".

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include "core/database/korvel_tables.g.h"
#include "features/triage/domain/previews/preview_text_decoding.h"

namespace korvel {

class ArtifactShell;
class MarkdownView;
struct MarkdownStyle;
struct PreviewLook;

// The pane's style table in a theme of this look.
MarkdownStyle markdownPaneStyle(const PreviewLook& look);

class MarkdownArtifactPreview : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxHeight = 560;
  static inline const QString kSubtitle = QStringLiteral("Styled markdown rendering with inline formatting.");

  explicit MarkdownArtifactPreview(const ClipEvent& clip, QWidget* parent = nullptr);

  ArtifactShell* shell() const { return shell_; }
  bool isLoading() const { return loading_; }
  const std::optional<QString>& content() const { return content_; }
  const std::optional<QString>& error() const { return error_; }
  PreviewTextEncoding encoding() const { return encoding_; }
  // The rendered view while the frame is open, else null.
  MarkdownView* view() const { return view_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void load(const QString& payload);
  void finish(std::optional<QString> content, std::optional<QString> error,
              PreviewTextEncoding encoding = PreviewTextEncoding::utf8);
  QWidget* makeBody(QWidget* parent);

  bool loading_ = true;
  bool dark_ = false;
  std::optional<QString> content_;
  std::optional<QString> error_;
  PreviewTextEncoding encoding_ = PreviewTextEncoding::utf8;
  ArtifactShell* shell_ = nullptr;
  QPointer<MarkdownView> view_;
};

}  // namespace korvel

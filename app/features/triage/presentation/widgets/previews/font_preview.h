#pragma once

// The pane of a font file: a specimen set in the font itself (a pangram, the
// character set, a ramp of seven sizes and a paragraph) under a line with the
// file's name and size. TrueType and OpenType files are handed to the
// toolkit's font database under a family name of the pane's own, one per
// path; WOFF, WOFF2 and EOT files get a notice with their name, size and
// format. It draws its own frame, "FONT PREVIEW", and reads the file at once
// on a worker thread.

#include <QFont>
#include <QWidget>

#include <memory>
#include <optional>

#include "core/database/korvel_tables.g.h"
#include "features/triage/domain/previews/font_file_reading.h"

class QHBoxLayout;

namespace korvel {

class ArtifactShell;

// A font file handed to the toolkit's font database for the panes that show
// it. Panes of the same path share one registration; when the last of them
// lets go, the font leaves the database again (with the file's bytes and the
// glyphs drawn from it).
class PreviewFontRegistration {
 public:
  // The face the file holds: its weight, slant and style name as the file states them.
  struct Face {
    QFont::Weight weight = QFont::Normal;
    QFont::Style style = QFont::StyleNormal;
    QString styleName;
  };

  PreviewFontRegistration(int id, QString family, Face face)
      : id_(id), family_(std::move(family)), face_(std::move(face)) {}
  ~PreviewFontRegistration();
  PreviewFontRegistration(const PreviewFontRegistration&) = delete;
  PreviewFontRegistration& operator=(const PreviewFontRegistration&) = delete;

  int id() const { return id_; }
  // The family Qt reports for the font.
  const QString& family() const { return family_; }
  const Face& face() const { return face_; }
  // A font of the file's own face at `pixelSize`: a bold or italic file is
  // drawn bold or italic, never in its family's upright regular face.
  QFont font(int pixelSize) const;

 private:
  int id_;
  QString family_;
  Face face_;
};

// The registration of the font under `familyName` ("_korvel_font_…"),
// registering `bytes` when no pane holds that name. Throws with a clear
// reason when Qt rejects the bytes. UI thread.
std::shared_ptr<const PreviewFontRegistration> registerPreviewFont(const QString& familyName, const QByteArray& bytes);

class FontArtifactPreview : public QWidget {
  Q_OBJECT
 public:
  static const QList<int> kRampSizes;

  FontArtifactPreview(const ClipEvent& clip, QWidget* parent = nullptr);
  ~FontArtifactPreview() override;

  ArtifactShell* shell() const { return shell_; }
  bool isLoading() const { return loading_; }
  const std::optional<QString>& errorMessage() const { return errorMessage_; }
  const std::optional<QString>& fontFamily() const { return fontFamily_; }
  // The family the samples are drawn in (the one Qt reports for fontFamily()).
  const QString& renderedFamily() const { return renderedFamily_; }
  // The font's registration while the pane shows it (tests).
  const std::shared_ptr<const PreviewFontRegistration>& registration() const { return registration_; }
  // The font the specimen is set in at `size` pixels.
  QFont specimenFont(double size) const { return sampleFont(size); }
  QString badgeText() const;
  // While the frame is open: the file line's name and size, and the ramp's size labels.
  QString fileLineName() const;
  QString fileLineSize() const;
  QStringList rampLabels() const;

 private:
  void applyRead(font_preview::FontFileRead read);
  void finish();
  QWidget* makeBody(QWidget* parent);
  QWidget* buildMetadataRow(QWidget* parent) const;
  QWidget* buildSection(const QString& label, const QString& text, double size, QWidget* parent) const;
  QWidget* buildSectionLabel(const QString& label, QWidget* parent) const;
  QWidget* buildCharacterGrid(QWidget* parent) const;
  QWidget* buildSizeRamp(QWidget* parent) const;
  QFont sampleFont(double size) const;

  ClipEvent clip_;
  bool loading_ = true;
  std::optional<QString> errorMessage_;
  std::optional<QString> fontFamily_;
  std::optional<QString> fontPath_;
  std::optional<qint64> fileSize_;
  std::optional<QString> formatLabel_;
  QString renderedFamily_;
  std::shared_ptr<const PreviewFontRegistration> registration_;
  ArtifactShell* shell_ = nullptr;
  QWidget* badges_ = nullptr;
  QHBoxLayout* badgeRow_ = nullptr;
};

}  // namespace korvel

#pragma once

// The presentation preview's readers: Office Open XML presentations (pptx)
// and OpenDocument presentations (odp), each slide as its number, its title
// and up to six further lines of its text. Slide parts are inflated as
// streams under the caps of document packages. Blocking: call from a worker
// thread.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "features/triage/domain/previews/document_package_budget.h"

namespace korvel {

class PreviewParseCancel;

namespace presentation {

inline constexpr int kMaxSlideLines = 6;
// Characters kept of one text: far more than the two lines a card shows.
inline constexpr qsizetype kMaxSlideTextCharacters = 1000;

// How much of each slide an entry keeps: the pane's cards show a title and
// six lines; the stored text keeps them all.
struct SlideKeep {
  int lines = kMaxSlideLines;
  qsizetype characters = kMaxSlideTextCharacters;  // of one text
};

struct SlideEntry {
  int number = 0;     // from 1
  QString title;      // the first text, or "Slide n"
  QStringList lines;  // the texts after it, at most six
  QStringList notes = {};  // the speaker notes' paragraphs, apart from the slide's texts
  // Why the slide's text could not be read, for a slide part that is damaged
  // (the slide then has no text of its own); none for a slide that was read.
  std::optional<QString> problem = std::nullopt;
  bool operator==(const SlideEntry&) const = default;
};

// The entry of slide `number` with its texts (trimmed, none empty).
SlideEntry makeSlideEntry(int number, const QStringList& texts, int lines = kMaxSlideLines);

struct PresentationLoad {
  QList<SlideEntry> slides;
  std::optional<QString> error;
  bool operator==(const PresentationLoad&) const = default;
};

// Slides in the order of ppt/presentation.xml's slide list (by the number in
// their part names when it cannot be read), each paragraph of a slide one
// text, with the speaker notes of its notes page apart. Throw for a file
// that is not a ZIP archive or past a cap; a slide part
// that cannot be read becomes a slide without text whose problem says so
// ("This slide could not be read: " and the reason), and is logged.
PresentationLoad parsePptx(const QByteArray& bytes, const PreviewParseCancel* cancel = nullptr,
                           PackageInflateBudget budget = documentInflateBudget(), SlideKeep keep = {});
// Pages in document order, the texts of their paragraphs and headings with
// the speaker notes apart. Throw like parsePptx; content that is missing or
// broken is a message of the load.
PresentationLoad parseOdp(const QByteArray& bytes, const PreviewParseCancel* cancel = nullptr,
                          PackageInflateBudget budget = documentInflateBudget(), SlideKeep keep = {});

// The whole load for a local path: "File not found.", the reader chosen by
// the extension, or by `format` for a file whose bytes are another format
// than its name says ("Unsupported presentation format: ." for others) and
// "Failed to load presentation: " for a failure on the way.
PresentationLoad loadPresentation(const QString& path, const PreviewParseCancel* cancel = nullptr,
                                  PackageInflateBudget budget = documentInflateBudget(),
                                  const QString& format = QString());

}  // namespace presentation
}  // namespace korvel

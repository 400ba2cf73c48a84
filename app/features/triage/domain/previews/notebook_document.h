#pragma once

// A computational notebook (the JSON notebook format) as the notebook
// preview shows it: at most 100 cells in order, sources cut to 200 lines,
// the display entries of code cells' outputs, the kernel and the language.
// Nothing is run. PNG pictures in outputs (what plotting libraries write)
// are decoded, a few per notebook and at a bounded size, to stand where
// their output is; HTML is never rendered and is named by a placeholder, as
// are pictures past those. Parsing never throws: every problem is a result
// that carries the message.

#include <QByteArrayView>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/utils/json.h"

namespace korvel {

inline constexpr int kNotebookCellsShown = 100;
inline constexpr int kNotebookSourceLines = 200;
inline constexpr int kNotebookStreamLines = 50;
// Outputs are cut as the sources are: at most this many per cell, each text
// at most kNotebookStreamLines lines of at most this many characters.
inline constexpr int kNotebookOutputsShown = 20;
inline constexpr int kNotebookOutputLineChars = 2000;
// Pictures drawn per notebook, the base64 text kept for them in all, and the
// size they are decoded to at most (device pixels).
inline constexpr int kNotebookPicturesShown = 12;
inline constexpr qsizetype kNotebookPictureTextBudget = 32LL * 1024 * 1024;
inline constexpr QSize kNotebookPictureBound{960, 720};

// A picture that stands for one output entry of a code cell.
struct NotebookPicture {
  int entry = 0;  // the index in the cell's outputs; that entry's text describes the picture
  QImage image;
};

struct NotebookCell {
  QString cellType;  // "code", "markdown", anything else drawn raw
  QString source;
  std::optional<QStringList> outputs;  // code cells with an output list only
  QList<NotebookPicture> pictures;     // outputs drawn as pictures, in output order
  std::optional<qint64> executionCount;
  QString language;

  bool isCode() const { return cellType == QLatin1String("code"); }
  bool isMarkdown() const { return cellType == QLatin1String("markdown"); }
};

struct NotebookResult {
  QList<NotebookCell> cells;
  std::optional<QString> kernelName;
  std::optional<QString> language;  // "python" unless the notebook names one; none in an error
  std::optional<qsizetype> totalCells;
  bool truncated = false;
  std::optional<QString> error;

  static NotebookResult failure(QString message);
};

NotebookResult parseNotebook(const QString& text);
// The same from the file's bytes, read as they are: only what the pane shows
// is built, so a notebook of many megabytes of pictures costs little more
// than one pass over its bytes. Malformed UTF-8 gives "Failed to parse
// notebook: invalid UTF-8 at byte N".
NotebookResult parseNotebookBytes(QByteArrayView bytes);

// The display entries of a code cell's output list, cut to the limits above
// with a note of what was left out.
QStringList extractNotebookOutputs(const OrderedJson& outputs);
// The same, with up to `picturesLeft` PNG outputs decoded into `pictures`
// (their entries keep their plain text, or "[Image output]").
QStringList extractNotebookOutputs(const OrderedJson& outputs, QList<NotebookPicture>& pictures, int& picturesLeft);

// A string as it is; a list as its elements' texts run together; else "".
QString joinCellSource(const OrderedJson& value);

// The first 200 lines and, past them, a note of how many more there were.
QString truncateNotebookSource(const QString& source);

}  // namespace korvel

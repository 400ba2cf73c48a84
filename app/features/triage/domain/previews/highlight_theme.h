#pragma once

// The colour themes of highlighted code: a style per token class of the
// highlighter (34 classes, the same in both themes), plus the block's own
// text and background colours. A class without a style inherits the
// surrounding text's; nested tokens lay their style over their parent's.

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvel {

struct HighlightStyle {
  std::optional<QColor> color;  // none: the surrounding colour
  bool italic = false;
  bool bold = false;
  bool operator==(const HighlightStyle&) const = default;
};

struct HighlightTheme {
  QColor foreground;  // the block's text
  QColor background;  // the block's fill
  QStringList classes;  // the token classes in table order
  QHash<QString, HighlightStyle> styles;

  const HighlightStyle* styleOf(const QString& tokenClass) const;
};

// Light text on #282C34, for the code pane and notebooks in a dark theme.
const HighlightTheme& darkHighlightTheme();
// Dark text on a near-white block, for notebooks in a light theme.
const HighlightTheme& lightHighlightTheme();

}  // namespace korvel

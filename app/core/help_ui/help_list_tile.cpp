/*
 * Draws one selectable row as a button that does all its own painting. The constructor copies the
 * title into the button's text, accessible name and object name, while the painting reads the
 * stored look each time. sizeHint and paintEvent build the same vertical layout from the same
 * padding and fonts, so a change to the spacing in one needs the same change in the other.
 * twoLines holds the wrapping rule and depends only on its arguments.
 */
#include "core/help_ui/help_list_tile.h"

#include <QPainter>

#include "core/icons/korvel_icons.h"
#include "core/theme/font_scale.h"
#include "core/theme/korvel_theme_host.h"

namespace korvel {

namespace {
constexpr int kTilePad = 10;
constexpr int kTileIcon = 18;
}  // namespace

HelpListTile::HelpListTile(Look look, QWidget* parent) : QAbstractButton(parent), look_(std::move(look)) {
  setText(look_.title);
  setAccessibleName(look_.title);
  setObjectName(look_.title);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HelpListTile::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  update();
}

QFont HelpListTile::titleFont() const {
  QFont f = font();
  f.setWeight(QFont::DemiBold);
  return f;
}

QFont HelpListTile::subtitleFont() const { return smallerFont(font(), 2); }

QSize HelpListTile::sizeHint() const {
  const int lines = look_.subtitle.isEmpty() ? 0 : 2;
  return {240, kTilePad * 2 + QFontMetrics(titleFont()).height() + (lines ? 3 + lines * QFontMetrics(subtitleFont()).height() : 0)};
}

QStringList HelpListTile::twoLines(const QString& text, const QFontMetrics& metrics, int width) {
  if (width <= 0 || text.isEmpty()) return {};
  if (metrics.horizontalAdvance(text) <= width) return {text};
  // Text that must wrap is rejoined with single spaces, so runs of spaces shrink; text that fits
  // was returned untouched above.
  const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  QString first;
  int used = 0;
  // After the loop, used is the index of the first word left over. If "Open the" fits but "Open
  // the help" does not, used is 2 and the second line starts at "help".
  for (; used < words.size(); ++used) {
    const QString candidate = first.isEmpty() ? words[used] : first + QLatin1Char(' ') + words[used];
    if (metrics.horizontalAdvance(candidate) > width) break;
    first = candidate;
  }
  // A single word wider than the line is cut on the first line.
  if (first.isEmpty()) return {metrics.elidedText(text, Qt::ElideRight, width)};
  const QString rest = words.mid(used).join(QLatin1Char(' '));
  if (rest.isEmpty()) return {first};
  return {first, metrics.elidedText(rest, Qt::ElideRight, width)};
}

void HelpListTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const KorvelColors colors = korvelColors(this);
  const QColor ink = palette().color(QPalette::WindowText);
  const QRectF box = QRectF(rect()).adjusted(2, 1, -2, -1);
  if (selected_ || underMouse() || hasFocus()) {
    // Selection wins over hover and focus, and is the one state with an outline.
    p.setPen(selected_ ? QPen(withOpacity(colors.accent, 0.45), 1) : Qt::NoPen);
    p.setBrush(selected_ ? withOpacity(colors.accent, 0.14) : colors.hoverFill);
    p.drawRoundedRect(box, 10, 10);
  }
  const QColor iconColor = look_.iconColor ? look_.iconColor(this) : withOpacity(ink, 0.65);
  p.drawImage(QRectF(kTilePad + 2, kTilePad + 1, kTileIcon, kTileIcon),
              KorvelIcons::render(look_.iconKey, kTileIcon, iconColor, devicePixelRatioF()));
  const int left = kTilePad + 2 + kTileIcon + 10;
  const int textWidth = width() - left - kTilePad;
  const QFontMetrics titleMetrics(titleFont());
  // The mark needs a gap of 6 plus its own 12, so 18 is held back and a shortened title still
  // leaves room for it.
  int titleSpace = textWidth - (look_.sparkles ? 18 : 0);
  const QString title = titleMetrics.elidedText(look_.title, Qt::ElideRight, std::max(0, titleSpace));
  p.setFont(titleFont());
  p.setPen(ink);
  p.drawText(QRect(left, kTilePad, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
  if (look_.sparkles) {
    const int x = left + titleMetrics.horizontalAdvance(title) + 6;
    p.drawImage(QRectF(x, kTilePad + (titleMetrics.height() - 12) / 2.0, 12, 12),
                KorvelIcons::render(QStringLiteral("sparkles"), 12, colors.accent, devicePixelRatioF()));
  }
  if (look_.subtitle.isEmpty()) return;
  const QFontMetrics subMetrics(subtitleFont());
  p.setFont(subtitleFont());
  p.setPen(palette().color(QPalette::PlaceholderText));
  int y = kTilePad + titleMetrics.height() + 3;
  for (const QString& line : twoLines(look_.subtitle, subMetrics, textWidth)) {
    p.drawText(QRect(left, y, textWidth, subMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
    y += subMetrics.height();
  }
}

}  // namespace korvel

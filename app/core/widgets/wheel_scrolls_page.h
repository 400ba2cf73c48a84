#pragma once

// A slider in a scrolling page takes the mouse wheel only while it has the
// keyboard focus: otherwise the wheel scrolls the page on past it, so that a
// user scrolling through settings never changes a value on the way.

class QAbstractSlider;

namespace korvel {

// Applies that rule to `slider` (which then takes the focus by Tab or a
// click, never by the wheel).
void wheelScrollsPageUnlessFocused(QAbstractSlider* slider);

}  // namespace korvel

#pragma once

// Takes a replaced view out of its parent at once (so layouts and
// `findChildren` no longer see it) and deletes it on the next event-loop
// turn, which is safe even while one of its own handlers is running.

class QWidget;

namespace korvel {

void discardWidget(QWidget* widget);

}  // namespace korvel

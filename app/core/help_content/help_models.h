#pragma once

// The two kinds the help content is made of: where a topic is used, and what
// a block of help text is.

namespace korvel {

// Where a topic appears: the guided academy only, its help section only, or both.
enum class HelpMode { academy, section, both };

enum class HelpBlockType { text, shortcut, tip, warning };

}  // namespace korvel

#pragma once

// Why bytes are not well-formed UTF-8, for the messages of panes that read
// whole files ("invalid UTF-8 at byte 12"); none when they are.

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace korvel {

std::optional<QString> utf8ErrorText(QByteArrayView bytes);

}  // namespace korvel

#pragma once

#include <QString>

namespace korvel {

// Withholds the row text that the database's refusal messages ("Sorry, <row>
// cannot be used for that because: …") carry, so clip content never reaches a
// log or the crash log. Other text is returned unchanged.
QString withholdClipContent(const QString& message);

}  // namespace korvel

#pragma once

// Pictures for comparing what a widget lays down with what the paint engine
// draws straight.

#include <QImage>
#include <QSize>

namespace korvel::test {

// A surface of stripes in several colours, opaque as a window's.
QImage stripes(const QSize& size, qreal dpr);
// The largest difference of any colour channel between two pictures of one size.
int largestChannelDifference(const QImage& a, const QImage& b);

}  // namespace korvel::test

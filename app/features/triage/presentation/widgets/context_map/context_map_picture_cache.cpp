/*
 * Weighs pictures for the cache's byte budget; a pixmap's size is reckoned as width × height ×
 * whole bytes per pixel.
 */
#include "features/triage/presentation/widgets/context_map/context_map_picture_cache.h"

namespace korvel {

qint64 mapPictureBytes(const QPixmap& picture) {
  return qint64(picture.width()) * picture.height() * std::max(1, picture.depth() / 8);
}

qint64 mapPictureBytes(const QImage& picture) { return picture.sizeInBytes(); }

}  // namespace korvel

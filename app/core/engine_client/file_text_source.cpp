/*
 * Creates an empty factory on first call; callers assign through the reference.
 */
#include "core/engine_client/file_text_source.h"

namespace korvel {

FileTextSourceFactory& fileTextSourceFactory() {
  static FileTextSourceFactory factory;
  return factory;
}

}  // namespace korvel

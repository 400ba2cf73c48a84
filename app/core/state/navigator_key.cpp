#include "core/state/navigator_key.h"

namespace korvel {

NavigatorKey& navigatorKey() {
  static NavigatorKey key;
  return key;
}

}  // namespace korvel

#include "core/utils/exception_message.h"

#include <QUnhandledException>

namespace korvel {

QString describeException(const std::exception_ptr& error) {
  if (!error) return QStringLiteral("unknown error");
  try {
    std::rethrow_exception(error);
  } catch (const QUnhandledException& e) {
    // A worker's exception as QtConcurrent passes it on: describe the original.
    if (e.exception()) return describeException(e.exception());
    return QStringLiteral("unknown error");
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

}  // namespace korvel

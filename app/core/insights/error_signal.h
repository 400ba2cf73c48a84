#pragma once

// One failure on the analysis bus: the operation, the request's id (none for
// "initialize_taxonomy"), the error's text and, when known, where it was caught.

#include <QString>

#include <optional>

namespace korvel {

template <class T>
class SignalStream;

struct ErrorSignal {
  QString operation;
  std::optional<QString> requestId;
  QString message;
  std::optional<QString> stackTrace;

  // The bus's stream of failures.
  static SignalStream<ErrorSignal>& localSignalStream();
};

}  // namespace korvel

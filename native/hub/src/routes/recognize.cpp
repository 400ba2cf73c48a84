/*
 * Checks the token, then the halt flag, and only then lets recognize_file open the path in the
 * query.
 */
#include "routes/recognize.h"

#include "http/authorize.h"
#include "recognition/file_recognition.h"

namespace hub {

RecognizeResponse recognize(const RecognizeQuery& query, const HttpRequest& request, const AppState& state) {
  authorize(request, state);
  ensure_not_halted(state);
  return RecognizeResponse{recognize_file(query.path, query.allow_web_crawl)};
}

}  // namespace hub

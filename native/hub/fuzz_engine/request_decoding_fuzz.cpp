// Strict request-body decoding, the generic JSON body and the recognize query.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "api/messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  hub::DecodeRefusal refusal{};
  hub::decode_extract_request(bytes, refusal);
  hub::decode_notebook_analyze_request(bytes, refusal);
  hub::decode_any_json(bytes, refusal);
  hub::decode_recognize_query(bytes, refusal);
  return 0;
}

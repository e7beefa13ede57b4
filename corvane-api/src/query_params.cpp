// SPDX-License-Identifier: MIT
#include "corvane/api/query_params.hpp"

#include <fmt/format.h>

#include "corvane/base/codec/codec.hpp"

namespace corvane::api {

std::string encode_json_string_list_param(const std::vector<std::string>& values) {
  std::string encoded;
  for (const unsigned char c : base::codec::to_json(values)) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      encoded += static_cast<char>(c);
    } else {
      encoded += fmt::format("%{:02X}", c);
    }
  }
  return encoded;
}

}  // namespace corvane::api

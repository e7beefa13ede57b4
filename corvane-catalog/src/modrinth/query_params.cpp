// SPDX-License-Identifier: MIT
#include "corvane/catalog/modrinth/query_params.hpp"

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/utils.hpp"

namespace corvane::catalog {

std::string encode_json_string_param(const std::string& value) {
  return encode_json_string_list_param({value});
}

std::string encode_json_string_list_param(const std::vector<std::string>& values) {
  return base::percent_encode(base::codec::to_json(values));
}

std::string encode_json_facets_param(const std::vector<std::vector<std::string>>& facets) {
  return base::percent_encode(base::codec::to_json(facets));
}

}  // namespace corvane::catalog

// SPDX-License-Identifier: MIT
#include "corvane/api/modrinth.hpp"

#include "corvane/api/query_params.hpp"
#include "corvane/base/endpoints.hpp"
#include "corvane/game/manifest.hpp"

namespace corvane::api {

base::Result<std::vector<ModrinthVersion>> fetch_modrinth_versions_by_ids(
    const std::vector<std::string>& ids) {
  if (ids.empty()) return std::vector<ModrinthVersion>{};
  const std::string url = game::endpoint_address(base::endpoints::kModrinthApi) +
                          "/versions?ids=" + encode_json_string_list_param(ids);
  return base::net::get_json_with_retry<std::vector<ModrinthVersion>>(url);
}

}  // namespace corvane::api

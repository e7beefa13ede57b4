// SPDX-License-Identifier: MIT
#include "corvane/catalog/modrinth/client.hpp"

#include <nlohmann/json.hpp>

#include "corvane/catalog/modrinth/query_params.hpp"
#include "corvane/base/endpoints.hpp"
#include "corvane/settings/store.hpp"

namespace corvane::catalog {

base::Result<std::vector<ModrinthVersion>> fetch_modrinth_versions_by_ids(
    const std::vector<std::string>& ids) {
  if (ids.empty()) return std::vector<ModrinthVersion>{};
  const std::string url = settings::endpoint_address(base::endpoints::kModrinthApi) +
                          "/versions?ids=" + encode_json_string_list_param(ids);
  return base::net::get_json_with_retry<std::vector<ModrinthVersion>>(url);
}

base::Result<std::vector<ModrinthProject>> fetch_modrinth_projects(const std::vector<std::string>& ids) {
  if (ids.empty()) return std::vector<ModrinthProject>{};
  const std::string url = settings::endpoint_address(base::endpoints::kModrinthApi) +
                          "/projects?ids=" + encode_json_string_list_param(ids);
  return base::net::get_json_with_retry<std::vector<ModrinthProject>>(url);
}

base::Result<std::map<std::string, ModrinthVersion>> fetch_modrinth_versions_by_hashes(
    const std::vector<std::string>& hashes, const std::string& algorithm) {
  const std::string url = settings::endpoint_address(base::endpoints::kModrinthApi) + "/version_files";
  const nlohmann::json body = {{"hashes", hashes}, {"algorithm", algorithm}};
  return base::net::post_json_with_retry<std::map<std::string, ModrinthVersion>>(url, body);
}

}  // namespace corvane::catalog

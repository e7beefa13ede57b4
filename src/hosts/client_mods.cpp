// SPDX-License-Identifier: MIT
#include "corvane/server/client_mod_scan.hpp"
#include "hosts/roles.hpp"

namespace corvane::app {

std::expected<std::uint64_t, std::string> AppServerClientMods::prepare_server_client_mods(
    std::filesystem::path mods_dir) {
  return server::prepare_server_client_mods(mods_dir);
}

}  // namespace corvane::app

// SPDX-License-Identifier: MIT
// Finding the client-only jars of a mods folder (server side "unsupported"
// in the side information of their exact content) and switching them off
// before the folder serves a dedicated server.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "corvane/base/codec/describe.hpp"
#include "corvane/server/client_mods.hpp"

namespace corvane::server {

// One client-only jar of a scan.
struct ClientModInfo {
  std::string file_name;  // empty when the name is not valid text
  std::string sha1;
  std::optional<std::string> mod_id;
  std::optional<std::string> name;
  ModSideSource source = ModSideSource::Unknown;
  std::string reason;
  bool disabled = false;
  bool operator==(const ClientModInfo&) const = default;
};
CORVANE_RECORD(ClientModInfo, "ClientModInfo", field(&ClientModInfo::file_name, "file_name"),
               field(&ClientModInfo::sha1, "sha1"), field(&ClientModInfo::mod_id, "mod_id"),
               field(&ClientModInfo::name, "name"), field(&ClientModInfo::source, "source"),
               field(&ClientModInfo::reason, "reason"), field(&ClientModInfo::disabled, "disabled"))

// The client-only "*.jar" entries of the folder: those answered from the side
// cache first, then the freshly resolved ones, each in listing order. Every
// answer (also "no catalogue knows it") is cached and the cache saved. A
// missing folder gives an empty list. Changes nothing in the folder.
ServerResult<std::vector<ClientModInfo>> scan_mods_folder(const std::filesystem::path& mods);

// The scan, then each reported jar switched off in order; the first failure
// ends it (jars switched off before stay so).
ServerResult<std::vector<ClientModInfo>> disable_client_mods(const std::filesystem::path& mods);

// What the instance host answers before a client becomes a server: the number
// of client-only mods switched off, or the failure's text.
std::expected<std::uint64_t, std::string> prepare_server_client_mods(const std::filesystem::path& mods);

// The interface commands over an instance's mods folder; failures answer the
// error's one-line text.
std::expected<std::vector<ClientModInfo>, std::string> scan_client_mods(std::string instance_id);
std::expected<std::vector<ClientModInfo>, std::string> disable_client_mods_for_server(
    std::string instance_id);

}  // namespace corvane::server

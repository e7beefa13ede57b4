// SPDX-License-Identifier: MIT
// Small search and set helpers for the modpack, loader-installer and LAN
// discovery code.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_set>
#include <vector>

namespace corvane::download {

// The first catalogue file entry whose "primary" member is the JSON true.
const nlohmann::json* find_primary_file(const std::vector<nlohmann::json>& files);

// The first path whose file name, lower-cased, contains "neoforge".
const std::filesystem::path* find_neoforge_path(const std::vector<std::filesystem::path>& paths);

// The lower-cased copy of every text (Unicode case rules).
std::unordered_set<std::string> lowercase_text_set(const std::vector<std::string>& texts);

// Encoded bytes pass through; an encoder error gets the caller's context.
std::expected<std::vector<std::uint8_t>, std::string> invite_grant_serialize_error(
    std::expected<std::vector<std::uint8_t>, std::string> encoded);

}  // namespace corvane::download

// SPDX-License-Identifier: MIT
// Switching a resource pack on in an instance's options.txt: only the
// "resourcePacks:" line is changed, every other line stays as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::game {

inline constexpr std::string_view kOptionsLogTarget = "corvane_game::options_txt";

// Adds "file/<pack file name>" to the list; never fails (problems are logged
// and leave the file unchanged). Nothing happens without an instance id.
void enable_resource_pack_in_options(std::string_view pack_file_name,
                                     const std::optional<std::string>& instance_id);

// The new text of options.txt, or none when the pack is listed already.
std::optional<std::string> with_resource_pack_enabled(std::string_view options_text,
                                                      std::string_view pack_file_name);

}  // namespace corvane::game

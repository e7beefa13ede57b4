// SPDX-License-Identifier: MIT
// An instance's custom picture: a file "instance_icon.<ext>" in the instance
// folder, nothing stored in the database.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/base/error.hpp"

namespace corvane::instances {

// Looked up in this order; the picture set by the launcher is always png.
inline constexpr std::array<std::string_view, 4> kImageExtensions = {"png", "jpg", "jpeg", "webp"};
// The largest picture file accepted (10 MiB).
inline constexpr std::uint64_t kMaxImageBytes = 10 * 1024 * 1024;

// Copies the chosen file, bytes unchanged, to "instance_icon.png" and removes
// the pictures of the other extensions. A refused or failed copy leaves the
// previous picture in place.
base::Status set_instance_image(std::string_view instance_id, const std::string& image_path);

// The full path of the current picture, or none.
base::Result<std::optional<std::string>> get_instance_image(std::string_view instance_id);

// Removes every picture file of the instance; no picture is no failure.
base::Status remove_instance_image(std::string_view instance_id);

}  // namespace corvane::instances

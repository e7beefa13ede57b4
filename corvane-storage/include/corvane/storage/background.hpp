// SPDX-License-Identifier: MIT
// The window background picture: the launcher keeps one copy of it, named
// "background.<ext>", in the backgrounds folder of the data folder.
#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/base/error.hpp"

namespace corvane::storage {

inline constexpr std::array<std::string_view, 5> BACKGROUND_IMAGE_EXTENSIONS = {"png", "jpg", "jpeg", "webp",
                                                                                "gif"};

// The MIME type for a stored extension, compared exactly.
std::string_view background_mime_type(std::string_view extension);

// The stored background's path, none when there is none.
std::optional<std::string> stored_background_path();

// Command bodies; the reading ones answer a text or null.
base::Result<std::string> copy_background_image(const std::string& source_path);
base::Result<nlohmann::json> get_background_image_base64();
nlohmann::json get_background_image_path();
base::Status delete_background_image();

}  // namespace corvane::storage

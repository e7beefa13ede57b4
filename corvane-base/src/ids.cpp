// SPDX-License-Identifier: MIT
#include "corvane/base/ids.hpp"

#include <fmt/format.h>

#include "corvane/base/utils.hpp"

namespace corvane::base {

namespace {

// True when well-formed UTF-8 text holds a control character (U+0000-U+001F,
// U+007F-U+009F) that `allowed` does not name.
bool has_control(std::string_view text, std::string_view allowed = {}) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte < 0x20 || byte == 0x7F) && allowed.find(text[i]) == std::string_view::npos) return true;
    // U+0080-U+009F are C2 80 to C2 9F.
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) return true;
  }
  return false;
}

// Characters of well-formed UTF-8 text: every byte that does not continue one.
std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

Status text_within(std::string_view what, std::string_view text, std::size_t max_chars,
                   std::string_view allowed_controls) {
  auto refuse = [&](std::string_view reason) {
    return std::unexpected(LauncherError::invalid_config(fmt::format("{} {}", what, reason)));
  };
  const auto too_long = [&] { return refuse(fmt::format("is longer than {} characters", max_chars)); };
  // No character takes more than four bytes: a huge text is refused before
  // it is read through.
  if (text.size() > 4 * max_chars) return too_long();
  if (!is_valid_utf8(text)) return refuse("is not valid UTF-8");
  if (char_count(text) > max_chars) return too_long();
  if (has_control(text, allowed_controls)) return refuse("contains a control character");
  return {};
}

}  // namespace

Status validate_path_id(std::string_view what, std::string_view id) {
  auto refuse = [&](std::string_view reason) {
    return std::unexpected(LauncherError::invalid_config(fmt::format("Invalid {}: {}", what, reason)));
  };
  if (id.empty()) return refuse("it is empty");
  if (id.size() > kMaxIdBytes) return refuse(fmt::format("it is longer than {} bytes", kMaxIdBytes));
  if (!is_valid_utf8(id)) return refuse("it is not valid UTF-8");
  if (has_control(id)) return refuse("it contains a control character");
  if (id.find_first_of("/\\") != std::string_view::npos || !is_plain_file_name(id)) return refuse(id);
  return {};
}

Status validate_name(std::string_view what, std::string_view name) {
  return text_within(what, name, kMaxNameChars, {});
}

Status validate_notes(std::string_view notes) {
  return text_within("Notes", notes, kMaxNotesChars, "\t\n\r");
}

Result<std::filesystem::path> java_program_path(std::string_view path) {
  auto refuse = [](std::string_view reason) {
    return std::unexpected(LauncherError::invalid_config(fmt::format("Invalid Java path: {}", reason)));
  };
  if (path.empty()) return refuse("it is empty");
  if (path.size() > kMaxJavaPathBytes)
    return refuse(fmt::format("it is longer than {} bytes", kMaxJavaPathBytes));
  if (!is_valid_utf8(path)) return refuse("it is not valid UTF-8");
  if (has_control(path)) return refuse("it contains a control character");
  std::filesystem::path program(path);
  if (!program.is_absolute()) return refuse(fmt::format("not an absolute path: {}", capped_echo(path)));
  return program;
}

}  // namespace corvane::base

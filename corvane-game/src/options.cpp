// SPDX-License-Identifier: MIT
#include "corvane/game/options.hpp"

#include <fmt/format.h>

#include <vector>

#include "corvane/base/atomic_write.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/base/utils.hpp"
#include "version_io.hpp"

namespace corvane::game {

namespace fs = std::filesystem;
namespace log = base::log;

namespace {

constexpr std::string_view kKey = "resourcePacks:";

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

std::optional<std::string> with_resource_pack_enabled(std::string_view options_text,
                                                      std::string_view pack_file_name) {
  std::vector<std::string> lines = split_lines(options_text);
  const std::string entry = fmt::format("file/{}", pack_file_name);
  const std::string fresh = fmt::format("{}[\"vanilla\",\"{}\"]", kKey, entry);

  bool found = false;
  for (std::string& line : lines) {
    if (!line.starts_with(kKey)) continue;
    found = true;
    const std::string_view value = base::trim_unicode(std::string_view(line).substr(kKey.size()));
    if (value.find(entry) != std::string_view::npos) return std::nullopt;
    if (value.size() >= 3 && value.ends_with(']')) {
      const std::string_view head = value.substr(0, value.size() - 1);
      line = fmt::format("{}{}{}\"{}\"]", kKey, head, head.ends_with('[') ? "" : ",", entry);
    } else {
      line = fresh;
    }
    break;
  }
  if (!found) lines.push_back(fresh);

  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

void enable_resource_pack_in_options(std::string_view pack_file_name,
                                     const std::optional<std::string>& instance_id) {
  if (!instance_id) return;
  auto folder = base::instance_dir(*instance_id);
  if (!folder) return;
  const fs::path options = *folder / "options.txt";

  auto text = detail::read_utf8_file(options);
  if (!text && text.error().io.kind == base::IoErrorKind::NotFound) text = std::string();
  if (!text) {
    log::warn(kOptionsLogTarget, "options.txt не прочитан, ресурспак не включён: {}", text.error().display());
    return;
  }
  auto updated = with_resource_pack_enabled(*text, pack_file_name);
  if (!updated) return;
  if (auto written = base::write_file_atomic(options, *updated); !written) {
    log::warn(kOptionsLogTarget, "Failed to update options.txt for resourcepack: {}",
              written.error().display());
    return;
  }
  log::info(kOptionsLogTarget, "Enabled resourcepack '{}' in options.txt", pack_file_name);
}

}  // namespace corvane::game

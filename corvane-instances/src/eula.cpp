// SPDX-License-Identifier: MIT
#include "corvane/instances/eula.hpp"

#include <fstream>
#include <sstream>

#include "corvane/base/utils.hpp"

namespace corvane::instances {

std::map<std::string, std::string> parse_properties(std::string_view text) {
  std::map<std::string, std::string> properties;
  for (auto piece : std::views::split(text, '\n')) {
    std::string_view line = base::trim_unicode(std::string_view(piece.begin(), piece.end()));
    if (line.empty() || line.front() == '#' || line.front() == '!') continue;
    const auto cut = line.find_first_of("=:");
    const auto key = base::trim_unicode(line.substr(0, cut));
    const auto value =
        cut == std::string_view::npos ? std::string_view() : base::trim_unicode(line.substr(cut + 1));
    properties[std::string(key)] = std::string(value);
  }
  return properties;
}

base::Status check_eula(const std::filesystem::path& server_dir) {
  const auto path = server_dir / "eula.txt";
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    return std::unexpected(base::LauncherError::invalid_config(
        "Для запуска сервера необходимо принять EULA. Откройте настройки сервера (вкладка EULA)."));
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const auto properties = parse_properties(text.str());
  auto eula = properties.find("eula");
  if (eula == properties.end() || !base::equals_ignore_ascii_case(eula->second, "true")) {
    return std::unexpected(base::LauncherError::invalid_config(
        "EULA не принята. Откройте настройки сервера и примите EULA для запуска."));
  }
  return {};
}

}  // namespace corvane::instances

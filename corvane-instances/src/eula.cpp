// SPDX-License-Identifier: MIT
#include "corvane/instances/eula.hpp"

#include <fstream>
#include <sstream>

#include "corvane/base/utils.hpp"
#include "corvane/server/properties.hpp"

namespace corvane::instances {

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
  const auto properties = server::parse_properties(text.str());
  auto eula = properties.find("eula");
  if (eula == properties.end() || !base::equals_ignore_ascii_case(eula->second, "true")) {
    return std::unexpected(base::LauncherError::invalid_config(
        "EULA не принята. Откройте настройки сервера и примите EULA для запуска."));
  }
  return {};
}

}  // namespace corvane::instances

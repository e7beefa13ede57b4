// SPDX-License-Identifier: MIT
#include "corvane/instances/log4j.hpp"

#include <fmt/format.h>

#include "corvane/base/atomic_write.hpp"
#include "corvane/base/hash.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/net.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/instances/jvm_args.hpp"

namespace corvane::instances {

namespace log = base::log;

namespace {

constexpr std::string_view kTarget = "corvane_instances::execution";

bool digest_matches(const std::filesystem::path& path, std::string_view sha1) {
  auto ok = base::verify_file_hash(path, sha1);
  return ok && *ok;
}

}  // namespace

Log4jLegacyConfig log4j_112_116_config() {
  return {base::log4j2_112_116_config_path(),
          "/v1/objects/02937d122c86ce73319ef9975b58896fc1b491d1/log4j2_112-116.xml",
          "02937d122c86ce73319ef9975b58896fc1b491d1"};
}

Log4jLegacyConfig log4j_17_111_config() {
  return {base::log4j2_17_111_config_path(),
          "/v1/objects/dd2b723346a8dcd48e7f4d245f6bf09e98db9696/log4j2_17-111.xml",
          "dd2b723346a8dcd48e7f4d245f6bf09e98db9696"};
}

std::optional<Log4jLegacyConfig> log4j_legacy_config_for(std::string_view game_version) {
  if (is_log4j_112_116_version(game_version)) return log4j_112_116_config();
  if (is_log4j_17_111_version(game_version)) return log4j_17_111_config();
  return std::nullopt;
}

std::optional<std::filesystem::path> ensure_log4j_legacy_config(const Log4jLegacyConfig& config,
                                                                std::string_view server_base) {
  const auto& path = config.local_file;
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    if (digest_matches(path, config.sha1)) return path;
    log::warn(kTarget, "Кэшированный log4j legacy-патч {} не прошёл проверку хеша, перекачиваю",
              path.string());
  }
  if (std::filesystem::create_directories(path.parent_path(), ec); ec) {
    log::warn(kTarget, "Не удалось создать директорию для log4j-патча {}: {}", path.parent_path().string(),
              ec.message());
    return std::nullopt;
  }
  std::string base(server_base);
  while (base.ends_with('/')) base.pop_back();
  auto bytes = base::net::get_bytes_with_retry(base + std::string(config.object_path));
  if (!bytes) {
    log::warn(kTarget, "Не удалось скачать log4j legacy-патч: {}", bytes.error().display());
    return std::nullopt;
  }
  // The fetched file is checked before the launch uses it: a wrong configuration
  // file would be loaded by the game's logger as it stands.
  const auto staged = base::temp_path_for(path);
  if (auto written = base::write_file_atomic_sync(staged, *bytes); !written) {
    log::warn(kTarget, "Не удалось записать log4j legacy-патч в {}: {}", path.string(),
              written.error().display());
    return std::nullopt;
  }
  if (!digest_matches(staged, config.sha1)) {
    auto actual = base::sha1_file_hex(staged);
    std::filesystem::remove(staged, ec);
    log::warn(kTarget, "Не удалось скачать log4j legacy-патч: {}",
              base::LauncherError::hash_mismatch(std::string(config.sha1), actual.value_or("")).display());
    return std::nullopt;
  }
  if (std::filesystem::rename(staged, path, ec); ec) {
    std::filesystem::remove(staged, ec);
    log::warn(kTarget, "Не удалось записать log4j legacy-патч в {}: {}", path.string(), ec.message());
    return std::nullopt;
  }
  return path;
}

}  // namespace corvane::instances

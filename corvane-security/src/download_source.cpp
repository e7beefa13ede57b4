// SPDX-License-Identifier: MIT
#include "corvane/security/download_source.hpp"

#include <algorithm>

#include "corvane/base/utils.hpp"
#include "corvane/db/pool.hpp"

namespace corvane::security {

namespace {

std::string with_slashes(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

}  // namespace

bool is_mods_or_config_path(std::string_view relative_path) {
  const std::string path = with_slashes(relative_path);
  return path.starts_with("mods/") || path.starts_with("config/");
}

std::optional<std::string> mods_jar_name(std::string_view relative_path) {
  const std::string path = with_slashes(relative_path);
  if (!path.starts_with("mods/")) return std::nullopt;
  const bool jar = path.ends_with(".jar") && path.size() > 8;
  const bool disabled = path.ends_with(".jar.disabled") && path.size() > 17;
  if (!jar && !disabled) return std::nullopt;
  std::string name = path.substr(5);
  if (!base::is_plain_file_name(name)) return std::nullopt;
  return name;
}

base::Result<std::optional<db::ModDownloadSource>> find_recorded_download(const std::string& instance_id,
                                                                          const std::string& file_name,
                                                                          const std::string& twin_name) {
  return db::run_db([&](db::Connection& conn) {
    return db::find_mod_download_row(conn, instance_id, file_name, twin_name);
  });
}

std::optional<DirectRecoverySource> recorded_download_source(const std::string& instance_id,
                                                             std::string_view relative_path) {
  const auto name = mods_jar_name(relative_path);
  if (!name) return std::nullopt;
  const std::string twin =
      name->ends_with(".disabled") ? name->substr(0, name->size() - 9) : *name + ".disabled";
  auto row = find_recorded_download(instance_id, *name, twin);
  if (!row || !*row || !(*row)->download_url) return std::nullopt;
  const std::string& url = *(*row)->download_url;
  if (!url.starts_with("https://") && !url.starts_with("http://")) return std::nullopt;
  return DirectRecoverySource{url};
}

}  // namespace corvane::security

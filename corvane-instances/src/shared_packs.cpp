// SPDX-License-Identifier: MIT
#include "corvane/instances/shared_packs.hpp"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "corvane/base/rt/pool.hpp"

namespace corvane::instances {

namespace {

// A modification time: a whole number of milliseconds that may exceed 64 bits,
// where the parser hands it over as a floating-point number.
bool is_millisecond_time(const nlohmann::json& value) {
  if (value.is_number_unsigned()) return true;
  if (!value.is_number_float()) return false;
  const double d = value.get<double>();
  return d >= 0 && std::floor(d) == d;
}

// The `path` of one `PlacedFile` entry {path, len, modified_ms}; null when the
// entry has another form.
const std::string* placed_path(const nlohmann::json& entry) {
  if (!entry.is_object()) return nullptr;
  const auto path = entry.find("path");
  const auto len = entry.find("len");
  const auto modified = entry.find("modified_ms");
  if (path == entry.end() || len == entry.end() || modified == entry.end()) return nullptr;
  if (!path->is_string() || !len->is_number_unsigned() || !is_millisecond_time(*modified)) return nullptr;
  return path->get_ptr<const std::string*>();
}

}  // namespace

SharedPackPaths load_shared_pack_paths(const std::filesystem::path& instance_dir) {
  std::ifstream in(instance_dir / kSharedPackIndex, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return {};
  const auto index = nlohmann::json::parse(text.str(), nullptr, false);
  if (!index.is_object()) return {};
  const auto files = index.find("files");
  if (files == index.end() || !files->is_array()) return {};
  SharedPackPaths paths;
  for (const auto& entry : *files) {
    const std::string* path = placed_path(entry);
    if (path == nullptr) return {};
    paths.insert(*path);
  }
  return paths;
}

SharedPackPaths load_shared_pack_paths_job(std::filesystem::path instance_dir) {
  return load_shared_pack_paths(instance_dir);
}

SharedPackPaths load_shared_pack_paths_async(const std::filesystem::path& instance_dir) {
  auto result = base::rt::run_blocking(
      [dir = instance_dir]() mutable { return load_shared_pack_paths_job(std::move(dir)); });
  return result ? std::move(*result) : SharedPackPaths{};
}

}  // namespace corvane::instances

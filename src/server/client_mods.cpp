// SPDX-License-Identifier: MIT
#include "server/client_mods.hpp"

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/base/utils.hpp"
#include "lib/setup.hpp"

namespace corvane::app {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kServerLog = "corvane_lib::server";

// The whole file as UTF-8 text, or the server module's file-error text.
std::expected<std::string, std::string> read_text_file(const fs::path& file) {
  std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(file.c_str(), "rb"), std::fclose);
  const auto failure = [] {
    return std::unexpected(fmt::format("IO error: {}", std::generic_category().message(errno)));
  };
  if (!in) return failure();
  std::string text;
  std::array<char, 8192> buffer{};
  while (const auto n = std::fread(buffer.data(), 1, buffer.size(), in.get())) text.append(buffer.data(), n);
  if (std::ferror(in.get())) return failure();
  if (!base::is_valid_utf8(text))
    return std::unexpected(std::string("IO error: stream did not contain valid UTF-8"));
  return text;
}

}  // namespace

SharedModSideCache& mod_side_cache() {
  static SharedModSideCache shared;
  return shared;
}

void load_mod_side_cache() {
  const fs::path file = base::base_dir() / "mod_side_cache.json";
  std::error_code ec;
  if (!fs::exists(file, ec) || ec) return;
  auto text = read_text_file(file);
  if (!text) {
    base::log::warn(kServerLog, "Failed to load client mod side cache: {}", text.error());
    return;
  }
  auto loaded = base::codec::from_json<ModSideCache>(*text);
  if (!loaded || loaded->version != kModSideCacheVersion) return;
  for (const auto& [key, entry] : loaded->mods) loaded->queue.push_back(key);
  auto& shared = mod_side_cache();
  {
    std::unique_lock writing(shared.lock);
    shared.cache = std::move(*loaded);
  }
  if (base::log::enabled(base::log::Level::Info, "corvane_lib::server::client_mods")) {
    std::shared_lock reading(shared.lock);
    base::log::info("corvane_lib::server::client_mods", "Loaded mod side cache with {} entries",
                    shared.cache.mods.size());
  }
}

void register_client_mods_setup() { add_setup_task(load_mod_side_cache); }

}  // namespace corvane::app

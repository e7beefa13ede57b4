// SPDX-License-Identifier: MIT
#include "corvane/game/loader_detect.hpp"

#include <zip.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/ids.hpp"
#include "corvane/base/time.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/db/pool.hpp"

namespace corvane::game {

namespace {

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
  void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

Archive open_archive(const std::filesystem::path& path) {
  int error = 0;
  return Archive(zip_open(path.c_str(), ZIP_RDONLY, &error));
}

// An entry counts only when it exists under exactly that name and opens (an
// encrypted entry or a broken local header does not).
Entry open_entry(zip_t* archive, const char* name) { return Entry(zip_fopen(archive, name, 0)); }

bool has_entry(zip_t* archive, const char* name) { return open_entry(archive, name) != nullptr; }

// The entry's whole text: none when it is absent; an empty optional inside
// when it is there but can't be read as UTF-8 text.
std::optional<std::optional<std::string>> read_text_entry(zip_t* archive, const char* name) {
  Entry entry = open_entry(archive, name);
  if (!entry) return std::nullopt;
  std::string text;
  char buffer[16 * 1024];
  for (;;) {
    const zip_int64_t got = zip_fread(entry.get(), buffer, sizeof buffer);
    if (got < 0) return std::optional<std::string>();
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  if (!base::is_valid_utf8(text)) return std::optional<std::string>();
  return std::optional<std::string>(std::move(text));
}

ServerJarInfo finding(ServerLoaderType loader, std::vector<std::string> details,
                      std::optional<std::string> version = std::nullopt) {
  return ServerJarInfo{std::move(version), loader, std::move(details)};
}

}  // namespace

std::optional<std::string> detect_mod_jar_loader(const std::filesystem::path& jar) {
  const Archive archive = open_archive(jar);
  if (!archive) return std::nullopt;
  static constexpr std::pair<const char*, const char*> kMarkers[] = {
      {"fabric.mod.json", "fabric"},   {"quilt.mod.json", "quilt"},
      {"META-INF/mods.toml", "forge"}, {"META-INF/neoforge.mods.toml", "forge"},
      {"mcmod.info", "forge"},
  };
  for (const auto& [entry, loader] : kMarkers) {
    if (has_entry(archive.get(), entry)) return std::string(loader);
  }
  return std::nullopt;
}

std::optional<ServerJarInfo> inspect_server_jar(const std::filesystem::path& jar) {
  const Archive archive = open_archive(jar);
  if (!archive) return std::nullopt;
  std::vector<std::string> details;

  if (auto manifest = read_text_entry(archive.get(), "META-INF/MANIFEST.MF")) {
    if (!*manifest) return std::nullopt;
    std::string_view rest = **manifest;
    for (;;) {
      const auto newline = rest.find('\n');
      std::string_view line = rest.substr(0, newline);
      if (newline != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
      if (line.starts_with("Implementation-Version:"))
        details.push_back(fmt::format("Manifest version: {}", line));
      if (line.find("FabricLoader") != std::string_view::npos) {
        details.emplace_back("Manifest indicates Fabric");
        return finding(ServerLoaderType::Fabric, std::move(details));
      }
      if (line.find("QuiltLoader") != std::string_view::npos) {
        details.emplace_back("Manifest indicates Quilt");
        return finding(ServerLoaderType::Quilt, std::move(details));
      }
      if (newline == std::string_view::npos) break;
      rest.remove_prefix(newline + 1);
    }
  }

  if (auto version_file = read_text_entry(archive.get(), "version.json")) {
    if (!*version_file) return std::nullopt;
    // The codec's reader bounds the nesting a hostile jar could use.
    const auto document = base::codec::from_json<nlohmann::json>(**version_file);
    if (document && document->is_object() && document->contains("id") && (*document)["id"].is_string()) {
      std::string id = (*document)["id"].get<std::string>();
      details.push_back(fmt::format("Found version.json with id: {}", id));
      return finding(ServerLoaderType::Vanilla, std::move(details), std::move(id));
    }
  }

  if (has_entry(archive.get(), "fabric.mod.json")) {
    details.emplace_back("Found fabric.mod.json in JAR");
    return finding(ServerLoaderType::Fabric, std::move(details));
  }
  if (has_entry(archive.get(), "quilt.mod.json")) {
    details.emplace_back("Found quilt.mod.json in JAR");
    return finding(ServerLoaderType::Quilt, std::move(details));
  }
  if (details.empty()) return std::nullopt;
  return finding(ServerLoaderType::Vanilla, std::move(details));
}

base::Status record_instance_loader(const std::string& instance_id, const std::string& loader,
                                    const std::optional<std::string>& loader_version) {
  // Read from the instance's own files, and a path component later on.
  if (loader_version && !loader_version->empty()) {
    if (auto named = base::validate_loader_version(*loader_version); !named) return named;
  }
  auto conn = db::get_pooled_conn();
  if (!conn) return std::unexpected(std::move(conn.error()));
  auto updated = (*conn)->execute(
      "UPDATE instances SET loader = ?1, loader_version = ?2, updated_at = ?3 WHERE id = ?4", loader,
      loader_version, base::rfc3339_utc(std::chrono::system_clock::now()), instance_id);
  if (!updated) return std::unexpected(std::move(updated.error()));
  return {};
}

}  // namespace corvane::game

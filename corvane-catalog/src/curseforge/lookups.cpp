// SPDX-License-Identifier: MIT
#include "corvane/catalog/curseforge/lookups.hpp"

#include <charconv>
#include <unordered_set>

#include "corvane/base/log.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/catalog/cache/rate_limiter.hpp"
#include "corvane/catalog/curseforge/request.hpp"
#include "curseforge/json_members.hpp"

namespace corvane::catalog::curseforge {

namespace {

using base::LauncherError;
using base::net::HttpResponse;
using nlohmann::json;

constexpr std::size_t kBatchSize = 100;
constexpr std::chrono::seconds kBatchTimeout{120};
constexpr std::chrono::seconds kFileTimeout{60};

std::string id_list_body(std::string_view key, std::span<const std::uint64_t> ids) {
  return json{{std::string(key), std::vector<std::uint64_t>(ids.begin(), ids.end())}}.dump();
}

// A member that holds a text that is not blank, trimmed.
std::optional<std::string> text_member(const json& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  const std::string_view trimmed = base::trim_unicode(it->get_ref<const std::string&>());
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// A failing status read into the attempt's failure, after a warning
// "{what}: {status error}; body: {bounded excerpt}".
AttemptFailure warned_status_failure(HttpResponse& response, const std::string& url, std::string_view what) {
  AttemptFailure failure = status_failure(response, url);
  if (base::log::enabled(base::log::Level::Warn, LOG_TARGET)) {
    base::log::warn(LOG_TARGET, "{}: {}; body: {}", what, failure.error.message,
                    body_excerpt(response, LOG_EXCERPT_BYTES));
  }
  return failure;
}

// One batch of ids posted through the retry loop, each attempt with its own
// token; none when the catalogue answers 404.
base::Result<std::optional<json>> post_id_batch(std::string_view label, const std::string& url,
                                                const std::string& body, std::string_view what) {
  return with_retry(label, [&]() -> Attempt<std::optional<json>> {
    acquire_rate_limit_token(curseforge_rate_limiter());
    auto request = post_json_request(url, body);
    request.timeout = kBatchTimeout;
    auto response = send(request);
    if (!response) return std::unexpected(std::move(response.error()));
    if (response->status() == 404) return std::optional<json>();
    if (response->status() >= 400 && response->status() <= 599) {
      return std::unexpected(warned_status_failure(*response, url, what));
    }
    return read_json_value(*response, url);
  });
}

}  // namespace

std::optional<std::uint64_t> parse_project_id(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

base::Result<std::vector<CurseForgeMod>> fetch_mods_batch(std::span<const std::uint64_t> mod_ids) {
  if (mod_ids.empty()) return std::vector<CurseForgeMod>{};
  if (auto missing = detail::missing_key_error()) return std::unexpected(std::move(*missing));
  acquire_rate_limit_token(curseforge_rate_limiter());
  const std::string url = api_base() + "/mods";
  auto response = send(post_json_request(url, id_list_body("modIds", mod_ids)));
  if (!response) {
    return std::unexpected(LauncherError::api_error(
        fmt::format("CurseForge batch get_mods request failed: {}", response.error().error.message)));
  }
  if (!response->is_success()) {
    return std::unexpected(LauncherError::api_error(
        fmt::format("CurseForge batch get_mods failed: HTTP {}", status_line(response->status()))));
  }
  auto text = read_body(*response);
  if (!text) {
    return std::unexpected(LauncherError::api_error(
        fmt::format("Failed to parse CurseForge batch response: {}", text.error().error.message)));
  }
  auto decoded = decode<CurseForgeResponse<std::vector<CurseForgeMod>>>(*text);
  if (!decoded) {
    return std::unexpected(LauncherError::api_error(
        fmt::format("Failed to parse CurseForge batch response: {}", decoded.error())));
  }
  return std::move(decoded->data);
}

std::vector<std::vector<std::uint64_t>> chunk_unique_ids(std::span<const std::uint64_t> ids) {
  std::unordered_set<std::uint64_t> seen;
  std::vector<std::vector<std::uint64_t>> batches;
  for (const std::uint64_t id : ids) {
    if (!seen.insert(id).second) continue;
    if (batches.empty() || batches.back().size() == kBatchSize) batches.emplace_back();
    batches.back().push_back(id);
  }
  return batches;
}

std::optional<CurseForgeBatchFile> read_batch_file(const json& entry) {
  if (!entry.is_object()) return std::nullopt;
  CurseForgeBatchFile file;
  if (const auto hashes = entry.find("hashes"); hashes != entry.end() && hashes->is_array()) {
    for (const json& hash : *hashes) {
      if (!hash.is_object() || unsigned_member(hash, "algo") != 1u) continue;
      file.sha1 = text_member(hash, "value");
      break;
    }
  }
  const auto id = unsigned_member(entry, "id");
  auto file_name = text_member(entry, "fileName");
  if (!id || !file_name) return std::nullopt;
  file.id = *id;
  file.mod_id = unsigned_member(entry, "modId");
  file.file_name = std::move(*file_name);
  file.display_name = text_member(entry, "displayName");
  file.download_url = text_member(entry, "downloadUrl");
  file.file_length = unsigned_member(entry, "fileLength");
  return file;
}

base::Result<std::vector<CurseForgeBatchFile>> parse_files_data(const json& reply) {
  const json* data = array_member(reply, "data");
  if (data == nullptr) return std::unexpected(LauncherError::api_error("CurseForge mods/files: no data"));
  std::vector<CurseForgeBatchFile> files;
  for (const json& entry : *data) {
    if (auto file = read_batch_file(entry)) {
      files.push_back(std::move(*file));
    } else {
      base::log::warn(LOG_TARGET, "CurseForge mods/files: an entry without id/fileName skipped");
    }
  }
  return files;
}

base::Result<std::vector<CurseForgeBatchFile>> fetch_mods_files(std::span<const std::uint64_t> file_ids,
                                                                const ModsFilesProgress* progress) {
  const std::string url = api_base() + "/mods/files";
  std::vector<CurseForgeBatchFile> result;
  std::uint32_t done = 0;
  for (const auto& batch : chunk_unique_ids(file_ids)) {
    if (progress != nullptr && progress->report) {
      progress->report(done, progress->total,
                       fmt::format("Получение URL модов ({}/{})...", done, progress->total));
    }
    auto reply = post_id_batch("mods_files", url, id_list_body("fileIds", batch), "CurseForge mods/files");
    if (!reply) return std::unexpected(std::move(reply.error()));
    if (*reply) {
      auto files = parse_files_data(**reply);
      if (!files) return std::unexpected(std::move(files.error()));
      std::move(files->begin(), files->end(), std::back_inserter(result));
    }
    done += static_cast<std::uint32_t>(batch.size());
    base::log::info(LOG_TARGET, "CurseForge mods/files: {} of {} ids", done, file_ids.size());
  }
  return result;
}

base::Result<std::map<std::uint64_t, std::uint64_t>> fetch_class_ids(std::span<const std::uint64_t> mod_ids) {
  const std::string url = api_base() + "/mods";
  std::map<std::uint64_t, std::uint64_t> classes;
  for (const auto& batch : chunk_unique_ids(mod_ids)) {
    auto reply = post_id_batch("mods", url, id_list_body("modIds", batch), "CurseForge mods");
    if (!reply) return std::unexpected(std::move(reply.error()));
    if (!*reply) continue;
    const json* data = array_member(**reply, "data");
    if (data == nullptr) return std::unexpected(LauncherError::api_error("CurseForge mods: no data"));
    for (const json& mod : *data) {
      if (!mod.is_object()) continue;
      const auto id = unsigned_member(mod, "id");
      const auto class_id = unsigned_member(mod, "classId");
      if (id && class_id) classes[*id] = *class_id;
    }
  }
  return classes;
}

base::Result<std::vector<FingerprintMatch>> fetch_fingerprint_matches(
    std::span<const std::uint32_t> fingerprints) {
  const std::string url = api_base() + "/fingerprints";
  const std::string body =
      json{{"fingerprints", std::vector<std::uint32_t>(fingerprints.begin(), fingerprints.end())}}.dump();
  // One token for the whole lookup: its retries are not paced again.
  acquire_rate_limit_token(curseforge_rate_limiter());
  return with_retry("fingerprint_matches", [&]() -> Attempt<std::vector<FingerprintMatch>> {
    auto response = send(post_json_request(url, body));
    if (!response) return std::unexpected(std::move(response.error()));
    // A refused lookup is an error, not a lookup without matches.
    if (!response->is_success()) return std::unexpected(status_failure(*response, url));
    auto text = read_body(*response);
    if (!text) return std::unexpected(std::move(text.error()));
    auto reply = decode<FingerprintResponse>(*text);
    if (!reply) {
      return std::unexpected(AttemptFailure::of("error decoding response body: " + reply.error()));
    }
    auto& data = reply->data;
    // The catalogue may leave a match's fingerprint out; the list beside the
    // matches gives it by position.
    const std::size_t paired = std::min(data.exact_matches.size(), data.exact_fingerprints.size());
    for (std::size_t i = 0; i < paired; ++i) {
      FingerprintMatch& match = data.exact_matches[i];
      if (match.fingerprint == 0) match.fingerprint = data.exact_fingerprints[i];
      if (match.file.file_fingerprint == 0) match.file.file_fingerprint = data.exact_fingerprints[i];
    }
    return std::move(data.exact_matches);
  });
}

base::Result<std::optional<json>> fetch_file_uncached(std::uint64_t mod_id,
                                                      std::optional<std::uint64_t> file_id) {
  const std::string url = file_id ? fmt::format("{}/mods/{}/files/{}", api_base(), mod_id, *file_id)
                                  : fmt::format("{}/mods/{}/files?pageSize=1", api_base(), mod_id);
  const std::string what =
      fmt::format("CurseForge file {}/{}", mod_id, file_id ? fmt::format("Some({})", *file_id) : "None");
  auto text = with_retry("mod_file", [&]() -> Attempt<std::optional<std::string>> {
    acquire_rate_limit_token(curseforge_rate_limiter());
    auto request = get_request(url);
    request.timeout = kFileTimeout;
    auto response = send(request);
    if (!response) return std::unexpected(std::move(response.error()));
    if (response->status() == 404) return std::optional<std::string>();
    if (response->status() >= 400 && response->status() <= 599) {
      return std::unexpected(warned_status_failure(*response, url, what));
    }
    auto body = read_body(*response);
    if (!body) return std::unexpected(std::move(body.error()));
    return std::optional<std::string>(std::move(*body));
  });
  if (!text) return std::unexpected(std::move(text.error()));
  if (!*text) return std::optional<json>();
  auto value = decode<json>(**text);
  if (!value) {
    return std::unexpected(
        LauncherError::api_error(fmt::format("CurseForge file {}: not JSON ({}): {}", mod_id, value.error(),
                                             base::net::utf8_prefix(**text, ERROR_EXCERPT_BYTES))));
  }
  const auto data = value->is_object() ? value->find("data") : value->end();
  const bool has_data = value->is_object() && data != value->end();
  if (file_id) {
    if (!has_data || !data->is_object()) {
      return std::unexpected(LauncherError::api_error(fmt::format("CurseForge file {}: no data", mod_id)));
    }
    return std::optional<json>(*data);
  }
  if (!has_data || !data->is_array()) {
    return std::unexpected(LauncherError::api_error(fmt::format("CurseForge file {}: no data", mod_id)));
  }
  if (data->empty()) return std::optional<json>();
  return std::optional<json>(data->front());
}

std::optional<ModpackVersion> parse_modpack_file(const json& file) {
  if (!file.is_object()) return std::nullopt;
  const auto id = unsigned_member(file, "id");
  const auto display_name = file.find("displayName");
  const auto file_name = file.find("fileName");
  const auto download_url = file.find("downloadUrl");
  if (!id || display_name == file.end() || !display_name->is_string() || file_name == file.end() ||
      !file_name->is_string() || !file.contains("fileLength") || !file.contains("downloadCount") ||
      download_url == file.end() || !download_url->is_string()) {
    return std::nullopt;
  }
  ModpackVersion version;
  version.id = std::to_string(*id);
  version.name = display_name->get<std::string>();
  version.version_number = file_name->get<std::string>();
  version.downloads = unsigned_member(file, "downloadCount").value_or(0);
  version.download_url = download_url->get<std::string>();
  version.file_size = unsigned_member(file, "fileLength").value_or(0);
  if (const auto versions = file.find("gameVersions"); versions != file.end() && versions->is_array()) {
    for (const json& entry : *versions) {
      if (!entry.is_string()) continue;
      const std::string& text = entry.get_ref<const std::string&>();
      std::string lower = text;
      for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
      const bool loader = lower == "forge" || lower == "fabric" || lower == "quilt" || lower == "neoforge";
      (loader ? version.loaders : version.game_versions).push_back(text);
    }
  }
  return version;
}

base::Result<std::vector<ModpackVersion>> fetch_modpack_versions(
    const std::string& project_id, const std::optional<std::string>& game_version,
    const std::optional<std::string>& loader) {
  const auto id = parse_project_id(project_id);
  if (!id) return std::unexpected(LauncherError::invalid_config("Invalid project ID"));
  const std::string url =
      fmt::format("{}/mods/{}/files?pageSize=50{}", api_base(), *id, version_filters(game_version, loader));
  auto reply = get_json_value_with_retry("get_modpack_versions", url);
  if (!reply) return std::unexpected(std::move(reply.error()));
  std::vector<ModpackVersion> versions;
  const json* data = array_member(*reply, "data");
  if (data == nullptr) return versions;
  for (const json& file : *data) {
    if (auto version = parse_modpack_file(file)) versions.push_back(std::move(*version));
  }
  return versions;
}

}  // namespace corvane::catalog::curseforge

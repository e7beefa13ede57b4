// SPDX-License-Identifier: MIT
// The CurseForge lookups that go to the catalogue every time: several mods,
// several files, project classes, fingerprint matches, one file's raw record,
// a modpack's versions and the name search of the editor. Each blocks its
// caller; the rate-limited ones take their tokens from the catalogue's bucket.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/error.hpp"
#include "corvane/catalog/curseforge/addresses.hpp"
#include "corvane/catalog/curseforge/records.hpp"

namespace corvane::catalog::curseforge {

// A mod or file id as texts carry it: decimal digits after an optional "+",
// below 2^64.
std::optional<std::uint64_t> parse_project_id(std::string_view text);

// The records of the mods, in one POST /mods; ids the catalogue does not know
// are missing from the answer. An empty list asks nothing.
base::Result<std::vector<CurseForgeMod>> fetch_mods_batch(std::span<const std::uint64_t> mod_ids);

// Repeated ids dropped (first occurrence kept), then cut into batches of 100.
std::vector<std::vector<std::uint64_t>> chunk_unique_ids(std::span<const std::uint64_t> ids);

// One entry of a POST /mods/files reply; none without a usable id or file name.
std::optional<CurseForgeBatchFile> read_batch_file(const nlohmann::json& entry);
// The entries of one reply ("data"); fails when it has no "data" list.
base::Result<std::vector<CurseForgeBatchFile>> parse_files_data(const nlohmann::json& reply);

// Told before each batch: the ids sent so far, of `total`, and the line the
// modpack installer shows.
struct ModsFilesProgress {
  std::uint32_t total = 0;
  std::function<void(std::uint32_t current, std::uint32_t total, const std::string& text)> report;
};

// The files of the ids, resolved in batches of 100 (repeats asked once), in
// batch and reply order; a batch answered 404 adds nothing.
base::Result<std::vector<CurseForgeBatchFile>> fetch_mods_files(std::span<const std::uint64_t> file_ids,
                                                                const ModsFilesProgress* progress = nullptr);

// Project id to class id of the projects the catalogue answers for.
base::Result<std::map<std::uint64_t, std::uint64_t>> fetch_class_ids(std::span<const std::uint64_t> mod_ids);

// The catalogue's files with these fingerprints. A refused lookup (any status
// outside 2xx) answers an empty list, like one without matches.
base::Result<std::vector<FingerprintMatch>> fetch_fingerprint_matches(
    std::span<const std::uint32_t> fingerprints);

// The "data" of GET /mods/{id}/files/{fileId} (or, without a file id, the
// first file the catalogue lists); none when the catalogue answers 404 or
// lists no file.
base::Result<std::optional<nlohmann::json>> fetch_file_uncached(std::uint64_t mod_id,
                                                                std::optional<std::uint64_t> file_id);

// One version of a modpack project, as both catalogues' lists give it.
struct ModpackVersion {
  std::string id;
  std::string name;
  std::string version_number;
  std::vector<std::string> game_versions;
  std::vector<std::string> loaders;
  std::uint64_t downloads = 0;
  std::string download_url;
  std::uint64_t file_size = 0;
  bool operator==(const ModpackVersion&) const = default;
};
CORVANE_RECORD(ModpackVersion, "ModpackVersion", field(&ModpackVersion::id, "id"),
               field(&ModpackVersion::name, "name"), field(&ModpackVersion::version_number, "version_number"),
               field(&ModpackVersion::game_versions, "game_versions"),
               field(&ModpackVersion::loaders, "loaders"), field(&ModpackVersion::downloads, "downloads"),
               field(&ModpackVersion::download_url, "download_url"),
               field(&ModpackVersion::file_size, "file_size"))

// One element of a file-list reply as a modpack version; none when it lacks
// an id, names, sizes or a download address.
std::optional<ModpackVersion> parse_modpack_file(const nlohmann::json& file);

// The first page (50) of a CurseForge modpack's files as versions. The
// project id is a decimal number ("Invalid project ID" otherwise).
base::Result<std::vector<ModpackVersion>> fetch_modpack_versions(
    const std::string& project_id, const std::optional<std::string>& game_version,
    const std::optional<std::string>& loader);

}  // namespace corvane::catalog::curseforge

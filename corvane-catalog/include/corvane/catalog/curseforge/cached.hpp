// SPDX-License-Identifier: MIT
// The CurseForge lookups answered from the response cache when they can: one
// mod (an hour), a mod's files (15 minutes), one file (an hour), a file's
// changelog (an hour) and a search page (15 minutes). A miss takes one token
// of the catalogue's rate limiter and one request; concurrent misses of one
// key share it. Failures are not stored, except an absent changelog.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "corvane/base/error.hpp"
#include "corvane/catalog/curseforge/records.hpp"

namespace corvane::catalog::curseforge {

// GET /mods/{id}, cached under "mod:{id}".
base::Result<CurseForgeMod> fetch_mod(std::uint64_t mod_id);

// GET /mods/{id}/files narrowed by the catalogue to a game version and a
// loader (a loader without a catalogue type narrows nothing), cached under
// "files:{id}:{version or any}:{loader or any}". The list is the catalogue's
// first page in its order.
base::Result<std::vector<CurseForgeFile>> fetch_mod_files(std::uint64_t mod_id,
                                                          const std::optional<std::string>& game_version,
                                                          const std::optional<std::string>& loader);
// The first file of that list; NoCompatibleModVersion when it is empty.
base::Result<CurseForgeFile> fetch_first_file(std::uint64_t mod_id, const std::string& game_version,
                                              const std::string& loader);

// One search page. Sort names: "name", "newest", "updated", "downloads";
// anything else (or none) sorts by relevance.
base::Result<CurseForgeSearchResult> search_mods(const std::string& query,
                                                 const std::optional<std::string>& game_version,
                                                 const std::optional<std::string>& loader,
                                                 const std::optional<std::string>& sort,
                                                 std::uint32_t page_size, std::uint32_t index);

// One file's record, cached under "file:{mod}:{file}"; ModNotFound when the
// catalogue does not know it.
base::Result<CurseForgeFile> fetch_file(std::uint64_t mod_id, std::uint64_t file_id);

// The file's changelog, trimmed; none when it is blank or cannot be fetched
// (which is remembered for the hour too).
std::optional<std::string> fetch_changelog(std::uint64_t mod_id, std::uint64_t file_id);

// The form serializer's encoding of one query key or value: letters, digits
// and "*-._" stay, a space becomes "+", every other byte %XX.
std::string form_urlencode(std::string_view text);

}  // namespace corvane::catalog::curseforge

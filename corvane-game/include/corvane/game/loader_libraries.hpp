// SPDX-License-Identifier: MIT
// Fetching the Java libraries a mod loader needs, in three passes: the
// libraries of a Fabric or Quilt launch profile, those of an installed Forge
// or NeoForge version record, and those an installer is about to download
// itself. Each missing library gets a list of candidate addresses (its own,
// its mirror copy, the repositories that serve its path) tried one after the
// other, at most 30 seconds each. A library that can't be had never fails a
// pass: it is logged and counted.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/error.hpp"
#include "corvane/base/rt/cancellation.hpp"
#include "corvane/game/loader_install.hpp"
#include "corvane/game/loader_records.hpp"
#include "corvane/game/maven.hpp"

namespace corvane::game {

// One library of a Fabric or Quilt profile, placed at `path` under the
// libraries folder.
struct LoaderLibrary {
  std::string name;
  std::string url;
  std::string path;
};

// The time one candidate address may take, retries of the download manager
// included.
inline constexpr std::chrono::seconds kLibraryAttemptTimeout{30};
// Libraries fetched at once by the profile and version-record passes, and by
// the installer pre-download.
inline constexpr std::size_t kLibraryPassParallelism = 8;
inline constexpr std::size_t PREDOWNLOAD_PARALLELISM = 30;

// Which pass a library belongs to; they differ in how the library's own
// address enters the candidate list.
enum class LibraryForm { Profile, VersionRecord, Installer };

// The addresses to try for a library, best first, without repeats.
std::vector<std::string> library_candidate_urls(const MavenRepositories& repos, std::string_view url,
                                                std::string_view path, LibraryForm form);

// Downloads the artifacts of a version record's libraries that are missing
// under `libraries_folder` or whose SHA-1 differs. A missing record is not a
// failure; an unreadable one, or a folder that can't be made, is.
base::Status download_version_libraries(const std::filesystem::path& version_json_file,
                                        const std::filesystem::path& libraries_folder,
                                        std::string_view instance_id, std::string_view label,
                                        const LoaderInstaller& installer,
                                        const base::rt::CancellationToken& cancel);

// Downloads the profile libraries whose files are absent; never fails.
void download_loader_libraries(const std::vector<LoaderLibrary>& libraries,
                               const std::filesystem::path& libraries_folder, std::string_view instance_id,
                               std::string_view label, const LoaderInstaller& installer);

// Fetches an installer's libraries into the instance's libraries folder before
// the installer runs; the number fetched. Never fails: the installer fetches
// whatever is still missing.
std::uint64_t predownload_installer_libraries(const std::filesystem::path& instance_libraries,
                                              std::string_view instance_id,
                                              const std::vector<ForgeInstallLibrary>& libraries,
                                              const LoaderInstaller& installer);

}  // namespace corvane::game

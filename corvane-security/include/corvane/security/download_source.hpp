// SPDX-License-Identifier: MIT
// Helpers of the instance integrity manifest: which entries it covers and
// where a mod file can be downloaded again.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "corvane/base/codec/describe.hpp"
#include "corvane/base/error.hpp"
#include "corvane/db/routines.hpp"

namespace corvane::security {

// True for a relative path under "mods/" or "config/" (either separator).
bool is_mods_or_config_path(std::string_view relative_path);

// The jar's file name for "mods/<name>.jar" or "mods/<name>.jar.disabled"
// (either separator, exact case); none for anything else.
std::optional<std::string> mods_jar_name(std::string_view relative_path);

// The instance's mod row stored under `file_name`, else under `twin_name`.
base::Result<std::optional<db::ModDownloadSource>> find_recorded_download(const std::string& instance_id,
                                                                          const std::string& file_name,
                                                                          const std::string& twin_name);

// The manifest's recovery source "direct": where a file can be fetched again.
struct DirectRecoverySource {
  std::string url;
};
CORVANE_RECORD(DirectRecoverySource, "Direct", field(&DirectRecoverySource::url, "url"))

// The recorded http(s) download address of a mod file; none on any failure.
std::optional<DirectRecoverySource> recorded_download_source(const std::string& instance_id,
                                                             std::string_view relative_path);

}  // namespace corvane::security

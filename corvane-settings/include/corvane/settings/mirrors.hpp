// SPDX-License-Identifier: MIT
// Which download mirrors the user switched off, shown with the download
// manager's mirror table, and the interface's per-type background settings.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "corvane/base/codec/describe.hpp"
#include "corvane/base/error.hpp"
#include "corvane/download/mirrors.hpp"

namespace corvane::settings {

// The bare host names of the mirror table, from the endpoint settings.
download::MirrorHosts mirror_hosts();

// The stored disabled-mirror list with retired group names expanded and
// duplicates dropped; empty when nothing (readable) is stored.
std::vector<download::DisabledMirror> load_disabled_mirrors();

// `get_mirror_settings`: the Mojang, Forge, Java and NeoForge mirrors, in this
// order, each entry switched off when the user disabled it.
std::vector<download::MirrorGroup> get_mirror_settings();
// `set_mirror_enabled_setting`: switches one mirror on or off; failures are
// plain texts.
std::expected<void, std::string> set_mirror_enabled_setting(download::ResourceType resource_type,
                                                            std::string mirror_name, bool enabled);

// `get_background_config`: the stored text, "{}" when none is stored or it
// cannot be read.
base::Result<std::string> get_background_config(std::string bg_type);
// `set_background_config`: stores the text as it is.
base::Status set_background_config(std::string bg_type, std::string config);

}  // namespace corvane::settings

namespace corvane::download {

// The interface's forms of the mirror groups.
CORVANE_ENUM(ResourceType, "ResourceType", "Mojang", "Forge", "Fabric", "NeoForge", "Quilt", "Java",
             "Modrinth", "CurseForge", "Direct")
CORVANE_RECORD(MirrorInfo, "MirrorEntry", field(&MirrorInfo::base_url, "base_url"),
               field(&MirrorInfo::name, "name"), field(&MirrorInfo::priority, "priority"),
               field(&MirrorInfo::enabled, "enabled"))
CORVANE_RECORD(MirrorGroup, "MirrorGroup", field(&MirrorGroup::resource_type, "resource_type"),
               field(&MirrorGroup::mirrors, "mirrors"))

}  // namespace corvane::download

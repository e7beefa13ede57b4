// SPDX-License-Identifier: MIT
#include "corvane/game/version.hpp"

#include <unordered_set>
#include <utility>

#include "corvane/base/log.hpp"
#include "corvane/base/utils.hpp"

namespace corvane::game {

namespace log = base::log;

Decoded<VersionJson> VersionJson::from_json_slice(std::span<const std::uint8_t> bytes) {
  return base::codec::from_json_bytes<VersionJson>(bytes);
}

Decoded<VersionJson> VersionJson::from_json_slice(std::string_view bytes) {
  return from_json_slice(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string VersionJson::serialize_pretty() const { return base::codec::to_json_pretty(*this); }

Decoded<AssetIndexJson> AssetIndexJson::from_json_slice(std::span<const std::uint8_t> bytes) {
  return base::codec::from_json_bytes<AssetIndexJson>(bytes);
}

Decoded<AssetIndexJson> AssetIndexJson::from_json_slice(std::string_view bytes) {
  return from_json_slice(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

bool Library::has_safe_paths() const {
  bool safe = !downloads.artifact || base::is_safe_relative_path(downloads.artifact->path);
  if (safe && downloads.classifiers) {
    for (const auto& [classifier, artifact] : *downloads.classifiers) {
      if (!base::is_safe_relative_path(artifact.path)) {
        safe = false;
        break;
      }
    }
  }
  if (!safe)
    log::warn(kLogTarget, "Skipping library with unsafe relative path (possible traversal): {}", name);
  return safe;
}

void VersionJson::retain_safe_libraries() {
  std::erase_if(libraries, [](const Library& library) { return !library.has_safe_paths(); });
}

VersionJson VersionJson::merge_parent(VersionJson child, VersionJson parent) {
  auto inherit = [](auto& mine, auto& theirs) {
    if (!mine) mine = std::move(theirs);
  };
  inherit(child.assets, parent.assets);
  inherit(child.asset_index, parent.asset_index);
  inherit(child.downloads, parent.downloads);
  inherit(child.minecraft_arguments, parent.minecraft_arguments);
  inherit(child.java_version, parent.java_version);

  std::unordered_set<std::string> child_keys;
  for (const Library& library : child.libraries) child_keys.insert(library_key(library.name));
  for (Library& library : parent.libraries) {
    if (!child_keys.contains(library_key(library.name))) child.libraries.push_back(std::move(library));
  }

  if (!child.arguments) {
    child.arguments = std::move(parent.arguments);
  } else if (parent.arguments) {
    auto prepend = [](std::vector<ArgumentValue>& mine, std::vector<ArgumentValue>& theirs) {
      theirs.insert(theirs.end(), std::make_move_iterator(mine.begin()), std::make_move_iterator(mine.end()));
      mine = std::move(theirs);
    };
    prepend(child.arguments->game, parent.arguments->game);
    prepend(child.arguments->jvm, parent.arguments->jvm);
  }
  return child;
}

std::string library_key(std::string_view name) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t colon = name.find(':', start);
    parts.push_back(
        name.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  if (parts.size() == 1) return std::string(name);
  std::string key = std::string(parts[0]) + ":" + std::string(parts[1]);
  if (parts.size() >= 4) {
    std::string_view classifier = parts[3].substr(0, parts[3].find('@'));
    key += ":";
    key += classifier;
  }
  return key;
}

}  // namespace corvane::game

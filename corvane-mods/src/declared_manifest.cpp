// SPDX-License-Identifier: MIT
#include "corvane/mods/declared_manifest.hpp"

#include <toml++/toml.h>

#include <array>
#include <utility>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/mods/jar_archive.hpp"

namespace corvane::mods {

using nlohmann::json;

namespace {

// Ids that every mod implicitly has; a dependency on them says nothing about
// other mods.
constexpr std::array<std::string_view, 6> kPlatformIds = {"java",      "forge",        "neoforge",
                                                          "minecraft", "quilt_loader", "fabricloader"};

std::string ascii_case(std::string_view text, bool upper) {
  std::string out(text);
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

const json* member(const json& value, std::string_view name) {
  if (!value.is_object()) return nullptr;
  auto it = value.find(name);
  return it == value.end() ? nullptr : &*it;
}

std::optional<std::string_view> string_member(const json& value, std::string_view name) {
  const json* m = member(value, name);
  if (m == nullptr || !m->is_string()) return std::nullopt;
  return std::string_view(m->get_ref<const std::string&>());
}

// An array as it is, a single string or object as a list of one, anything
// else as an empty list.
std::vector<const json*> array_or_single(const json* value) {
  std::vector<const json*> out;
  if (value == nullptr) return out;
  if (value->is_array()) {
    for (const auto& element : *value) out.push_back(&element);
  } else if (value->is_string() || value->is_object()) {
    out.push_back(value);
  }
  return out;
}

std::optional<json> parse_json(std::string_view text) {
  auto parsed = base::codec::from_json<json>(text);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

std::optional<toml::table> parse_toml(std::string_view text) {
  try {
    return toml::parse(text);
  } catch (const toml::parse_error&) {
    return std::nullopt;
  }
}

std::optional<std::string_view> toml_string(const toml::table& table, std::string_view key) {
  const auto* value = table.get_as<std::string>(key);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value->get());
}

// The member `key` of the first element of the top-level `mods` array.
std::optional<std::string> first_mod_member(const std::optional<toml::table>& doc, std::string_view key) {
  if (!doc) return std::nullopt;
  const auto* mods = doc->get_as<toml::array>("mods");
  if (mods == nullptr || mods->empty()) return std::nullopt;
  const auto* first = mods->get_as<toml::table>(0);
  if (first == nullptr) return std::nullopt;
  return clean_declared_value(toml_string(*first, key));
}

std::vector<ParsedModDependency> mods_toml_dependencies(const std::optional<toml::table>& doc) {
  std::vector<ParsedModDependency> out;
  if (!doc) return out;
  std::vector<std::string> own_ids;
  if (const auto* mods = doc->get_as<toml::array>("mods")) {
    for (const auto& element : *mods) {
      const auto* table = element.as_table();
      if (table == nullptr) continue;
      if (auto id = toml_string(*table, "modId")) own_ids.emplace_back(*id);
    }
  }
  if (own_ids.empty()) return out;
  const auto* dependencies = doc->get_as<toml::table>("dependencies");
  if (dependencies == nullptr) return out;
  const auto is_own = [&own_ids](std::string_view id) {
    for (const auto& own : own_ids) {
      if (base::equals_ignore_ascii_case(own, id)) return true;
    }
    return false;
  };
  for (const auto& own : own_ids) {
    const auto* list = dependencies->get_as<toml::array>(own);
    if (list == nullptr) continue;
    for (const auto& element : *list) {
      const auto* entry = element.as_table();
      if (entry == nullptr) continue;
      auto id = toml_string(*entry, "modId");
      if (!id || is_own(*id)) continue;
      std::string type;
      if (auto declared = toml_string(*entry, "type")) {
        type = ascii_case(*declared, false);
        if (type != "required" && type != "optional" && type != "incompatible" && type != "discouraged")
          continue;
      } else {
        const auto* mandatory = entry->get_as<bool>("mandatory");
        type = (mandatory != nullptr && !mandatory->get()) ? "optional" : "required";
      }
      std::optional<std::string> requirement;
      if (auto range = toml_string(*entry, "versionRange")) requirement = std::string(*range);
      DependencySide side = DependencySide::Both;
      if (auto declared = toml_string(*entry, "side")) {
        const std::string upper = ascii_case(*declared, true);
        if (upper == "CLIENT") side = DependencySide::Client;
        if (upper == "SERVER") side = DependencySide::Server;
      }
      push_declared_dependency(out, *id, type, std::move(requirement), side);
    }
  }
  return out;
}

// The first element of mcmod.info's mod list: the top-level array, or the
// array under `modList`.
const json* first_mcmod_entry(const json& document) {
  const json* list = document.is_array() ? &document : member(document, "modList");
  if (list == nullptr || !list->is_array() || list->empty()) return nullptr;
  return &list->front();
}

}  // namespace

std::optional<std::string> clean_declared_value(std::optional<std::string_view> value) {
  if (!value) return std::nullopt;
  const std::string_view trimmed = base::trim_unicode(*value);
  if (trimmed.empty() || trimmed.find("${") != std::string_view::npos) return std::nullopt;
  return std::string(trimmed);
}

void push_declared_dependency(std::vector<ParsedModDependency>& out, std::string_view id,
                              std::string_view type, std::optional<std::string> requirement,
                              DependencySide side) {
  const std::string_view trimmed = base::trim_unicode(id);
  if (trimmed.empty()) return;
  for (auto platform : kPlatformIds) {
    if (base::equals_ignore_ascii_case(trimmed, platform)) return;
  }
  if (requirement && (base::trim_unicode(*requirement).empty() || *requirement == "*")) requirement.reset();
  out.push_back({std::string(trimmed), std::string(type), std::move(requirement), side});
}

std::optional<std::string> join_version_alternatives(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (!value.is_array()) return std::nullopt;
  std::string joined;
  bool any = false;
  for (const auto& element : value) {
    if (!element.is_string()) continue;
    const auto& text = element.get_ref<const std::string&>();
    if (text == "*") return std::nullopt;
    if (any) joined += " || ";
    joined += text;
    any = true;
  }
  if (!any) return std::nullopt;
  return joined;
}

std::optional<std::string> quilt_mod_id(const json& document) {
  const json* loader = member(document, "quilt_loader");
  return loader != nullptr ? clean_declared_value(string_member(*loader, "id")) : std::nullopt;
}

std::optional<std::string> quilt_mod_version(const json& document) {
  const json* loader = member(document, "quilt_loader");
  return loader != nullptr ? clean_declared_value(string_member(*loader, "version")) : std::nullopt;
}

std::vector<ParsedModDependency> parse_quilt_dependencies(const json& document) {
  std::vector<ParsedModDependency> out;
  const json* loader = member(document, "quilt_loader");
  if (loader == nullptr) return out;
  for (const bool breaks : {false, true}) {
    for (const json* element : array_or_single(member(*loader, breaks ? "breaks" : "depends"))) {
      if (element->is_string()) {
        push_declared_dependency(out, element->get_ref<const std::string&>(),
                                 breaks ? "incompatible" : "required", std::nullopt, DependencySide::Both);
        continue;
      }
      auto id = string_member(*element, "id");
      if (!id) continue;
      std::string_view type;
      if (breaks) {
        type = member(*element, "unless") != nullptr ? "discouraged" : "incompatible";
      } else {
        const json* optional = member(*element, "optional");
        type = (optional != nullptr && optional->is_boolean() && optional->get<bool>()) ? "optional"
                                                                                        : "required";
      }
      const json* versions = member(*element, "versions");
      push_declared_dependency(out, *id, type,
                               versions != nullptr ? join_version_alternatives(*versions) : std::nullopt,
                               DependencySide::Both);
    }
  }
  return out;
}

std::optional<std::string> fabric_mod_id(const json& document) {
  return clean_declared_value(string_member(document, "id"));
}

std::optional<std::string> fabric_mod_version(const json& document) {
  return clean_declared_value(string_member(document, "version"));
}

std::vector<ParsedModDependency> parse_fabric_dependencies(const json& document) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kKinds = {{
      {"depends", "required"},
      {"recommends", "optional"},
      {"suggests", "optional"},
      {"breaks", "incompatible"},
      {"conflicts", "discouraged"},
  }};
  std::vector<ParsedModDependency> out;
  for (const auto& [key, type] : kKinds) {
    const json* block = member(document, key);
    if (block == nullptr || !block->is_object()) continue;
    // Object members come in ascending byte order of their names.
    for (const auto& [id, value] : block->items()) {
      push_declared_dependency(out, id, type, join_version_alternatives(value), DependencySide::Both);
    }
  }
  return out;
}

std::optional<std::string> mods_toml_mod_id(std::string_view text) {
  return first_mod_member(parse_toml(text), "modId");
}

std::optional<std::string> mods_toml_version(std::string_view text) {
  return first_mod_member(parse_toml(text), "version");
}

std::vector<ParsedModDependency> parse_mods_toml_dependencies(std::string_view text) {
  return mods_toml_dependencies(parse_toml(text));
}

std::optional<std::string> mcmod_info_mod_id(const json& document) {
  const json* entry = first_mcmod_entry(document);
  return entry != nullptr ? clean_declared_value(string_member(*entry, "modid")) : std::nullopt;
}

std::optional<std::string> mcmod_info_version(const json& document) {
  const json* entry = first_mcmod_entry(document);
  return entry != nullptr ? clean_declared_value(string_member(*entry, "version")) : std::nullopt;
}

std::vector<ParsedModDependency> parse_mcmod_info_dependencies(const json& document) {
  std::vector<ParsedModDependency> out;
  const json* entry = first_mcmod_entry(document);
  if (entry == nullptr) return out;
  for (std::string_view key : {"dependencies", "requiredMods"}) {
    const json* list = member(*entry, key);
    if (list == nullptr || !list->is_array()) continue;
    for (const auto& element : *list) {
      if (!element.is_string()) continue;
      const std::string_view text = element.get_ref<const std::string&>();
      const auto at = text.find('@');
      const std::string_view id = text.substr(0, at);
      if (base::equals_ignore_ascii_case(id, "fml") || base::equals_ignore_ascii_case(id, "forge")) continue;
      std::optional<std::string> requirement;
      if (at != std::string_view::npos) requirement = std::string(text.substr(at + 1));
      push_declared_dependency(out, id, "required", std::move(requirement), DependencySide::Both);
    }
  }
  return out;
}

std::optional<std::string> manifest_implementation_version(std::string_view text) {
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    if (!base::equals_ignore_ascii_case(base::trim_unicode(line.substr(0, colon)),
                                        "Implementation-Version")) {
      continue;
    }
    if (auto value = clean_declared_value(line.substr(colon + 1))) return value;
  }
  return std::nullopt;
}

std::optional<DeclaredManifest> read_jar_manifest(const std::filesystem::path& path) {
  auto jar = JarArchive::open(path);
  if (!jar) return std::nullopt;
  // An entry that is missing, over the cap or not UTF-8 counts as absent.
  const auto entry = [&jar](std::string_view name) -> std::optional<std::string> {
    auto text = jar->read_entry_text(name, kMetadataEntryCap);
    if (!text) return std::nullopt;
    return std::move(*text);
  };

  if (auto text = entry("quilt.mod.json")) {
    if (auto doc = parse_json(*text)) {
      return DeclaredManifest{quilt_mod_id(*doc), quilt_mod_version(*doc), parse_quilt_dependencies(*doc)};
    }
  }
  if (auto text = entry("fabric.mod.json")) {
    if (auto doc = parse_json(*text)) {
      return DeclaredManifest{fabric_mod_id(*doc), fabric_mod_version(*doc), parse_fabric_dependencies(*doc)};
    }
  }
  for (std::string_view name : {"META-INF/neoforge.mods.toml", "META-INF/mods.toml"}) {
    auto text = entry(name);
    if (!text) continue;
    const auto doc = parse_toml(*text);
    auto version = first_mod_member(doc, "version");
    if (!version) {
      if (auto manifest = entry("META-INF/MANIFEST.MF")) version = manifest_implementation_version(*manifest);
    }
    return DeclaredManifest{first_mod_member(doc, "modId"), std::move(version), mods_toml_dependencies(doc)};
  }
  if (auto text = entry("mcmod.info")) {
    if (auto doc = parse_json(*text)) {
      return DeclaredManifest{mcmod_info_mod_id(*doc), mcmod_info_version(*doc),
                              parse_mcmod_info_dependencies(*doc)};
    }
  }
  return std::nullopt;
}

}  // namespace corvane::mods

// SPDX-License-Identifier: MIT
// The game's version record (the per-version JSON document) and the asset
// index document, with their JSON forms, and the operations on a record that
// every reader applies: dropping libraries whose paths could leave the
// libraries folder and merging a loader's record with the record it extends.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "corvane/base/codec/codec.hpp"
#include "corvane/platform/os.hpp"

namespace corvane::game {

// Log target of all version, asset and library work.
inline constexpr std::string_view kLogTarget = "corvane_game::minecraft";

template <class T>
using Decoded = base::codec::Decoded<T>;

struct JavaVersionInfo {
  std::uint32_t major_version = 0;
};
CORVANE_RECORD(JavaVersionInfo, "JavaVersionInfo", field(&JavaVersionInfo::major_version, "majorVersion"))

struct AssetIndex {
  std::string id;
  std::string url;
  std::string sha1;
  std::uint64_t size = 0;
};
CORVANE_RECORD(AssetIndex, "AssetIndex", field(&AssetIndex::id, "id"), field(&AssetIndex::url, "url"),
               field(&AssetIndex::sha1, "sha1"), field(&AssetIndex::size, "size"))

struct DownloadInfo {
  std::string url;
  std::string sha1;
  std::uint64_t size = 0;
};
CORVANE_RECORD(DownloadInfo, "DownloadInfo", field(&DownloadInfo::url, "url"),
               field(&DownloadInfo::sha1, "sha1"), field(&DownloadInfo::size, "size"))

struct VersionDownloads {
  std::optional<DownloadInfo> client;
  std::optional<DownloadInfo> server;
  std::optional<DownloadInfo> client_mappings;
  std::optional<DownloadInfo> server_mappings;
};
CORVANE_RECORD(VersionDownloads, "VersionDownloads", field(&VersionDownloads::client, "client"),
               field(&VersionDownloads::server, "server"),
               field(&VersionDownloads::client_mappings, "client_mappings"),
               field(&VersionDownloads::server_mappings, "server_mappings"))

struct Artifact {
  std::string path;  // relative to a libraries folder, forward slashes
  std::string url;
  std::string sha1;
  std::uint64_t size = 0;
};
CORVANE_RECORD(Artifact, "Artifact", field(&Artifact::path, "path"), field(&Artifact::url, "url"),
               field(&Artifact::sha1, "sha1"), field(&Artifact::size, "size"))

struct LibraryDownloads {
  std::optional<Artifact> artifact;
  std::optional<std::unordered_map<std::string, Artifact>> classifiers;
};
CORVANE_RECORD(LibraryDownloads, "LibraryDownloads", field(&LibraryDownloads::artifact, "artifact"),
               field(&LibraryDownloads::classifiers, "classifiers").defaulted())

struct ExtractRules {
  std::optional<std::vector<std::string>> exclude;
};
CORVANE_RECORD(ExtractRules, "ExtractRules", field(&ExtractRules::exclude, "exclude"))

// Only the OS name of a rule's condition is kept: other conditions (version,
// architecture, features) are not read.
struct OsRule {
  std::optional<std::string> name;
};
CORVANE_RECORD(OsRule, "OsRule", field(&OsRule::name, "name"))

struct Rule {
  std::string action;
  std::optional<OsRule> os;
};
CORVANE_RECORD(Rule, "Rule", field(&Rule::action, "action"), field(&Rule::os, "os"))

struct Library {
  std::string name;
  LibraryDownloads downloads;
  std::optional<std::vector<Rule>> rules;
  std::optional<std::unordered_map<std::string, std::string>> natives;
  std::optional<ExtractRules> extract;

  // True when the artifact path and every classifier path are safe relative
  // paths; logs a warning naming the library when not.
  bool has_safe_paths() const;
  // The natives download of this library for the given OS: the classifier the
  // `natives` map names for the OS name, "${arch}" replaced by the OS's bits.
  const Artifact* natives_artifact(const platform::GameOs& os) const;
};
CORVANE_RECORD(Library, "Library", field(&Library::name, "name"), field(&Library::downloads, "downloads"),
               field(&Library::rules, "rules"), field(&Library::natives, "natives").defaulted(),
               field(&Library::extract, "extract").defaulted())

// One text, or a list of texts.
struct ArgumentValueType : std::variant<std::string, std::vector<std::string>> {
  using variant::variant;
};
CORVANE_VARIANT(ArgumentValueType, "ArgumentValueType", untagged(), alt("", "Single"), alt("", "Multiple"))

struct ArgumentObject {
  std::vector<Rule> rules;
  ArgumentValueType value;
};
CORVANE_RECORD(ArgumentObject, "ArgumentObject", field(&ArgumentObject::rules, "rules"),
               field(&ArgumentObject::value, "value"))

// A plain argument text, or a rule-guarded one.
struct ArgumentValue : std::variant<std::string, ArgumentObject> {
  using variant::variant;
};
CORVANE_VARIANT(ArgumentValue, "ArgumentValue", untagged(), alt("", "String"), alt("", "Object"))

struct Arguments {
  std::vector<ArgumentValue> game;
  std::vector<ArgumentValue> jvm;
};
CORVANE_RECORD(Arguments, "Arguments", field(&Arguments::game, "game"), field(&Arguments::jvm, "jvm"))

struct VersionJson {
  std::string id;
  std::string type;
  std::optional<std::string> inherits_from;
  std::optional<std::string> assets;
  std::optional<AssetIndex> asset_index;
  std::optional<VersionDownloads> downloads;
  std::vector<Library> libraries;
  std::string main_class;
  std::optional<std::string> minecraft_arguments;
  std::optional<Arguments> arguments;
  std::optional<JavaVersionInfo> java_version;

  static Decoded<VersionJson> from_json_slice(std::span<const std::uint8_t> bytes);
  static Decoded<VersionJson> from_json_slice(std::string_view bytes);
  // Two-space pretty form, every key written (none as null).
  std::string serialize_pretty() const;
  // Drops, in place, every library whose paths are not safe; keeps the order.
  void retain_safe_libraries();
  // The child completed from the parent it inherits from (one level only).
  static VersionJson merge_parent(VersionJson child, VersionJson parent);
};
CORVANE_RECORD(VersionJson, "VersionJson", field(&VersionJson::id, "id"), field(&VersionJson::type, "type"),
               field(&VersionJson::inherits_from, "inheritsFrom"), field(&VersionJson::assets, "assets"),
               field(&VersionJson::asset_index, "assetIndex"), field(&VersionJson::downloads, "downloads"),
               field(&VersionJson::libraries, "libraries"), field(&VersionJson::main_class, "mainClass"),
               field(&VersionJson::minecraft_arguments, "minecraftArguments"),
               field(&VersionJson::arguments, "arguments"), field(&VersionJson::java_version, "javaVersion"))

struct AssetObject {
  std::string hash;
  std::uint64_t size = 0;
};
CORVANE_RECORD(AssetObject, "AssetObject", field(&AssetObject::hash, "hash"),
               field(&AssetObject::size, "size"))

struct AssetIndexJson {
  std::unordered_map<std::string, AssetObject> objects;
  bool is_virtual = false;
  bool map_to_resources = false;

  static Decoded<AssetIndexJson> from_json_slice(std::span<const std::uint8_t> bytes);
  static Decoded<AssetIndexJson> from_json_slice(std::string_view bytes);
};
CORVANE_RECORD(AssetIndexJson, "AssetIndexJson", field(&AssetIndexJson::objects, "objects"),
               field(&AssetIndexJson::is_virtual, "virtual").defaulted(),
               field(&AssetIndexJson::map_to_resources, "map_to_resources").defaulted())

// The identity of a library coordinate: group and artifact, plus the
// classifier for coordinates with four or more parts ("a:b:1.0:x@zip" gives
// "a:b:x"); a name without ":" is its own key.
std::string library_key(std::string_view name);

}  // namespace corvane::game

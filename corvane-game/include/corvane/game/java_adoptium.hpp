// SPDX-License-Identifier: MIT
// The release records of the Adoptium API v3 "latest assets" reply: one JSON
// array of releases, each carrying one binary or a list of them. Only read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/net.hpp"

namespace corvane::game {

struct AdoptiumPackage {
  std::optional<std::string> checksum;
  std::optional<std::string> checksum_link;
  std::optional<std::uint64_t> download_count;
  std::string link;
  std::optional<std::string> metadata_link;
  std::string name;
  std::optional<std::string> signature_link;
  std::optional<std::uint64_t> size;
};
CORVANE_RECORD(AdoptiumPackage, "AdoptiumPackage", field(&AdoptiumPackage::checksum, "checksum"),
               field(&AdoptiumPackage::checksum_link, "checksum_link"),
               field(&AdoptiumPackage::download_count, "download_count"),
               field(&AdoptiumPackage::link, "link"), field(&AdoptiumPackage::metadata_link, "metadata_link"),
               field(&AdoptiumPackage::name, "name"),
               field(&AdoptiumPackage::signature_link, "signature_link"),
               field(&AdoptiumPackage::size, "size"))

struct AdoptiumBinary {
  std::string architecture;
  std::optional<std::uint64_t> download_count;
  std::optional<std::string> heap_size;
  std::string image_type;
  std::optional<AdoptiumPackage> installer;
  std::optional<std::string> jvm_impl;
  std::string os;
  AdoptiumPackage package;
  std::optional<std::string> project;
  std::optional<std::string> scm_ref;
  std::optional<std::string> updated_at;  // kept as the service wrote it
};
CORVANE_RECORD(AdoptiumBinary, "AdoptiumBinary", field(&AdoptiumBinary::architecture, "architecture"),
               field(&AdoptiumBinary::download_count, "download_count"),
               field(&AdoptiumBinary::heap_size, "heap_size"),
               field(&AdoptiumBinary::image_type, "image_type"),
               field(&AdoptiumBinary::installer, "installer"), field(&AdoptiumBinary::jvm_impl, "jvm_impl"),
               field(&AdoptiumBinary::os, "os"), field(&AdoptiumBinary::package, "package"),
               field(&AdoptiumBinary::project, "project"), field(&AdoptiumBinary::scm_ref, "scm_ref"),
               field(&AdoptiumBinary::updated_at, "updated_at"))

// A release's `binary`: one object, or a list of them.
struct AdoptiumBinaries : std::variant<AdoptiumBinary, std::vector<AdoptiumBinary>> {
  using variant::variant;
  // The binaries in order: the single one, or the list's elements.
  std::vector<const AdoptiumBinary*> items() const;
};
CORVANE_VARIANT(AdoptiumBinaries, "OneOrMany", untagged(), alt("", "One"), alt("", "Many"))

struct AdoptiumVersion {
  std::optional<std::uint32_t> build;
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::optional<std::string> openjdk_version;
  std::uint32_t security = 0;
  std::optional<std::string> semver;
};
CORVANE_RECORD(AdoptiumVersion, "AdoptiumVersion", field(&AdoptiumVersion::build, "build"),
               field(&AdoptiumVersion::major, "major").defaulted(),
               field(&AdoptiumVersion::minor, "minor").defaulted(),
               field(&AdoptiumVersion::openjdk_version, "openjdk_version"),
               field(&AdoptiumVersion::security, "security").defaulted(),
               field(&AdoptiumVersion::semver, "semver"))

struct AdoptiumRelease {
  AdoptiumBinaries binary;
  std::string release_link;
  std::string release_name;
  std::string vendor;
  std::optional<AdoptiumVersion> version_data;
};
CORVANE_RECORD(AdoptiumRelease, "AdoptiumRelease", field(&AdoptiumRelease::binary, "binary"),
               field(&AdoptiumRelease::release_link, "release_link").defaulted(),
               field(&AdoptiumRelease::release_name, "release_name").defaulted(),
               field(&AdoptiumRelease::vendor, "vendor").defaulted(),
               field(&AdoptiumRelease::version_data, "version_data").defaulted())

// The whole reply body: a JSON array of releases and nothing else.
base::codec::Decoded<std::vector<AdoptiumRelease>> read_adoptium_releases(std::string_view body);

}  // namespace corvane::game

namespace corvane::base::net {
template <>
struct JsonBody<std::vector<game::AdoptiumRelease>> {
  static std::expected<std::vector<game::AdoptiumRelease>, std::string> decode(std::string_view text) {
    return game::read_adoptium_releases(text);
  }
};
}  // namespace corvane::base::net

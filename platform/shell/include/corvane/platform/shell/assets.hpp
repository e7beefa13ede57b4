// SPDX-License-Identifier: MIT
// The interface page's files, stored brotli-compressed in the executable, and
// the asset server's rules for answering a request of the page's own origin.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace corvane::platform::shell {

struct CspHashSource {
  enum class Kind : std::uint8_t { Script, Style };
  Kind kind = Kind::Script;
  std::string_view source;  // "'sha256-<base64>'"
};

struct AssetEntry {
  std::string_view key;  // "/index.html", "/assets/index-XXXXXXXX.js"
  std::span<const unsigned char> compressed;
};

struct PageHashSources {
  std::string_view key;
  std::span<const CspHashSource> sources;
};

class AssetTable {
 public:
  AssetTable(std::span<const AssetEntry> entries, std::span<const CspHashSource> global_sources,
             std::span<const PageHashSources> page_sources);

  std::span<const AssetEntry> entries() const { return entries_; }
  const AssetEntry* find(std::string_view key) const;
  // The uncompressed bytes, or nothing when the key is absent or its stream
  // does not decompress.
  std::optional<std::string> get(std::string_view key) const;
  // The global sources followed by the page's own; nothing for a key that is
  // no page.
  std::optional<std::vector<CspHashSource>> hash_sources(std::string_view key) const;

 private:
  std::span<const AssetEntry> entries_;
  std::span<const CspHashSource> global_;
  std::span<const PageHashSources> pages_;
  std::unordered_map<std::string_view, std::size_t> index_;
};

// Decompresses one brotli stream; nothing when it is not a valid stream.
std::optional<std::string> brotli_decompress(std::span<const unsigned char> compressed);

// "text/html", "text/javascript", ... by the key's extension.
std::string_view media_type_for(std::string_view key);

// One response of the asset server.
struct ServedAsset {
  std::string key;
  const AssetEntry* entry = nullptr;
  std::optional<std::string> plain;  // the uncompressed bytes, when asked for
  std::string_view media_type;
  std::optional<std::string> content_security_policy;  // HTML pages only
};

// Walks the request path to an entry: one trailing "/" dropped, percent escapes
// decoded, the bare origin meaning the index page, then the fallbacks to
// "<path>.html", "<path>/index.html" and "/index.html". Nothing only when the
// table has no index page. `base_policy` is the policy text to which an HTML
// page's hash sources are added. With `decompress` the entry's bytes are
// unpacked, and an entry whose stream does not unpack counts as absent.
std::optional<ServedAsset> resolve_asset(const AssetTable& table, std::string_view request_path,
                                         std::string_view base_policy, bool decompress);

// The percent-decoding of request paths: "%" and two hex digits become that
// byte, any other "%" stays, and invalid UTF-8 is replaced by U+FFFD.
std::string decode_request_path(std::string_view path);

}  // namespace corvane::platform::shell

// SPDX-License-Identifier: MIT
#include "corvane/platform/shell/assets.hpp"

#include <brotli/decode.h>

#include <memory>

#include "corvane/base/log.hpp"
#include "corvane/platform/shell/config.hpp"

namespace corvane::platform::shell {
namespace {

namespace log = base::log;
constexpr std::string_view kLogTarget = "corvane_shell::assets";
constexpr std::size_t kWindow = 4096;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the valid UTF-8 sequence at `i`, or 0.
std::size_t utf8_sequence(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t len = 0;
  unsigned min = 0;
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0)
    len = 2, min = 0x80;
  else if ((b & 0xF0) == 0xE0)
    len = 3, min = 0x800;
  else if ((b & 0xF8) == 0xF0)
    len = 4, min = 0x10000;
  else
    return 0;
  if (i + len > s.size()) return 0;
  unsigned cp = b & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

AssetTable::AssetTable(std::span<const AssetEntry> entries, std::span<const CspHashSource> global_sources,
                       std::span<const PageHashSources> page_sources)
    : entries_(entries), global_(global_sources), pages_(page_sources) {
  index_.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) index_.emplace(entries[i].key, i);
}

const AssetEntry* AssetTable::find(std::string_view key) const {
  auto it = index_.find(key);
  return it == index_.end() ? nullptr : &entries_[it->second];
}

std::optional<std::string> AssetTable::get(std::string_view key) const {
  const AssetEntry* entry = find(key);
  if (!entry) return std::nullopt;
  return brotli_decompress(entry->compressed);
}

std::optional<std::vector<CspHashSource>> AssetTable::hash_sources(std::string_view key) const {
  for (const auto& page : pages_) {
    if (page.key == key) {
      std::vector<CspHashSource> out(global_.begin(), global_.end());
      out.insert(out.end(), page.sources.begin(), page.sources.end());
      return out;
    }
  }
  return std::nullopt;
}

std::optional<std::string> brotli_decompress(std::span<const unsigned char> compressed) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;
  std::string out;
  out.reserve(compressed.size());
  const uint8_t* next_in = compressed.data();
  std::size_t avail_in = compressed.size();
  uint8_t window[kWindow];
  for (;;) {
    // Feed at most one input window per step.
    std::size_t chunk = std::min(avail_in, kWindow);
    const std::size_t before = chunk;
    uint8_t* next_out = window;
    std::size_t avail_out = kWindow;
    const auto result =
        BrotliDecoderDecompressStream(state.get(), &chunk, &next_in, &avail_out, &next_out, nullptr);
    avail_in -= before - chunk;
    out.append(reinterpret_cast<const char*>(window), kWindow - avail_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS)
      return avail_in == 0 ? std::optional(std::move(out)) : std::nullopt;
    if (result == BROTLI_DECODER_RESULT_ERROR) return std::nullopt;
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT && avail_in == 0) return std::nullopt;
  }
}

std::string_view media_type_for(std::string_view key) {
  if (key.ends_with(".html")) return "text/html";
  if (key.ends_with(".js")) return "text/javascript";
  if (key.ends_with(".css")) return "text/css";
  if (key.ends_with(".png")) return "image/png";
  if (key.ends_with(".woff2") || key.ends_with(".woff")) return "application/font-woff";
  if (key.ends_with(".svg")) return "image/svg+xml";
  if (key.ends_with(".json")) return "application/json";
  return "application/octet-stream";
}

std::string decode_request_path(std::string_view path) {
  std::string bytes;
  bytes.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size()) {
      const int hi = hex_value(path[i + 1]);
      const int lo = hex_value(path[i + 2]);
      if (hi >= 0 && lo >= 0) {
        bytes.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    bytes.push_back(path[i]);
  }
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t len = utf8_sequence(bytes, i);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(bytes, i, len);
      i += len;
    }
  }
  return out;
}

std::optional<ServedAsset> resolve_asset(const AssetTable& table, std::string_view request_path,
                                         std::string_view base_policy, bool decompress) {
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  std::string path = decode_request_path(request_path);
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }
  const std::string key = "/" + path;

  // A candidate counts when it is in the table and, if the caller wants plain
  // bytes, its stream decompresses.
  std::optional<std::string> plain;
  auto usable = [&](const std::string& candidate) -> const AssetEntry* {
    const AssetEntry* entry = table.find(candidate);
    if (!entry || !decompress) return entry;
    plain = brotli_decompress(entry->compressed);
    return plain ? entry : nullptr;
  };

  std::string found = key;
  const AssetEntry* entry = usable(found);
  if (!entry) {
    log::debug(kLogTarget, "Asset `{}` not found; fallback to {}.html", path, path);
    found = key + ".html";
    entry = usable(found);
  }
  if (!entry) {
    log::debug(kLogTarget, "Asset `{}` not found; fallback to {}/index.html", path, path);
    found = key + "/index.html";
    entry = usable(found);
  }
  if (!entry) {
    log::debug(kLogTarget, "Asset `{}` not found; fallback to index.html", path);
    found = "/index.html";
    entry = usable(found);
  }
  if (!entry) return std::nullopt;

  ServedAsset served{found, entry, std::move(plain), media_type_for(found), std::nullopt};
  if (served.media_type == "text/html") {
    auto sources = table.hash_sources(found).value_or(std::vector<CspHashSource>{});
    served.content_security_policy = policy_with_hash_sources(base_policy, sources);
  }
  return served;
}

}  // namespace corvane::platform::shell

// SPDX-License-Identifier: MIT
// A small asset table built in the test, compressed the way the embedder does.
#pragma once

#include <brotli/encode.h>

#include <deque>
#include <string>
#include <vector>

#include "corvane/platform/shell/assets.hpp"

namespace corvane::platform::shell::testing {

inline std::string brotli(std::string_view in) {
  std::string out(BrotliEncoderMaxCompressedSize(in.size()) + 16, '\0');
  std::size_t size = out.size();
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, in.size(),
                        reinterpret_cast<const uint8_t*>(in.data()), &size,
                        reinterpret_cast<uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

struct TestAssets {
  static constexpr std::string_view kIndex =
      "<!doctype html><html lang=\"ru\"><div id=\"root\"></div></html>";
  static constexpr std::string_view kScript = "console.log('corvane')";
  static constexpr std::string_view kScriptHash = "'sha256-c2NyaXB0LWhhc2gtZm9yLXRoZS10ZXN0LXRhYmxlLW9ubHk='";

  std::deque<std::string> blobs;
  std::vector<AssetEntry> entries;
  std::vector<CspHashSource> global{{CspHashSource::Kind::Script, kScriptHash}};
  std::vector<PageHashSources> pages{{"/index.html", {}}};
  AssetTable table;

  TestAssets() : table(make()) {}

  AssetTable make() {
    add("/index.html", brotli(kIndex));
    add("/assets/index-AbCd1234.js", brotli(kScript));
    add("/docs/index.html", brotli("<p>docs</p>"));
    add("/logo.png", brotli("\x89PNG"));
    add("/assets/rubik-latin-400-normal-XyZ.woff2", brotli("wOF2"));
    add("/broken.js", "not a brotli stream");
    return AssetTable(entries, global, pages);
  }

  void add(std::string_view key, std::string compressed) {
    const auto& blob = blobs.emplace_back(std::move(compressed));
    entries.push_back({key, {reinterpret_cast<const unsigned char*>(blob.data()), blob.size()}});
  }
};

}  // namespace corvane::platform::shell::testing

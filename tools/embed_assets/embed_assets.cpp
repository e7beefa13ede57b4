// SPDX-License-Identifier: MIT
// Turns the interface page's build output into a C++ source file holding the
// asset table: every file brotli-compressed under its "/"-rooted key, the
// SHA-256 hash sources of the scripts for the content-security policy, and
// each HTML page's own inline-script and inline-style hash sources.
//
//   corvane-embed-assets <build output folder> <output .cpp>
//
// A missing folder gives an empty table, so the program still builds before
// the page has been built once.

#include <brotli/encode.h>
#include <fmt/format.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct File {
  std::string key;
  std::string compressed;
};

struct Hash {
  bool script = true;
  std::string source;
};

bool read_file(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool compress(const std::string& in, std::string& out) {
  std::size_t size = BrotliEncoderMaxCompressedSize(in.size());
  if (size == 0) size = in.size() + 1024;
  out.resize(size);
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, in.size(),
                             reinterpret_cast<const uint8_t*>(in.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    return false;
  }
  out.resize(size);
  return true;
}

// "'sha256-<base64 of the digest>'"
std::string hash_source(std::string_view content) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(content.data(), content.size(), digest, &length, EVP_sha256(), nullptr);
  unsigned char encoded[64] = {};
  const int n = EVP_EncodeBlock(encoded, digest, static_cast<int>(length));
  return fmt::format("'sha256-{}'", std::string_view(reinterpret_cast<const char*>(encoded), n));
}

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Inline <script> (without src) and <style> bodies of one HTML page.
std::vector<Hash> inline_hashes(const std::string& html) {
  std::vector<Hash> out;
  const std::string low = lower(html);
  for (const auto& [tag, script] :
       {std::pair{std::string("script"), true}, std::pair{std::string("style"), false}}) {
    std::size_t at = 0;
    while ((at = low.find("<" + tag, at)) != std::string::npos) {
      const std::size_t open_end = low.find('>', at);
      if (open_end == std::string::npos) break;
      const std::size_t close = low.find("</" + tag, open_end);
      if (close == std::string::npos) break;
      const std::string_view attributes(low.data() + at, open_end - at);
      if (!(script && attributes.find(" src=") != std::string_view::npos)) {
        out.push_back(
            {script, hash_source(std::string_view(html).substr(open_end + 1, close - open_end - 1))});
      }
      at = close;
    }
  }
  return out;
}

std::string cpp_string(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      out += fmt::format("\\{:03o}", c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: corvane-embed-assets <build output folder> <output .cpp>\n", stderr);
    return 2;
  }
  const fs::path root = argv[1];
  std::vector<File> files;
  std::vector<std::string> script_sources;
  std::vector<std::pair<std::string, std::vector<Hash>>> pages;

  std::error_code ec;
  if (fs::is_directory(root, ec)) {
    std::vector<fs::path> paths;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_regular_file()) paths.push_back(it->path());
    }
    if (ec) {
      std::fprintf(stderr, "corvane-embed-assets: cannot list %s: %s\n", root.c_str(), ec.message().c_str());
      return 1;
    }
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
      std::string content;
      if (!read_file(path, content)) {
        std::fprintf(stderr, "corvane-embed-assets: cannot read %s\n", path.c_str());
        return 1;
      }
      File file{"/" + path.lexically_relative(root).generic_string(), {}};
      if (!compress(content, file.compressed)) {
        std::fprintf(stderr, "corvane-embed-assets: cannot compress %s\n", path.c_str());
        return 1;
      }
      if (file.key.ends_with(".js")) script_sources.push_back(hash_source(content));
      if (file.key.ends_with(".html")) pages.emplace_back(file.key, inline_hashes(content));
      files.push_back(std::move(file));
    }
  }
  std::sort(script_sources.begin(), script_sources.end());

  std::ostringstream out;
  out << "// Generated by corvane-embed-assets from the interface page's build output.\n"
         "#include \"corvane/platform/shell/embedded_assets.hpp\"\n\n"
         "namespace corvane::platform::shell {\nnamespace {\n\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    out << "const unsigned char kData" << i << "[] = {";
    for (std::size_t b = 0; b < files[i].compressed.size(); ++b) {
      if (b % 24 == 0) out << "\n";
      out << static_cast<unsigned>(static_cast<unsigned char>(files[i].compressed[b])) << ',';
    }
    out << "\n};\n";
  }
  std::string entries = "std::span<const AssetEntry>{}";
  if (!files.empty()) {
    out << "\nconst AssetEntry kEntries[] = {\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
      out << "    {" << cpp_string(files[i].key) << ", kData" << i << "},\n";
    }
    out << "};\n";
    entries = "std::span<const AssetEntry>(kEntries)";
  }
  std::string global = "std::span<const CspHashSource>{}";
  if (!script_sources.empty()) {
    out << "\nconst CspHashSource kGlobalSources[] = {\n";
    for (const auto& s : script_sources)
      out << "    {CspHashSource::Kind::Script, " << cpp_string(s) << "},\n";
    out << "};\n";
    global = "std::span<const CspHashSource>(kGlobalSources)";
  }
  std::string page_list = "std::span<const PageHashSources>{}";
  if (!pages.empty()) {
    for (std::size_t i = 0; i < pages.size(); ++i) {
      if (pages[i].second.empty()) continue;
      out << "\nconst CspHashSource kPage" << i << "[] = {\n";
      for (const auto& h : pages[i].second) {
        out << "    {CspHashSource::Kind::" << (h.script ? "Script" : "Style") << ", " << cpp_string(h.source)
            << "},\n";
      }
      out << "};\n";
    }
    out << "\nconst PageHashSources kPages[] = {\n";
    for (std::size_t i = 0; i < pages.size(); ++i) {
      out << "    {" << cpp_string(pages[i].first) << ", "
          << (pages[i].second.empty() ? std::string("{}") : fmt::format("kPage{}", i)) << "},\n";
    }
    out << "};\n";
    page_list = "std::span<const PageHashSources>(kPages)";
  }
  out << "\n}  // namespace\n\nconst AssetTable& embedded_assets() {\n"
      << "  static const AssetTable table{" << entries << ", " << global << ", " << page_list << "};\n"
      << "  return table;\n}\n\n}  // namespace corvane::platform::shell\n";

  std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
  file << out.str();
  if (!file) {
    std::fprintf(stderr, "corvane-embed-assets: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}

// SPDX-License-Identifier: MIT
#include "corvane/base/hash.hpp"

#include <openssl/evp.h>

#include <memory>

#include "corvane/base/blake3.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/base/utils.hpp"
#include "file_reader.hpp"

namespace corvane::base {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLogTarget = "corvane_base::utils";

Result<std::string> evp_file_hex(const fs::path& path, const EVP_MD* md) {
  detail::FileReader reader(path);
  if (auto ok = reader.open_status(); !ok) return std::unexpected(ok.error());
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) {
    return std::unexpected(
        LauncherError::io_error(IoErrorKind::OutOfMemory, "digest context could not be created"));
  }
  std::array<std::uint8_t, 8192> buffer{};
  auto streamed = reader.stream(buffer, [&](std::span<const std::uint8_t> piece) {
    EVP_DigestUpdate(ctx.get(), piece.data(), piece.size());
  });
  if (!streamed) return std::unexpected(streamed.error());
  std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx.get(), digest.data(), &len);
  return hex_encode(std::span(digest.data(), len));
}

const EVP_MD* md_for(DigestKind kind) {
  switch (kind) {
    case DigestKind::Sha1: return EVP_sha1();
    case DigestKind::Sha256: return EVP_sha256();
    case DigestKind::Sha512: return EVP_sha512();
  }
  return EVP_sha256();
}

}  // namespace

std::string hex_encode(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (auto b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0F]);
  }
  return out;
}

Result<std::string> sha1_file_hex(const fs::path& path) { return evp_file_hex(path, EVP_sha1()); }
Result<std::string> sha256_file_hex(const fs::path& path) { return evp_file_hex(path, EVP_sha256()); }
Result<std::string> sha512_file_hex(const fs::path& path) { return evp_file_hex(path, EVP_sha512()); }

Result<FileDigests> file_digests_hex(const fs::path& path, std::span<const DigestKind> kinds) {
  using Context = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
  detail::FileReader reader(path);
  if (auto ok = reader.open_status(); !ok) return std::unexpected(ok.error());
  std::vector<Context> contexts;
  for (const DigestKind kind : kinds) {
    Context& ctx = contexts.emplace_back(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md_for(kind), nullptr) != 1) {
      return std::unexpected(
          LauncherError::io_error(IoErrorKind::OutOfMemory, "digest context could not be created"));
    }
  }
  FileDigests out;
  std::vector<std::uint8_t> buffer(64 * 1024, 0);
  auto streamed = reader.stream(buffer, [&](std::span<const std::uint8_t> piece) {
    for (auto& ctx : contexts) EVP_DigestUpdate(ctx.get(), piece.data(), piece.size());
    out.size += piece.size();
  });
  if (!streamed) return std::unexpected(streamed.error());
  for (auto& ctx : contexts) {
    std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx.get(), digest.data(), &len);
    out.hex.push_back(hex_encode(std::span(digest.data(), len)));
  }
  return out;
}

Result<std::string> blake3_file_hex(const fs::path& path) {
  detail::FileReader reader(path);
  Blake3 hasher;
  // 64 KiB would be a large stack frame on pool threads: keep it on the heap.
  std::vector<std::uint8_t> buffer(64 * 1024, 0);
  auto streamed = reader.stream(buffer, [&](std::span<const std::uint8_t> piece) { hasher.update(piece); });
  if (!streamed) return std::unexpected(streamed.error());
  auto hash = hasher.finalize();
  return hex_encode(hash);
}

std::optional<DigestKind> detect_digest_kind(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return std::nullopt;
  }
  switch (text.size()) {
    case 40: return DigestKind::Sha1;
    case 64: return DigestKind::Sha256;
    case 128: return DigestKind::Sha512;
    default: return std::nullopt;
  }
}

Result<bool> verify_file_hash(const fs::path& path, std::string_view expected) {
  auto trimmed = trim_unicode(expected);
  auto kind = detect_digest_kind(trimmed);
  if (!kind) {
    log::warn(kLogTarget, "Unsupported hash format ({} chars), file not verified: {}", trimmed.size(),
              path_to_string_lossy(path));
    return false;
  }
  auto actual = evp_file_hex(path, md_for(*kind));
  if (!actual) return std::unexpected(actual.error());
  return equals_ignore_ascii_case(*actual, trimmed);
}

std::vector<std::pair<std::string, std::string>> hash_dir_files_sha1(const fs::path& dir) {
  auto listing = rt::run_blocking([dir = fs::path(dir)] {
    std::vector<std::pair<std::string, std::string>> out;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return out;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      std::string name = it->path().filename().native();
      if (!is_valid_utf8(name)) continue;
      if (!name.ends_with(".jar") && !name.ends_with(".jar.disabled")) continue;
      auto digest = sha1_file_hex(it->path());
      out.emplace_back(std::move(name), digest ? std::move(*digest) : std::string());
    }
    return out;
  });
  if (!listing) return {};
  return std::move(*listing);
}

}  // namespace corvane::base

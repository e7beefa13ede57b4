// SPDX-License-Identifier: MIT
#include "lib/hashing.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "corvane/base/hash.hpp"
#include "corvane/base/utils.hpp"

namespace corvane::download {

struct StreamingHash::Impl {
  const EVP_MD* md = nullptr;
  EVP_MD_CTX* ctx = nullptr;
  ~Impl() { EVP_MD_CTX_free(ctx); }
};

StreamingHash::StreamingHash(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
StreamingHash::StreamingHash(StreamingHash&&) noexcept = default;
StreamingHash& StreamingHash::operator=(StreamingHash&&) noexcept = default;
StreamingHash::~StreamingHash() = default;

std::optional<StreamingHash> StreamingHash::for_expected(std::string_view expected) {
  auto kind = base::detect_digest_kind(base::trim_unicode(expected));
  if (!kind) return std::nullopt;
  auto impl = std::make_unique<Impl>();
  impl->md = *kind == base::DigestKind::Sha1     ? EVP_sha1()
             : *kind == base::DigestKind::Sha256 ? EVP_sha256()
                                                 : EVP_sha512();
  impl->ctx = EVP_MD_CTX_new();
  if (impl->ctx == nullptr) return std::nullopt;
  StreamingHash hash(std::move(impl));
  hash.reset();
  return hash;
}

void StreamingHash::reset() { EVP_DigestInit_ex(impl_->ctx, impl_->md, nullptr); }

void StreamingHash::update(const void* data, std::size_t size) { EVP_DigestUpdate(impl_->ctx, data, size); }

base::Status StreamingHash::update_from_file(const std::filesystem::path& path, std::uint64_t length) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> buffer(1 << 16);
  while (length > 0 && in) {
    auto want = static_cast<std::streamsize>(std::min<std::uint64_t>(length, buffer.size()));
    in.read(buffer.data(), want);
    std::streamsize got = in.gcount();
    if (got <= 0) break;
    update(buffer.data(), static_cast<std::size_t>(got));
    length -= static_cast<std::uint64_t>(got);
  }
  if (length != 0) {
    return std::unexpected(
        base::LauncherError::io_error(base::IoErrorKind::UnexpectedEof, "failed to read " + path.string()));
  }
  return {};
}

std::string StreamingHash::hex_digest() const {
  EVP_MD_CTX* copy = EVP_MD_CTX_new();
  EVP_MD_CTX_copy_ex(copy, impl_->ctx);
  std::uint8_t digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(copy, digest, &len);
  EVP_MD_CTX_free(copy);
  return base::hex_encode(std::span<const std::uint8_t>(digest, len));
}

bool hash_matches(std::string_view expected, std::string_view digest_hex) {
  return base::equals_ignore_ascii_case(base::trim_unicode(expected), digest_hex);
}

}  // namespace corvane::download

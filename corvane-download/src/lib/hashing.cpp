// SPDX-License-Identifier: MIT
#include "lib/hashing.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <vector>

namespace corvane::download {

namespace {

std::string_view trim(std::string_view s) {
  auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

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
  std::string_view t = trim(expected);
  if (!std::all_of(t.begin(), t.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
    return std::nullopt;
  }
  auto impl = std::make_unique<Impl>();
  switch (t.size()) {
    case 40: impl->md = EVP_sha1(); break;
    case 64: impl->md = EVP_sha256(); break;
    case 128: impl->md = EVP_sha512(); break;
    default: return std::nullopt;
  }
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
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(copy, digest, &len);
  EVP_MD_CTX_free(copy);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(len * 2);
  for (unsigned int i = 0; i < len; ++i) {
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 0xF]);
  }
  return out;
}

bool hash_matches(std::string_view expected, std::string_view digest_hex) {
  std::string_view t = trim(expected);
  return t.size() == digest_hex.size() &&
         std::equal(t.begin(), t.end(), digest_hex.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace corvane::download

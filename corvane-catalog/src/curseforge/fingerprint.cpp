// SPDX-License-Identifier: MIT
#include "corvane/catalog/curseforge/fingerprint.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <vector>

namespace corvane::catalog {

std::uint32_t murmur2(std::span<const std::uint8_t> bytes, std::uint32_t seed) {
  constexpr std::uint32_t m = 0x5bd1e995;
  constexpr int r = 24;
  std::uint32_t h = seed ^ static_cast<std::uint32_t>(bytes.size());
  std::size_t i = 0;
  for (; i + 4 <= bytes.size(); i += 4) {
    std::uint32_t k = static_cast<std::uint32_t>(bytes[i]) | (static_cast<std::uint32_t>(bytes[i + 1]) << 8) |
                      (static_cast<std::uint32_t>(bytes[i + 2]) << 16) |
                      (static_cast<std::uint32_t>(bytes[i + 3]) << 24);
    k *= m;
    k ^= k >> r;
    k *= m;
    h *= m;
    h ^= k;
  }
  std::size_t tail = bytes.size() - i;
  if (tail == 3) h ^= static_cast<std::uint32_t>(bytes[i + 2]) << 16;
  if (tail >= 2) h ^= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
  if (tail >= 1) {
    h ^= bytes[i];
    h *= m;
  }
  h ^= h >> 13;
  h *= m;
  h ^= h >> 15;
  return h;
}

namespace {
bool fingerprint_whitespace(std::uint8_t b) { return b == 9 || b == 10 || b == 13 || b == 32; }
}  // namespace

std::uint32_t curseforge_fingerprint(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> kept;
  kept.reserve(bytes.size());
  for (const std::uint8_t b : bytes) {
    if (!fingerprint_whitespace(b)) kept.push_back(b);
  }
  return murmur2(kept, 1);
}

std::optional<std::uint32_t> compute_curseforge_fingerprint(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::vector<std::uint8_t> data;
  std::array<std::uint8_t, 64 * 1024> buffer{};
  bool failed = false;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed = n < 0;
      break;
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
      if (!fingerprint_whitespace(buffer[i])) data.push_back(buffer[i]);
    }
  }
  ::close(fd);
  if (failed) return std::nullopt;
  return murmur2(data, 1);
}

}  // namespace corvane::catalog

// SPDX-License-Identifier: MIT
// The digest of a download, computed while its bytes arrive so the file need
// not be read again before it is moved into place.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/base/error.hpp"

namespace corvane::download {

class StreamingHash {
 public:
  // SHA-1, SHA-256 or SHA-512 chosen by the length of the expected text after
  // trimming (40, 64, 128 hexadecimal digits); none for any other form.
  static std::optional<StreamingHash> for_expected(std::string_view expected);
  StreamingHash(StreamingHash&&) noexcept;
  StreamingHash& operator=(StreamingHash&&) noexcept;
  ~StreamingHash();

  void reset();
  void update(const void* data, std::size_t size);
  // Feeds the first `length` bytes of a file (the part already downloaded).
  base::Status update_from_file(const std::filesystem::path& path, std::uint64_t length);
  // Lower-case hexadecimal digest of everything fed so far.
  std::string hex_digest() const;

 private:
  struct Impl;
  explicit StreamingHash(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Whether `digest_hex` equals the trimmed expected text, letters in any case.
bool hash_matches(std::string_view expected, std::string_view digest_hex);

}  // namespace corvane::download

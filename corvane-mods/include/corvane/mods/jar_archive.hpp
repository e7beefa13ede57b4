// SPDX-License-Identifier: MIT
// Bounded reading of single entries of a mod jar. Jars come from mods folders
// and catalogues and are not trusted: an entry may claim a small size and
// inflate to gigabytes, so it is only ever read through a byte cap.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/error.hpp"

namespace corvane::mods {

// Cap of the loader metadata files (1 MiB).
inline constexpr std::size_t kMetadataEntryCap = 1'048'576;
// Cap of language files, tags, models, textures and icons (16 MiB).
inline constexpr std::size_t kContentEntryCap = 16'777'216;

// A jar opened for reading; the file stays open until the object is dropped.
class JarArchive {
 public:
  // Opens the file and reads the archive's central directory; Zip or Io error.
  static base::Result<JarArchive> open(const std::filesystem::path& path);

  JarArchive(JarArchive&&) noexcept;
  JarArchive& operator=(JarArchive&&) noexcept;
  ~JarArchive();

  // The decompressed content of the entry of exactly this name (case-sensitive), at most `cap` bytes. More
  // than `cap` bytes is InvalidConfig "{name} в архиве больше {cap MiB} МБ —
  // файл повреждён или собран специально"; a damaged stream or a missing entry
  // is Io.
  base::Result<std::vector<char>> read_entry_bytes(std::string_view name, std::size_t cap) const;
  // The same content, which must be valid UTF-8 (Io InvalidData otherwise).
  base::Result<std::string> read_entry_text(std::string_view name, std::size_t cap) const;

 private:
  struct Impl;
  explicit JarArchive(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace corvane::mods

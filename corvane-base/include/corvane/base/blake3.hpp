// SPDX-License-Identifier: MIT
// BLAKE3 (unkeyed hash mode, 32-byte output), a portable implementation:
// no system package provides the algorithm.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace corvane::base {

class Blake3 {
 public:
  static constexpr std::size_t kOutLen = 32;

  Blake3();
  void update(std::span<const std::uint8_t> input);
  // The hash of everything fed so far; the hasher may keep being updated.
  std::array<std::uint8_t, kOutLen> finalize() const;

 private:
  struct ChunkState {
    std::array<std::uint32_t, 8> cv{};
    std::uint64_t chunk_counter = 0;
    std::array<std::uint8_t, 64> block{};
    std::uint8_t block_len = 0;
    std::uint8_t blocks_compressed = 0;

    std::size_t len() const { return 64 * std::size_t{blocks_compressed} + block_len; }
  };

  void reset_chunk(std::uint64_t counter);
  void add_chunk_chaining_value(std::array<std::uint32_t, 8> cv, std::uint64_t total_chunks);

  ChunkState chunk_;
  // One entry per level of the tree of completed chunks; 54 levels cover 2^64 bytes.
  std::array<std::array<std::uint32_t, 8>, 54> cv_stack_{};
  std::uint8_t cv_stack_len_ = 0;
};

}  // namespace corvane::base

// SPDX-License-Identifier: MIT
#include "corvane/base/blake3.hpp"

#include <algorithm>

namespace corvane::base {

namespace {

using Words8 = std::array<std::uint32_t, 8>;
using Words16 = std::array<std::uint32_t, 16>;

constexpr Words8 kIv{0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                     0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};
constexpr std::array<std::size_t, 16> kMsgPermutation{2, 6, 3, 10, 7, 0, 4, 13, 1, 11, 12, 5, 9, 14, 15, 8};

constexpr std::uint32_t kChunkStart = 1u << 0;
constexpr std::uint32_t kChunkEnd = 1u << 1;
constexpr std::uint32_t kParent = 1u << 2;
constexpr std::uint32_t kRoot = 1u << 3;

constexpr std::size_t kBlockLen = 64;
constexpr std::size_t kChunkLen = 1024;

constexpr std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

void g(Words16& s, std::size_t a, std::size_t b, std::size_t c, std::size_t d, std::uint32_t mx,
       std::uint32_t my) {
  s[a] = s[a] + s[b] + mx;
  s[d] = rotr(s[d] ^ s[a], 16);
  s[c] = s[c] + s[d];
  s[b] = rotr(s[b] ^ s[c], 12);
  s[a] = s[a] + s[b] + my;
  s[d] = rotr(s[d] ^ s[a], 8);
  s[c] = s[c] + s[d];
  s[b] = rotr(s[b] ^ s[c], 7);
}

void round_fn(Words16& s, const Words16& m) {
  g(s, 0, 4, 8, 12, m[0], m[1]);
  g(s, 1, 5, 9, 13, m[2], m[3]);
  g(s, 2, 6, 10, 14, m[4], m[5]);
  g(s, 3, 7, 11, 15, m[6], m[7]);
  g(s, 0, 5, 10, 15, m[8], m[9]);
  g(s, 1, 6, 11, 12, m[10], m[11]);
  g(s, 2, 7, 8, 13, m[12], m[13]);
  g(s, 3, 4, 9, 14, m[14], m[15]);
}

Words16 compress(const Words8& cv, Words16 m, std::uint64_t counter, std::uint32_t block_len,
                 std::uint32_t flags) {
  Words16 s{cv[0],
            cv[1],
            cv[2],
            cv[3],
            cv[4],
            cv[5],
            cv[6],
            cv[7],
            kIv[0],
            kIv[1],
            kIv[2],
            kIv[3],
            static_cast<std::uint32_t>(counter),
            static_cast<std::uint32_t>(counter >> 32),
            block_len,
            flags};
  for (int r = 0; r < 7; ++r) {
    round_fn(s, m);
    if (r == 6) break;
    Words16 permuted{};
    for (std::size_t i = 0; i < 16; ++i) permuted[i] = m[kMsgPermutation[i]];
    m = permuted;
  }
  for (std::size_t i = 0; i < 8; ++i) {
    s[i] ^= s[i + 8];
    s[i + 8] ^= cv[i];
  }
  return s;
}

Words16 words_from_block(const std::array<std::uint8_t, kBlockLen>& block) {
  Words16 w{};
  for (std::size_t i = 0; i < 16; ++i) {
    w[i] = static_cast<std::uint32_t>(block[4 * i]) | (static_cast<std::uint32_t>(block[4 * i + 1]) << 8) |
           (static_cast<std::uint32_t>(block[4 * i + 2]) << 16) |
           (static_cast<std::uint32_t>(block[4 * i + 3]) << 24);
  }
  return w;
}

Words8 first_half(const Words16& s) {
  Words8 out{};
  std::copy_n(s.begin(), 8, out.begin());
  return out;
}

// The inputs of a node's last compression, kept so that the root can be
// compressed with the ROOT flag instead.
struct Output {
  Words8 cv;
  Words16 block;
  std::uint64_t counter;
  std::uint32_t block_len;
  std::uint32_t flags;

  Words8 chaining_value() const { return first_half(compress(cv, block, counter, block_len, flags)); }
};

Output parent_output(const Words8& left, const Words8& right) {
  Words16 block{};
  std::copy(left.begin(), left.end(), block.begin());
  std::copy(right.begin(), right.end(), block.begin() + 8);
  return Output{kIv, block, 0, kBlockLen, kParent};
}

}  // namespace

Blake3::Blake3() { reset_chunk(0); }

void Blake3::reset_chunk(std::uint64_t counter) {
  chunk_ = ChunkState{};
  chunk_.cv = kIv;
  chunk_.chunk_counter = counter;
}

void Blake3::add_chunk_chaining_value(Words8 cv, std::uint64_t total_chunks) {
  // Each trailing zero bit of the chunk count completes one subtree: merge it.
  while ((total_chunks & 1) == 0) {
    cv = parent_output(cv_stack_[--cv_stack_len_], cv).chaining_value();
    total_chunks >>= 1;
  }
  cv_stack_[cv_stack_len_++] = cv;
}

void Blake3::update(std::span<const std::uint8_t> input) {
  while (!input.empty()) {
    if (chunk_.len() == kChunkLen) {
      // The chunk is full and more input follows, so it is not the root.
      auto block = words_from_block(chunk_.block);
      std::uint32_t flags = kChunkEnd | (chunk_.blocks_compressed == 0 ? kChunkStart : 0);
      Words8 cv = Output{chunk_.cv, block, chunk_.chunk_counter, chunk_.block_len, flags}.chaining_value();
      std::uint64_t total = chunk_.chunk_counter + 1;
      add_chunk_chaining_value(cv, total);
      reset_chunk(total);
    }
    if (chunk_.block_len == kBlockLen) {
      std::uint32_t flags = chunk_.blocks_compressed == 0 ? kChunkStart : 0;
      chunk_.cv = first_half(
          compress(chunk_.cv, words_from_block(chunk_.block), chunk_.chunk_counter, kBlockLen, flags));
      ++chunk_.blocks_compressed;
      chunk_.block.fill(0);
      chunk_.block_len = 0;
    }
    std::size_t take = std::min({kBlockLen - chunk_.block_len, kChunkLen - chunk_.len(), input.size()});
    std::copy_n(input.begin(), take, chunk_.block.begin() + chunk_.block_len);
    chunk_.block_len = static_cast<std::uint8_t>(chunk_.block_len + take);
    input = input.subspan(take);
  }
}

std::array<std::uint8_t, Blake3::kOutLen> Blake3::finalize() const {
  std::uint32_t chunk_flags = kChunkEnd | (chunk_.blocks_compressed == 0 ? kChunkStart : 0);
  Output out{chunk_.cv, words_from_block(chunk_.block), chunk_.chunk_counter, chunk_.block_len, chunk_flags};
  for (std::size_t i = cv_stack_len_; i > 0; --i) {
    out = parent_output(cv_stack_[i - 1], out.chaining_value());
  }
  Words16 root = compress(out.cv, out.block, 0, out.block_len, out.flags | kRoot);
  std::array<std::uint8_t, kOutLen> hash{};
  for (std::size_t i = 0; i < 8; ++i) {
    for (std::size_t b = 0; b < 4; ++b) hash[4 * i + b] = static_cast<std::uint8_t>(root[i] >> (8 * b));
  }
  return hash;
}

}  // namespace corvane::base

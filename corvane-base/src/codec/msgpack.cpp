// SPDX-License-Identifier: MIT
#include "corvane/base/codec/detail/msgpack.hpp"

#include <fmt/format.h>

#include <bit>
#include <cstring>

namespace corvane::base::codec::detail {

namespace {

const char* ext_marker_name(std::uint8_t m) {
  switch (m) {
    case 0xC1: return "Reserved";
    case 0xC7: return "Ext8";
    case 0xC8: return "Ext16";
    case 0xC9: return "Ext32";
    case 0xD4: return "FixExt1";
    case 0xD5: return "FixExt2";
    case 0xD6: return "FixExt4";
    case 0xD7: return "FixExt8";
    default: return "FixExt16";
  }
}

// The message a strict UTF-8 check gives for the first bad sequence.
std::string utf8_error(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t n = 1;
    while (i + n <= text.size() && !is_valid_utf8(text.substr(i, n)) && n < 4) ++n;
    if (i + n <= text.size() && is_valid_utf8(text.substr(i, n))) {
      i += n;
      continue;
    }
    if (i + n > text.size()) return fmt::format("incomplete utf-8 byte sequence from index {}", i);
    return fmt::format("invalid utf-8 sequence of 1 bytes from index {}", i);
  }
  return fmt::format("incomplete utf-8 byte sequence from index {}", i);
}

}  // namespace

bool MsgpackSource::head(Scalar& v, std::size_t& header) {
  if (p_ == end_) return fail("IO error while reading marker: failed to fill whole buffer");
  const std::uint8_t m = *p_;
  auto read_be = [this](int bytes, std::uint64_t& out) {
    if (!need(static_cast<std::size_t>(bytes))) return false;
    out = 0;
    for (int k = 0; k < bytes; ++k) out = (out << 8) | *p_++;
    return true;
  };
  auto compound = [&](Kind kind, int bytes) {
    const std::uint8_t* start = p_;
    ++p_;
    std::uint64_t n = 0;
    bool ok = read_be(bytes, n);
    header = static_cast<std::size_t>(p_ - start);
    p_ = start;
    if (!ok) return false;
    v.kind = kind;
    v.len = static_cast<std::size_t>(n);
    return true;
  };
  auto text = [&](Kind kind, std::uint64_t n) {
    if (!need(static_cast<std::size_t>(n))) return false;
    v.kind = kind;
    v.s = std::string_view(reinterpret_cast<const char*>(p_), static_cast<std::size_t>(n));
    p_ += n;
    if (kind == Kind::String && !is_valid_utf8(v.s))
      return fail("string found to be invalid utf8: " + utf8_error(v.s));
    return true;
  };
  auto set_signed = [&](std::int64_t n, std::uint8_t width) {
    v.width = width;
    if (n >= 0) {
      v.kind = Kind::UInt;
      v.u = static_cast<std::uint64_t>(n);
    } else {
      v.kind = Kind::NegInt;
      v.i = n;
    }
    return true;
  };
  if (m <= 0x7F) {
    ++p_;
    v.kind = Kind::UInt;
    v.width = 8;
    v.u = m;
    return true;
  }
  if (m >= 0xE0) {
    ++p_;
    return set_signed(static_cast<std::int8_t>(m), 8);
  }
  if (m >= 0x80 && m <= 0x8F) {
    header = 1;
    v.kind = Kind::Map;
    v.len = m & 0x0F;
    return true;
  }
  if (m >= 0x90 && m <= 0x9F) {
    header = 1;
    v.kind = Kind::Seq;
    v.len = m & 0x0F;
    return true;
  }
  if (m >= 0xA0 && m <= 0xBF) {
    ++p_;
    return text(Kind::String, m & 0x1F);
  }
  std::uint64_t n = 0;
  switch (m) {
    case 0xC0:
      ++p_;
      v.kind = Kind::Null;
      return true;
    case 0xC2:
    case 0xC3:
      ++p_;
      v.kind = Kind::Bool;
      v.b = m == 0xC3;
      return true;
    case 0xC4:
    case 0xC5:
    case 0xC6:
      ++p_;
      if (!read_be(1 << (m - 0xC4), n)) return false;
      return text(Kind::Bytes, n);
    case 0xCA: {
      ++p_;
      if (!read_be(4, n)) return false;
      v.kind = Kind::Float;
      v.is_f32 = true;
      v.f = std::bit_cast<float>(static_cast<std::uint32_t>(n));
      return true;
    }
    case 0xCB:
      ++p_;
      if (!read_be(8, n)) return false;
      v.kind = Kind::Float;
      v.is_f32 = false;
      v.f = std::bit_cast<double>(n);
      return true;
    case 0xCC:
    case 0xCD:
    case 0xCE:
    case 0xCF: {
      ++p_;
      int bytes = 1 << (m - 0xCC);
      if (!read_be(bytes, n)) return false;
      v.kind = Kind::UInt;
      v.width = static_cast<std::uint8_t>(bytes * 8);
      v.u = n;
      return true;
    }
    case 0xD0:
      ++p_;
      if (!read_be(1, n)) return false;
      return set_signed(static_cast<std::int8_t>(n), 8);
    case 0xD1:
      ++p_;
      if (!read_be(2, n)) return false;
      return set_signed(static_cast<std::int16_t>(n), 16);
    case 0xD2:
      ++p_;
      if (!read_be(4, n)) return false;
      return set_signed(static_cast<std::int32_t>(n), 32);
    case 0xD3:
      ++p_;
      if (!read_be(8, n)) return false;
      return set_signed(static_cast<std::int64_t>(n), 64);
    case 0xD9:
    case 0xDA:
    case 0xDB:
      ++p_;
      if (!read_be(1 << (m - 0xD9), n)) return false;
      return text(Kind::String, n);
    case 0xDC: return compound(Kind::Seq, 2);
    case 0xDD: return compound(Kind::Seq, 4);
    case 0xDE: return compound(Kind::Map, 2);
    case 0xDF: return compound(Kind::Map, 4);
    default: return fail(fmt::format("wrong msgpack marker {}", ext_marker_name(m)));
  }
}

bool MsgpackSource::open(std::size_t& count) {
  Scalar v;
  std::size_t header = 0;
  if (!head(v, header)) return false;
  if (--depth_ == 0) return fail("depth limit exceeded");
  p_ += header;
  count = v.len;
  return true;
}

bool MsgpackSource::seq_finish(Seq& s, std::size_t fields) {
  if (s.left != 0) return fail(fmt::format("array had incorrect length, expected {}", fields));
  ++depth_;
  return true;
}

bool MsgpackSource::skip() {
  // Counts the values still owed instead of recursing, so nesting costs nothing.
  std::uint64_t owed = 1;
  while (owed > 0) {
    Scalar v;
    std::size_t header = 0;
    if (p_ != end_ && (*p_ == 0xA0 || (*p_ >= 0xD9 && *p_ <= 0xDB) || (*p_ >= 0xA1 && *p_ <= 0xBF))) {
      // Skipped strings are not checked for UTF-8.
      std::uint8_t m = *p_++;
      std::uint64_t n = m & 0x1F;
      if (m >= 0xD9) {
        int bytes = 1 << (m - 0xD9);
        if (!need(static_cast<std::size_t>(bytes))) return false;
        n = 0;
        for (int k = 0; k < bytes; ++k) n = (n << 8) | *p_++;
      }
      if (!need(static_cast<std::size_t>(n))) return false;
      p_ += n;
      --owed;
      continue;
    }
    if (!head(v, header)) return false;
    --owed;
    if (v.kind == Kind::Seq || v.kind == Kind::Map) {
      p_ += header;
      owed += v.kind == Kind::Seq ? v.len : 2 * static_cast<std::uint64_t>(v.len);
    }
  }
  return true;
}

bool MsgpackSource::enum_begin(EnumHead& head_out) {
  Scalar v;
  if (!next(v)) return false;
  if (v.kind == Kind::Map && v.len == 1) {
    Map m;
    if (!begin_map(m)) return false;
    head_out.payload = true;
    return next(head_out.name);
  }
  if (v.kind == Kind::Seq || v.kind == Kind::Map)
    return fail(invalid_type(v, null_text(), "variant identifier"));
  head_out.payload = false;
  head_out.name = v;
  return true;
}

void MsgpackSink::be(std::uint64_t value, int bytes) {
  for (int k = bytes - 1; k >= 0; --k) out_.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
}

void MsgpackSink::uint(std::uint64_t n) {
  if (n <= 0x7F) {
    out_.push_back(static_cast<std::uint8_t>(n));
  } else if (n <= 0xFF) {
    out_.push_back(0xCC);
    be(n, 1);
  } else if (n <= 0xFFFF) {
    out_.push_back(0xCD);
    be(n, 2);
  } else if (n <= 0xFFFFFFFFu) {
    out_.push_back(0xCE);
    be(n, 4);
  } else {
    out_.push_back(0xCF);
    be(n, 8);
  }
}

void MsgpackSink::sint(std::int64_t n) {
  if (n >= 0) return uint(static_cast<std::uint64_t>(n));
  auto bits = static_cast<std::uint64_t>(n);
  if (n >= -32) {
    out_.push_back(static_cast<std::uint8_t>(bits));
  } else if (n >= -128) {
    out_.push_back(0xD0);
    be(bits, 1);
  } else if (n >= -32768) {
    out_.push_back(0xD1);
    be(bits, 2);
  } else if (n >= -2147483648LL) {
    out_.push_back(0xD2);
    be(bits, 4);
  } else {
    out_.push_back(0xD3);
    be(bits, 8);
  }
}

void MsgpackSink::f64(double d) {
  out_.push_back(0xCB);
  be(std::bit_cast<std::uint64_t>(d), 8);
}

void MsgpackSink::f32(float f) {
  out_.push_back(0xCA);
  be(std::bit_cast<std::uint32_t>(f), 4);
}

void MsgpackSink::length(std::size_t n, std::uint8_t marker8, std::uint8_t marker16) {
  if (marker8 != 0 && n <= 0xFF) {
    out_.push_back(marker8);
    be(n, 1);
  } else if (n <= 0xFFFF) {
    out_.push_back(marker16);
    be(n, 2);
  } else {
    out_.push_back(static_cast<std::uint8_t>(marker16 + 1));
    be(n, 4);
  }
}

void MsgpackSink::string(std::string_view s) {
  if (s.size() < 32) {
    out_.push_back(static_cast<std::uint8_t>(0xA0 | s.size()));
  } else {
    length(s.size(), 0xD9, 0xDA);
  }
  out_.insert(out_.end(), s.begin(), s.end());
}

void MsgpackSink::bytes(std::span<const std::uint8_t> b) {
  length(b.size(), 0xC4, 0xC5);
  out_.insert(out_.end(), b.begin(), b.end());
}

void MsgpackSink::begin_array(std::size_t n) {
  enter();
  if (n < 16) {
    out_.push_back(static_cast<std::uint8_t>(0x90 | n));
  } else {
    length(n, 0, 0xDC);
  }
}

void MsgpackSink::begin_object(std::size_t n) {
  enter();
  if (n < 16) {
    out_.push_back(static_cast<std::uint8_t>(0x80 | n));
  } else {
    length(n, 0, 0xDE);
  }
}

}  // namespace corvane::base::codec::detail

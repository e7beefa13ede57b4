// SPDX-License-Identifier: MIT
// Turning received bytes into UTF-8 text.
#include <iconv.h>

#include <array>
#include <cerrno>
#include <string>

#include "corvane/base/net/client.hpp"

namespace corvane::base::net {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct Sequence {
  std::size_t length;  // of the valid sequence, or of the maximal invalid part (at least 1)
  bool valid;
};

// Reads the UTF-8 sequence at `i`. An invalid one spans the longest start of
// a valid sequence, so that each maximal invalid part becomes one U+FFFD.
Sequence sequence_at(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return {1, true};
  std::size_t need = 0;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c == 0xE0) {
    need = 2;
    lo = 0xA0;
  } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
    need = 2;
  } else if (c == 0xED) {
    need = 2;
    hi = 0x9F;
  } else if (c == 0xF0) {
    need = 3;
    lo = 0x90;
  } else if (c >= 0xF1 && c <= 0xF3) {
    need = 3;
  } else if (c == 0xF4) {
    need = 3;
    hi = 0x8F;
  } else {
    return {1, false};
  }
  std::size_t got = 0;
  while (got < need && i + 1 + got < s.size()) {
    const auto b = static_cast<unsigned char>(s[i + 1 + got]);
    if (b < lo || b > hi) break;
    lo = 0x80;
    hi = 0xBF;
    ++got;
  }
  return {got + 1, got == need};
}

std::string lossy_utf8(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  std::size_t i = 0;
  while (i < raw.size()) {
    const Sequence seq = sequence_at(raw, i);
    if (seq.valid) {
      out.append(raw.substr(i, seq.length));
    } else {
      out.append(kReplacement);
    }
    i += seq.length;
  }
  return out;
}

bool is_valid_utf8(std::string_view raw) {
  for (std::size_t i = 0; i < raw.size();) {
    const Sequence seq = sequence_at(raw, i);
    if (!seq.valid) return false;
    i += seq.length;
  }
  return true;
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The charset parameter of a Content-Type value, lower-cased; empty when absent.
std::string charset_of(std::string_view content_type) {
  const std::string lowered = ascii_lower(content_type);
  std::string_view rest = lowered;
  while (!rest.empty()) {
    const auto semicolon = rest.find(';');
    std::string_view param = rest.substr(0, semicolon);
    rest = semicolon == std::string_view::npos ? std::string_view{} : rest.substr(semicolon + 1);
    while (!param.empty() && (param.front() == ' ' || param.front() == '\t')) param.remove_prefix(1);
    if (!param.starts_with("charset=")) continue;
    param.remove_prefix(8);
    while (!param.empty() && (param.back() == ' ' || param.back() == '\t')) param.remove_suffix(1);
    if (param.size() >= 2 && param.front() == '"' && param.back() == '"')
      param = param.substr(1, param.size() - 2);
    return std::string(param);
  }
  return {};
}

// Converts with iconv, replacing every byte it cannot convert by U+FFFD.
// None when iconv does not know the charset.
std::optional<std::string> convert_to_utf8(std::string_view raw, const std::string& charset) {
  iconv_t cd = iconv_open("UTF-8", charset.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  std::array<char, 4096> buffer{};
  char* in = const_cast<char*>(raw.data());
  std::size_t in_left = raw.size();
  for (bool flushing = false;;) {
    char* outp = buffer.data();
    std::size_t out_left = buffer.size();
    const std::size_t r =
        flushing ? iconv(cd, nullptr, nullptr, &outp, &out_left) : iconv(cd, &in, &in_left, &outp, &out_left);
    const int err = errno;
    out.append(buffer.data(), static_cast<std::size_t>(outp - buffer.data()));
    if (r != static_cast<std::size_t>(-1)) {
      if (flushing) break;
      flushing = true;
    } else if (err != E2BIG) {
      if (flushing || in_left == 0) break;
      out.append(kReplacement);
      ++in;
      --in_left;
    }
  }
  iconv_close(cd);
  return out;
}

bool is_boundary(std::string_view text, std::size_t pos) {
  return pos >= text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80;
}

}  // namespace

std::string decode_body_text(std::string_view raw, std::string_view content_type) {
  const std::string charset = charset_of(content_type);
  if (!charset.empty() && charset != "utf-8" && charset != "utf8") {
    if (auto converted = convert_to_utf8(raw, charset)) return std::move(*converted);
  }
  if (is_valid_utf8(raw)) return std::string(raw);
  return lossy_utf8(raw);
}

std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  std::size_t cut = max_bytes;
  while (cut > 0 && cut + 3 > max_bytes && !is_boundary(text, cut)) --cut;
  return text.substr(0, cut);
}

}  // namespace corvane::base::net

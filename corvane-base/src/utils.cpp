// SPDX-License-Identifier: MIT
#include "corvane/base/utils.hpp"

#include <locale.h>
#include <sys/random.h>
#include <wctype.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace corvane::base {

namespace {

// ---- UTF-8 -------------------------------------------------------------------

struct Decoded {
  char32_t cp = 0;
  std::size_t len =
      0;  // bytes used; for an ill-formed sequence the length of its maximal valid prefix (>= 1)
  bool ok = false;
};

// Decodes one scalar value at `pos` by the well-formed byte sequences of the
// Unicode standard (no overlong forms, no surrogates, nothing above U+10FFFF).
Decoded decode_utf8(std::string_view s, std::size_t pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char b0 = byte(pos);
  if (b0 < 0x80) return {b0, 1, true};
  std::size_t need = 0;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  char32_t cp = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {0, 1, false};
  }
  std::size_t i = 1;
  for (; i <= need; ++i) {
    if (pos + i >= s.size()) return {0, i, false};
    unsigned char b = byte(pos + i);
    if (b < lo || b > hi) return {0, i, false};
    lo = 0x80;
    hi = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, i, true};
}

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Length of the white-space character starting at `pos`, or 0.
std::size_t space_len_at(std::string_view s, std::size_t pos) {
  auto d = decode_utf8(s, pos);
  return d.ok && is_unicode_space(d.cp) ? d.len : 0;
}

// Splits on runs of Unicode white space; empty words are never produced.
std::vector<std::string_view> split_whitespace(std::string_view s) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  std::size_t pos = 0;
  while (pos < s.size()) {
    if (auto n = space_len_at(s, pos); n > 0) {
      if (pos > start) words.push_back(s.substr(start, pos - start));
      pos += n;
      start = pos;
    } else {
      pos += decode_utf8(s, pos).len;
    }
  }
  if (pos > start) words.push_back(s.substr(start, pos - start));
  return words;
}

// ---- versions ------------------------------------------------------------------

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_alnum(char c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!is_ascii_digit(c)) return false;
  return true;
}

std::optional<std::uint64_t> parse_u64(std::string_view s) {
  if (!all_digits(s)) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// A numeric part of the version core: "0" or digits without a leading zero.
std::optional<std::uint64_t> parse_core_number(std::string_view s) {
  if (s.size() > 1 && s.front() == '0') return std::nullopt;
  return parse_u64(s);
}

// Dot-separated identifiers of [0-9A-Za-z-]; numeric pre-release identifiers
// must not have leading zeros.
std::optional<std::vector<std::string>> parse_identifiers(std::string_view s, bool pre_release) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    auto dot = s.find('.', start);
    auto ident = s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (ident.empty()) return std::nullopt;
    for (char c : ident)
      if (!is_ascii_alnum(c) && c != '-') return std::nullopt;
    if (pre_release && all_digits(ident) && ident.size() > 1 && ident.front() == '0') return std::nullopt;
    out.emplace_back(ident);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return out;
}

std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  bool an = all_digits(a);
  bool bn = all_digits(b);
  if (an && bn) {
    // No leading zeros, so the longer number is the larger one.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
  }
  if (an) return std::strong_ordering::less;
  if (bn) return std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

VersionMatch compare_with(const Version& v, std::string_view bound_text, auto accept) {
  auto bound = parse_semver_lenient(bound_text);
  if (!bound) return VersionMatch::Invalid;
  return accept(compare_precedence(v, *bound)) ? VersionMatch::Holds : VersionMatch::DoesNotHold;
}

VersionMatch from_bool(bool holds) { return holds ? VersionMatch::Holds : VersionMatch::DoesNotHold; }

VersionMatch match_wildcard(const Version& v, std::string_view prefix) {
  if (prefix.find('.') != std::string_view::npos) {
    auto p = parse_semver_lenient(prefix);
    if (!p) return VersionMatch::Invalid;
    return from_bool(v.major == p->major && v.minor == p->minor);
  }
  while (prefix.starts_with('v')) prefix.remove_prefix(1);
  auto major = parse_u64(prefix);
  if (!major) return VersionMatch::Invalid;
  return from_bool(v.major == *major);
}

// Folds the results of several alternatives: the first Holds wins, else any
// Invalid makes the whole Invalid.
template <class Range, class Eval>
VersionMatch any_of_alternatives(const Range& items, Eval eval) {
  bool any_invalid = false;
  for (const auto& item : items) {
    auto m = eval(item);
    if (m == VersionMatch::Holds) return VersionMatch::Holds;
    if (m == VersionMatch::Invalid) any_invalid = true;
  }
  return any_invalid ? VersionMatch::Invalid : VersionMatch::DoesNotHold;
}

VersionMatch match_interval_group(const Version& v, std::string_view group) {
  char open = group.front();
  char close = group.back();
  auto inner = trim_unicode(group.substr(1, group.size() - 2));
  auto comma = inner.find(',');
  if (comma == std::string_view::npos) return compare_with(v, inner, [](auto c) { return c == 0; });
  auto lower = trim_unicode(inner.substr(0, comma));
  auto upper = trim_unicode(inner.substr(comma + 1));
  if (!lower.empty()) {
    auto m = compare_with(v, lower, [&](auto c) { return c > 0 || (c == 0 && open == '['); });
    if (m != VersionMatch::Holds) return m;
  }
  if (upper.empty()) return VersionMatch::Holds;
  return compare_with(v, upper, [&](auto c) { return c < 0 || (c == 0 && close == ']'); });
}

VersionMatch match_interval_list(const Version& v, std::string_view range) {
  std::vector<std::string_view> groups;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < range.size(); ++i) {
    char c = range[i];
    if (c == '[' || c == '(') {
      if (depth == 0) start = i;
      ++depth;
    } else if (c == ']' || c == ')') {
      if (depth == 0) return VersionMatch::Invalid;
      if (--depth == 0) groups.push_back(range.substr(start, i - start + 1));
    }
  }
  if (depth != 0 || groups.empty()) return VersionMatch::Invalid;
  return any_of_alternatives(groups, [&](std::string_view g) { return match_interval_group(v, g); });
}

VersionMatch match_comparator_list(const Version& v, std::string_view range) {
  std::vector<std::string> tokens;
  std::string held;
  for (auto word : split_whitespace(range)) {
    if (word.find_first_not_of("<=>~^") == std::string_view::npos) {
      held.append(word);
      continue;
    }
    tokens.push_back(held + std::string(word));
    held.clear();
  }
  if (tokens.size() < 2) return version_matches_comparator(v, range);
  bool any_invalid = false;
  for (const auto& token : tokens) {
    auto m = version_matches_comparator(v, token);
    if (m == VersionMatch::DoesNotHold) return VersionMatch::DoesNotHold;
    if (m == VersionMatch::Invalid) any_invalid = true;
  }
  return any_invalid ? VersionMatch::Invalid : VersionMatch::Holds;
}

// ---- relative paths --------------------------------------------------------------

enum class Component : std::uint8_t { Prefix, Root, CurDir, ParentDir, Normal };

bool is_sep(char c) { return c == '/' || c == '\\'; }

// Splits a path by the Windows rules: both separators, drive and UNC/device
// prefixes, a root, "." kept only as the first component.
std::vector<Component> components(std::string_view p) {
  std::vector<Component> out;
  if (p.starts_with("\\\\")) {
    // Verbatim (\\?\), device (\\.\) or UNC (\\server\share): all prefixes.
    out.push_back(Component::Prefix);
    return out;
  }
  if (p.size() >= 2 && p[1] == ':' && ((p[0] >= 'a' && p[0] <= 'z') || (p[0] >= 'A' && p[0] <= 'Z'))) {
    out.push_back(Component::Prefix);
    p.remove_prefix(2);
  }
  if (!p.empty() && is_sep(p.front())) out.push_back(Component::Root);
  bool first = out.empty();
  std::size_t pos = 0;
  while (pos <= p.size()) {
    std::size_t end = pos;
    while (end < p.size() && !is_sep(p[end])) ++end;
    auto part = p.substr(pos, end - pos);
    if (part == ".") {
      if (first) out.push_back(Component::CurDir);
    } else if (part == "..") {
      out.push_back(Component::ParentDir);
    } else if (!part.empty()) {
      out.push_back(Component::Normal);
    }
    if (!part.empty()) first = false;
    pos = end + 1;
  }
  return out;
}

bool only_names_and_current(std::string_view p) {
  for (auto c : components(p))
    if (c != Component::Normal && c != Component::CurDir) return false;
  return true;
}

}  // namespace

std::vector<std::string_view> split_unicode_whitespace(std::string_view text) {
  return split_whitespace(text);
}

// ---- ids and fingerprints ----------------------------------------------------------

namespace {

// Fills `out` from the kernel's generator. It does not fail once it is seeded;
// ids made from anything weaker could collide, so a failure stops the program.
void fill_random(std::span<unsigned char> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    ssize_t n = ::getrandom(out.data() + filled, out.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::fputs("the system random generator failed\n", stderr);
      std::abort();
    }
    filled += static_cast<std::size_t>(n);
  }
}

}  // namespace

std::string gen_short_id(std::size_t length) {
  std::string out;
  out.reserve(length);
  std::array<unsigned char, 64> block{};
  while (out.size() < length) {
    fill_random(block);
    for (unsigned char b : block) {
      if (out.size() == length) break;
      // 248 = 4 * 62: skipping 248..255 keeps every character equally likely.
      if (b > 247) continue;
      out.push_back(ALPHABET[b % ALPHABET.size()]);
    }
  }
  return out;
}

std::string random_uuid_v4() {
  std::array<unsigned char, 16> b{};
  fill_random(b);
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  std::string out;
  out.reserve(36);
  constexpr std::string_view kHex = "0123456789abcdef";
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[b[i] >> 4]);
    out.push_back(kHex[b[i] & 0x0F]);
  }
  return out;
}

std::string percent_encode(std::string_view text) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const unsigned char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

// ---- versions -----------------------------------------------------------------------

std::optional<Version> parse_semver(std::string_view text) {
  Version v;
  auto plus = text.find('+');
  if (plus != std::string_view::npos) {
    auto build = text.substr(plus + 1);
    if (!parse_identifiers(build, false)) return std::nullopt;
    v.build = std::string(build);
    text = text.substr(0, plus);
  }
  auto dash = text.find('-');
  if (dash != std::string_view::npos) {
    auto pre = parse_identifiers(text.substr(dash + 1), true);
    if (!pre) return std::nullopt;
    v.pre = std::move(*pre);
    text = text.substr(0, dash);
  }
  auto d1 = text.find('.');
  if (d1 == std::string_view::npos) return std::nullopt;
  auto d2 = text.find('.', d1 + 1);
  if (d2 == std::string_view::npos) return std::nullopt;
  auto major = parse_core_number(text.substr(0, d1));
  auto minor = parse_core_number(text.substr(d1 + 1, d2 - d1 - 1));
  auto patch = parse_core_number(text.substr(d2 + 1));
  if (!major || !minor || !patch) return std::nullopt;
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  return v;
}

std::strong_ordering compare_precedence(const Version& a, const Version& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // A release orders after its pre-releases.
  if (a.pre.empty() != b.pre.empty())
    return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  std::size_t n = std::min(a.pre.size(), b.pre.size());
  for (std::size_t i = 0; i < n; ++i)
    if (auto c = compare_identifier(a.pre[i], b.pre[i]); c != 0) return c;
  return a.pre.size() <=> b.pre.size();
}

std::string to_string(const Version& v) {
  std::string out = std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
  for (std::size_t i = 0; i < v.pre.size(); ++i) out += (i == 0 ? "-" : ".") + v.pre[i];
  if (!v.build.empty()) out += "+" + v.build;
  return out;
}

std::optional<Version> parse_semver_lenient(std::string_view text) {
  if (auto v = parse_semver(text)) return v;
  while (text.starts_with('v')) text.remove_prefix(1);
  if (auto v = parse_semver(text)) return v;
  auto first = text.find('.');
  if (first != std::string_view::npos && text.find('.', first + 1) == std::string_view::npos) {
    return parse_semver(std::string(text) + ".0");
  }
  return std::nullopt;
}

VersionMatch version_matches_comparator(const Version& v, std::string_view comparator) {
  auto c = trim_unicode(comparator);
  if (c.empty() || c == "*") return VersionMatch::Holds;
  if (c.front() == '^') {
    auto bound = parse_semver_lenient(c.substr(1));
    if (!bound) return VersionMatch::Invalid;
    return from_bool(v.major == bound->major &&
                     std::pair(v.minor, v.patch) >= std::pair(bound->minor, bound->patch));
  }
  if (c.front() == '~') {
    auto bound = parse_semver_lenient(c.substr(1));
    if (!bound) return VersionMatch::Invalid;
    return from_bool(v.major == bound->major && v.minor == bound->minor && v.patch >= bound->patch);
  }
  if (c.starts_with(">=")) return compare_with(v, trim_unicode(c.substr(2)), [](auto o) { return o >= 0; });
  if (c.starts_with("<=")) return compare_with(v, trim_unicode(c.substr(2)), [](auto o) { return o <= 0; });
  if (c.front() == '<') return compare_with(v, trim_unicode(c.substr(1)), [](auto o) { return o < 0; });
  if (c.front() == '>') return compare_with(v, trim_unicode(c.substr(1)), [](auto o) { return o > 0; });
  if (c.front() == '=') c = trim_unicode(c.substr(1));
  if (c.size() >= 2 && c[c.size() - 2] == '.' && (c.back() == 'x' || c.back() == '*' || c.back() == 'X')) {
    return match_wildcard(v, c.substr(0, c.size() - 2));
  }
  return compare_with(v, c, [](auto o) { return o == 0; });
}

VersionMatch version_satisfies_range(std::string_view version_text, std::string_view range) {
  auto r = trim_unicode(range);
  if (r.empty() || r == "*") return VersionMatch::Holds;
  if (r.find("||") != std::string_view::npos) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
      auto bar = r.find("||", start);
      pieces.push_back(r.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
      if (bar == std::string_view::npos) break;
      start = bar + 2;
    }
    return any_of_alternatives(
        pieces, [&](std::string_view piece) { return version_satisfies_range(version_text, piece); });
  }
  auto v = parse_semver_lenient(trim_unicode(version_text));
  if (!v) return VersionMatch::Invalid;
  if (r.front() == '[' || r.front() == '(') return match_interval_list(*v, r);
  return match_comparator_list(*v, r);
}

// ---- texts and names -------------------------------------------------------------------

bool contains_version_token(std::string_view text, std::string_view version) {
  if (version.empty() || version.size() > text.size()) return false;
  auto touches = [](char c) { return is_ascii_digit(c) || c == '.'; };
  for (auto pos = text.find(version); pos != std::string_view::npos; pos = text.find(version, pos + 1)) {
    bool before_ok = pos == 0 || !touches(text[pos - 1]);
    // A dot after the version continues it only when a digit follows: the dot
    // of a file extension (fabric-loader-0.15.7.jar) ends the version.
    auto after = pos + version.size();
    bool after_ok = after == text.size() || !is_ascii_digit(text[after]);
    if (after_ok && after < text.size() && text[after] == '.') {
      after_ok = after + 1 == text.size() || !is_ascii_digit(text[after + 1]);
    }
    if (before_ok && after_ok) return true;
  }
  return false;
}

bool starts_with_word(std::string_view text, std::string_view prefix) {
  if (text == prefix) return true;
  if (!text.starts_with(prefix)) return false;
  // A non-ASCII lead byte is never an ASCII letter or digit, so one byte decides.
  return !is_ascii_alnum(text[prefix.size()]);
}

std::string sanitize_file_name(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos) c = '_';
  }
  return out;
}

bool is_safe_relative_path(std::string_view path) { return !path.empty() && only_names_and_current(path); }

bool is_confined_relative_path(std::string_view path) { return only_names_and_current(path); }

bool is_plain_file_name(std::string_view name) {
  if (name.empty()) return false;
  auto parts = components(name);
  return parts.size() == 1 && parts.front() == Component::Normal;
}

std::string join_path_string(const std::filesystem::path& folder, std::string_view name) {
  return path_to_string_lossy(folder / std::filesystem::path(name));
}

// ---- UTF-8 and white space ------------------------------------------------------------------

bool is_valid_utf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    auto d = decode_utf8(text, pos);
    if (!d.ok) return false;
    pos += d.len;
  }
  return true;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string to_lower_unicode(std::string_view text) {
  // The case tables of C.UTF-8, whatever the user's locale: names must compare
  // the same on every machine. Without that locale only ASCII letters change.
  static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    auto d = decode_utf8(text, pos);
    if (!d.ok) {
      out.append(text.substr(pos, d.len));
    } else if (d.cp < 0x80) {
      out.push_back(static_cast<char>(d.cp >= 'A' && d.cp <= 'Z' ? d.cp + ('a' - 'A') : d.cp));
    } else {
      append_utf8(out, utf8 != static_cast<locale_t>(nullptr)
                           ? static_cast<char32_t>(::towlower_l(static_cast<wint_t>(d.cp), utf8))
                           : d.cp);
    }
    pos += d.len;
  }
  return out;
}

std::string to_utf8_lossy(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    auto d = decode_utf8(text, pos);
    if (d.ok) {
      out.append(text.substr(pos, d.len));
    } else {
      out.append("\xEF\xBF\xBD");
    }
    pos += d.len;
  }
  return out;
}

std::string path_to_string_lossy(const std::filesystem::path& path) { return to_utf8_lossy(path.native()); }

bool equals_ignore_ascii_case(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::string_view trim_unicode(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    auto n = space_len_at(text, start);
    if (n == 0) break;
    start += n;
  }
  std::size_t end = text.size();
  while (end > start) {
    // Step back to the lead byte of the last character.
    std::size_t lead = end - 1;
    while (lead > start && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80 && end - lead < 4) --lead;
    auto d = decode_utf8(text, lead);
    if (!d.ok || lead + d.len != end || !is_unicode_space(d.cp)) break;
    end = lead;
  }
  return text.substr(start, end - start);
}

std::string capped_echo(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  std::size_t end = max_bytes;
  // Step back over continuation bytes (10xxxxxx) to the start of the cut character.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end)) + "…";
}

}  // namespace corvane::base

// SPDX-License-Identifier: MIT
#include "corvane/base/utils.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

namespace corvane::base {
namespace {

TEST(GenShortId, DrawsOnlyFromTheAlphabet) {
  EXPECT_EQ(gen_short_id(0), "");
  for (std::size_t length : {1u, 4u, 12u, 32u, 200u}) {
    auto id = gen_short_id(length);
    EXPECT_EQ(id.size(), length);
    EXPECT_EQ(id.find_first_not_of(ALPHABET), std::string::npos) << id;
  }
  // Ids long enough to need several 64-byte blocks stay distinct.
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) seen.insert(gen_short_id(12));
  EXPECT_EQ(seen.size(), 50u);
}

TEST(RandomUuidV4, IsAVersionFourUuidInLowerCase) {
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string id = random_uuid_v4();
    EXPECT_TRUE(std::regex_match(id, form)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 50u);
}

std::optional<std::string> as_text(const std::optional<Version>& v) {
  return v ? std::optional(to_string(*v)) : std::nullopt;
}

TEST(SemVer, StrictParserFollowsTheStandardAndLenientOneRelaxesIt) {
  using std::nullopt;
  struct Case {
    std::string_view text;
    std::optional<std::string> strict;  // normalised back to text
    std::optional<std::string> lenient;
  };
  const std::vector<Case> cases{
      {"1.2.3", "1.2.3", "1.2.3"},
      {"0.0.0", "0.0.0", "0.0.0"},
      {"1.0.0-alpha.1", "1.0.0-alpha.1", "1.0.0-alpha.1"},
      {"1.0.0-0A.is.legal", "1.0.0-0A.is.legal", "1.0.0-0A.is.legal"},
      {"1.0.0-alpha+001", "1.0.0-alpha+001", "1.0.0-alpha+001"},
      {"1.2.3----RC-SNAPSHOT.12.9.1--.12+788", "1.2.3----RC-SNAPSHOT.12.9.1--.12+788",
       "1.2.3----RC-SNAPSHOT.12.9.1--.12+788"},
      {"18446744073709551615.0.0", "18446744073709551615.0.0", "18446744073709551615.0.0"},
      {"18446744073709551616.0.0", nullopt, nullopt},
      {"01.2.3", nullopt, nullopt},
      {"1.02.3", nullopt, nullopt},
      {"1.2.3-", nullopt, nullopt},
      {"1.2.3+", nullopt, nullopt},
      {"1.2.3-01", nullopt, nullopt},
      {"1.2.3-a..b", nullopt, nullopt},
      {"1.2.3-alpha_1", nullopt, nullopt},
      {"1.2.3 ", nullopt, nullopt},
      {" 1.2.3", nullopt, nullopt},
      {"+1.2.3", nullopt, nullopt},
      {"1.2.3.4", nullopt, nullopt},
      {"1.20", nullopt, "1.20.0"},
      {"v1.20", nullopt, "1.20.0"},
      {"v1.2.3", nullopt, "1.2.3"},
      {"vv1.2.3", nullopt, "1.2.3"},
      {"V1.2.3", nullopt, nullopt},
      {"1", nullopt, nullopt},
      {"1.20-pre1", nullopt, nullopt},
      {"1.21-rc1.2", nullopt, nullopt},
      {"v", nullopt, nullopt},
      {"", nullopt, nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(as_text(parse_semver(c.text)), c.strict);
    EXPECT_EQ(as_text(parse_semver_lenient(c.text)), c.lenient);
  }
}

TEST(SemVer, PrecedenceOrdersPreReleasesAndIgnoresBuild) {
  const std::vector<std::string_view> ascending{"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                                                "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
                                                "1.0.0-rc.1",  "1.0.0",         "1.0.1",
                                                "1.1.0",       "2.0.0",         "10.0.0"};
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      SCOPED_TRACE(std::string(ascending[i]) + " vs " + std::string(ascending[j]));
      auto c = compare_precedence(*parse_semver(ascending[i]), *parse_semver(ascending[j]));
      EXPECT_EQ(c, i <=> j);
    }
  }
  EXPECT_EQ(compare_precedence(*parse_semver("1.2.3+a"), *parse_semver("1.2.3+b")),
            std::strong_ordering::equal);
}

constexpr auto H = VersionMatch::Holds;
constexpr auto N = VersionMatch::DoesNotHold;
constexpr auto I = VersionMatch::Invalid;

TEST(VersionMatchesComparator, FollowsEachOperatorRule) {
  struct Case {
    std::string_view version;
    std::string_view comparator;
    VersionMatch expected;
  };
  const std::vector<Case> cases{
      {"1.2.3", "", H},
      {"1.2.3", "  * ", H},
      {"1.2.3", "^1.2.3", H},
      {"1.9.0", "^1.2.3", H},
      {"1.2.3-beta", "^1.2.3", H},
      {"1.2.2", "^1.2.3", N},
      {"2.0.0", "^1.2.3", N},
      {"0.9.0", "^0.2.3", H},
      {"1.2.3", "^ 1.2", I},
      {"1.2.9", "~1.2.3", H},
      {"1.3.0", "~1.2.3", N},
      {"1.2.2", "~1.2.3", N},
      {"1.2.0", ">=1.2", H},
      {"1.1.9", ">= 1.2", N},
      {"1.2.0", "<=1.2.0", H},
      {"1.2.3-rc.1", "<1.2.3", H},
      {"1.2.3", "<1.2.3", N},
      {"1.2.4", ">1.2.3", H},
      {"1.2.3", ">1.2.3", N},
      {"1.2.3+build", "=1.2.3", H},
      {"1.2.3", "= 1.2.3", H},
      {"1.2.3-rc.1", "1.2.3", N},
      {"1.20.6", "1.20.x", H},
      {"1.21.0", "1.20.x", N},
      {"1.20.9", "1.20.1.x", H},
      {"1.99.0", "1.x", H},
      {"2.0.0", "1.x", N},
      {"2.5.0", "v2.*", H},
      {"1.20.3", "=1.20.X", H},
      {"1.2.3", "1.x.x", I},
      {"1.2.3", "a.x", I},
      {"1.2.3", ">=", I},
      {"1.2.3", "=", I},
      {"1.2.3", "banana", I},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " against " + std::string(c.comparator));
    EXPECT_EQ(version_matches_comparator(*parse_semver_lenient(c.version), c.comparator), c.expected);
  }
}

TEST(VersionSatisfiesRange, HandlesAlternativesIntervalsAndComparatorLists) {
  struct Case {
    std::string_view version;
    std::string_view range;
    VersionMatch expected;
  };
  const std::vector<Case> cases{
      {"whatever", "", H},
      {"whatever", " * ", H},
      {"1.20.4", "[1.20,1.21)", H},
      {"1.21.0", "[1.20,1.21)", N},
      {"1.20.0", "(1.20,1.21)", N},
      {"1.20.1", "(,1.20.1]", H},
      {"1.20.2", "(,1.20.1]", N},
      {"1.20.1", "[1.20.1]", H},
      {"1.20.2", "[1.20.1]", N},
      {"1.0.0", "(1.0)", H},
      {"3.1.0", "[1.0,2.0),[3.0,)", H},
      {"2.5.0", "[1.0,2.0),[3.0,)", N},
      {"2.5.0", "[bad,2.0),[3.0,)", I},
      {"3.5.0", "[bad,2.0),[3.0,)", H},
      {"0.5.0", "[1.0,bad)", N},
      {"1.0.0", "1.0]", I},
      {"1.0.0", "[1.0", I},
      {"1.20.1", ">=1.18 <1.21", H},
      {"1.21.0", ">=1.18 <1.21", N},
      {"1.20.1", ">= 1.18", H},
      {"1.20.1", ">= 1.18 < 1.21", H},
      {"1.2.5", "^ 1.2", I},
      {"1.2.5", "^ 1.2 <2.0.0", H},
      {"1.21.0", "bad >1.0 <1.21", N},
      {"1.20.0", "bad >1.0 <1.21", I},
      {"1.20.2", "1.19.x || 1.20.x", H},
      {"1.21.0", "1.19.x || 1.20.x", N},
      {"1.21.0", "bad || 1.20.x", I},
      {"9.9.9", "1.0.0 ||", H},
      {"1.2.3", "\u00a0>=1.0\u3000", H},
      {"not a version", "[1.0,)", I},
      {"not a version", "*", H},
      {" 1.20.1 ", "1.20.1", H},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " in " + std::string(c.range));
    EXPECT_EQ(version_satisfies_range(c.version, c.range), c.expected);
  }
}

TEST(ContainsVersionToken, NeedsNonNumericNeighbours) {
  struct Case {
    std::string_view text;
    std::string_view version;
    bool expected;
  };
  for (auto c :
       {Case{"fabric-loader-0.15.7-1.20.1", "0.15.7", true},
        // The dot of an extension ends the version; a dot before a digit continues it.
        Case{"fabric-loader-0.15.7.jar", "0.15.7", true}, Case{"fabric-loader-0.15.70.jar", "0.15.7", false},
        Case{"mod-1.20.1.2.jar", "1.20.1", false}, Case{"mod-1.20.1.", "1.20.1", true},
        Case{"forge-1.20.1-47.2.0.jar", "1.20.1", true}, Case{"forge-1.20.10.jar", "1.20.1", false},
        Case{"forge-21.20.1.jar", "1.20.1", false}, Case{"1.20.1-forge", "1.20.1", true},
        Case{"forge-1.20.1", "1.20.1", true}, Case{"1.20.10 and 1.20.1", "1.20.1", true},
        Case{"1.20.1", "", false}, Case{"1.2", "1.2.3", false}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(contains_version_token(c.text, c.version), c.expected);
  }
}

TEST(StartsWithWord, PrefixMustEndAWord) {
  struct Case {
    std::string_view text;
    std::string_view prefix;
    bool expected;
  };
  for (auto c :
       {Case{"forge-47", "forge", true}, Case{"forgery", "forge", false}, Case{"forge", "forge", true},
        Case{"forg", "forge", false}, Case{"forge7", "forge", false}, Case{"forge_x", "forge", true},
        Case{"forge мод", "forge", true}, Case{"forgeé", "forge", true}, Case{"", "", true}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(starts_with_word(c.text, c.prefix), c.expected);
  }
}

TEST(SanitizeFileName, ReplacesOnlyTheNineReservedCharacters) {
  EXPECT_EQ(sanitize_file_name("a:b*c?.jar"), "a_b_c_.jar");
  EXPECT_EQ(sanitize_file_name("\"/<>\\|"), "______");
  EXPECT_EQ(sanitize_file_name("Мой мод 1.0"), "Мой мод 1.0");
  EXPECT_EQ(sanitize_file_name("tab\there."), "tab\there.");
}

TEST(RelativePaths, ComponentRulesDecide) {
  struct Case {
    std::string_view path;
    bool safe;
    bool confined;
    bool plain;
  };
  const std::vector<Case> cases{
      {"mods/a.jar", true, true, false},
      {"./mods/a.jar", true, true, false},
      {"mods\\a.jar", true, true, false},
      {"a.jar", true, true, true},
      {"a/", true, true, true},
      {"a/.", true, true, true},
      {"a//b", true, true, false},
      {".", true, true, false},
      {"", false, true, false},
      {"..", false, false, false},
      {"../x", false, false, false},
      {"a/../b", false, false, false},
      {"a\\..\\b", false, false, false},
      {"/x", false, false, false},
      {"\\x", false, false, false},
      {"C:", false, false, false},
      {"C:x", false, false, false},
      {"c:\\x", false, false, false},
      {"\\\\server\\share", false, false, false},
      {"\\\\?\\C:\\x", false, false, false},
      {"\\\\.\\pipe", false, false, false},
      {"ab:c", true, true, true},
      {"...", true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(is_safe_relative_path(c.path), c.safe);
    EXPECT_EQ(is_confined_relative_path(c.path), c.confined);
    EXPECT_EQ(is_plain_file_name(c.path), c.plain);
  }
}

TEST(JoinPathString, UsesThePlatformJoin) {
  EXPECT_EQ(join_path_string("/data/mods", "a.jar"), "/data/mods/a.jar");
  EXPECT_EQ(join_path_string("/data/mods/", "a.jar"), "/data/mods/a.jar");
  EXPECT_EQ(join_path_string("/data/mods", "/etc/x"), "/etc/x");
  EXPECT_EQ(join_path_string("/data/\xff", "a"), "/data/\xEF\xBF\xBD/a");
}

TEST(Utf8, ValidatesAndReplacesIllFormedSequences) {
  struct Case {
    std::string_view input;
    bool valid;
    std::string_view lossy;
  };
  for (auto c : {Case{"plain", true, "plain"}, Case{"Привет", true, "Привет"},
                 Case{"a\xff"
                      "b",
                      false, "a\uFFFDb"},
                 Case{"\xC0\xAF", false, "\uFFFD\uFFFD"}, Case{"\xED\xA0\x80", false, "\uFFFD\uFFFD\uFFFD"},
                 Case{"\xE2\x82", false, "\uFFFD"}, Case{"\xF0\x9F\x98\x80", true, "\U0001F600"}}) {
    SCOPED_TRACE(c.lossy);
    EXPECT_EQ(is_valid_utf8(c.input), c.valid);
    EXPECT_EQ(to_utf8_lossy(c.input), c.lossy);
  }
  EXPECT_EQ(to_lower_unicode("ÄBC.JPEG Ωμέγα \xff\xC0\xAF"), "äbc.jpeg ωμέγα \xff\xC0\xAF");
  std::string encoded;
  for (char32_t cp : {U'a', U'é', U'€', U'😀'}) append_utf8(encoded, cp);
  EXPECT_EQ(encoded, "aé€😀");
  EXPECT_EQ(trim_unicode("\u3000 \t x y \u00a0\n"), "x y");
  EXPECT_EQ(trim_unicode(" \u2028 "), "");
}

}  // namespace
}  // namespace corvane::base

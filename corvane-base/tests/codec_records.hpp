// SPDX-License-Identifier: MIT
// Records shaped like the program's own, shared by the codec tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "corvane/base/codec/codec.hpp"

namespace codec_test {

enum class Severity { Info, Warning, Error, Critical };
CORVANE_ENUM(Severity, "Severity", "info", "warning", "error", "critical")
enum class ProblemStatus { Detected, AwaitingRestart, Resolved, Failed };
CORVANE_ENUM(ProblemStatus, "ProblemStatus", "detected", "awaiting_restart", "resolved", "failed")
enum class ApiSource { Modrinth, Curseforge };
CORVANE_ENUM(ApiSource, "ApiSource", "modrinth", "curseforge")
enum class ServerVisibility { Invisible, FriendsOnly, AuthorizedOnly, Everyone };
CORVANE_ENUM(ServerVisibility, "ServerVisibility", "Invisible", "FriendsOnly", "AuthorizedOnly", "Everyone")
enum class CodeKind { Referral, Campaign, Channel, Other };
CORVANE_ENUM_FALLBACK(CodeKind, "CodeKind", CodeKind::Other, "referral", "campaign", "channel", "other")
enum class SettingCategory { Personal, Performance, ModConfig, Gameplay, Visual, Unknown };
CORVANE_ENUM(SettingCategory, "SettingCategory", "personal", "performance", "mod_config", "gameplay",
             "visual", "unknown")

// Eleven fields, the sixth (status) defaulted.
struct DetectedProblem {
  std::string id;
  std::string title;
  std::string description;
  Severity severity = Severity::Info;
  std::string category;
  ProblemStatus status = ProblemStatus::Detected;
  std::vector<std::string> log_lines;
  std::vector<std::string> solutions;
  std::uint64_t detected_at = 0;
  std::string signature;
  std::uint32_t count = 0;
};
CORVANE_RECORD(DetectedProblem, "DetectedProblem", field(&DetectedProblem::id, "id"),
               field(&DetectedProblem::title, "title"), field(&DetectedProblem::description, "description"),
               field(&DetectedProblem::severity, "severity"), field(&DetectedProblem::category, "category"),
               field(&DetectedProblem::status, "status").defaulted(),
               field(&DetectedProblem::log_lines, "log_lines"),
               field(&DetectedProblem::solutions, "solutions"),
               field(&DetectedProblem::detected_at, "detected_at"),
               field(&DetectedProblem::signature, "signature"), field(&DetectedProblem::count, "count"))

struct WatchConfig {
  std::string modpack_name;
  std::string peer_id;
  std::optional<std::string> note;
  bool enabled = true;
  std::uint16_t interval = 60;
};
CORVANE_RECORD(WatchConfig, "WatchConfig", field(&WatchConfig::modpack_name, "modpack_name"),
               field(&WatchConfig::peer_id, "peer_id"), field(&WatchConfig::note, "note"),
               field(&WatchConfig::enabled, "enabled").defaulted(),
               field(&WatchConfig::interval, "interval").defaulted())

struct Aliased {
  std::string id;
  std::uint64_t size = 0;
};
CORVANE_RECORD(Aliased, "Aliased", field(&Aliased::id, "id").aka("identifier"),
               field(&Aliased::size, "size").usize().defaulted())

struct Strict {
  std::string a;
};
CORVANE_RECORD_DENY_UNKNOWN(Strict, "Strict", field(&Strict::a, "a"))

struct Three {
  std::string a;
  std::uint32_t b = 0;
  bool c = false;
};
CORVANE_RECORD(Three, "Three", field(&Three::a, "a"), field(&Three::b, "b"), field(&Three::c, "c"))

struct AllOptional {
  std::optional<std::string> a;
};
CORVANE_RECORD(AllOptional, "AllOptional", field(&AllOptional::a, "a"))

struct Holder {
  nlohmann::json value;
};
CORVANE_RECORD(Holder, "Holder", field(&Holder::value, "value"))

// Externally tagged: unit variants as texts, a newtype variant as a single-key object.
struct AlwaysSync {};
CORVANE_RECORD(AlwaysSync, "AlwaysSync")
struct NeverSync {};
CORVANE_RECORD(NeverSync, "NeverSync")
struct SyncRuleAction : std::variant<AlwaysSync, NeverSync, SettingCategory> {
  using variant::variant;
};
CORVANE_VARIANT(SyncRuleAction, "SyncRuleAction", external(), alt("always_sync", "AlwaysSync"),
                alt("never_sync", "NeverSync"), alt("set_category", "SetCategory"))

struct BeforeModInstall {
  std::string mod_name;
};
CORVANE_RECORD(BeforeModInstall, "BeforeModInstall", field(&BeforeModInstall::mod_name, "mod_name"))
struct Manual {};
CORVANE_RECORD(Manual, "Manual")
struct BackupTrigger : std::variant<BeforeModInstall, Manual> {
  using variant::variant;
};
CORVANE_VARIANT(BackupTrigger, "BackupTrigger", external(), alt("before_mod_install", "BeforeModInstall"),
                alt("manual", "Manual"))

// Internally tagged by "type".
struct RemoveMod {
  std::string filename;
};
CORVANE_RECORD(RemoveMod, "RemoveMod", field(&RemoveMod::filename, "filename"))
struct ChangeJvmArg {
  std::optional<std::string> old_arg;
  std::string new_arg;
};
CORVANE_RECORD(ChangeJvmArg, "ChangeJvmArg", field(&ChangeJvmArg::old_arg, "old_arg"),
               field(&ChangeJvmArg::new_arg, "new_arg"))
struct IncreaseRam {
  std::uint32_t recommended_mb = 0;
};
CORVANE_RECORD(IncreaseRam, "IncreaseRam", field(&IncreaseRam::recommended_mb, "recommended_mb"))
struct ResetConfigs {};
CORVANE_RECORD(ResetConfigs, "ResetConfigs")
struct AutoFix : std::variant<RemoveMod, ChangeJvmArg, IncreaseRam, ResetConfigs> {
  using variant::variant;
};
CORVANE_VARIANT(AutoFix, "AutoFix", internal("type"), alt("remove_mod", "RemoveMod"),
                alt("change_jvm_arg", "ChangeJvmArg"), alt("increase_ram", "IncreaseRam"),
                alt("reset_configs", "ResetConfigs"))

struct CurseForgeSource {
  std::uint64_t project_id = 0;
  std::uint64_t file_id = 0;
  std::optional<std::string> url;
};
CORVANE_RECORD(CurseForgeSource, "CurseForge", field(&CurseForgeSource::project_id, "project_id"),
               field(&CurseForgeSource::file_id, "file_id"), field(&CurseForgeSource::url, "url"))
struct DirectSource {
  std::string url;
};
CORVANE_RECORD(DirectSource, "Direct", field(&DirectSource::url, "url"))
struct RecoverySource : std::variant<CurseForgeSource, DirectSource> {
  using variant::variant;
};
CORVANE_VARIANT(RecoverySource, "RecoverySource", internal("type"), alt("curseforge", "CurseForge"),
                alt("direct", "Direct"))

// Internally tagged by "to".
struct Window {};
CORVANE_RECORD(Window, "Window")
struct InstanceTarget {
  std::string instance_id;
};
CORVANE_RECORD(InstanceTarget, "Instance", field(&InstanceTarget::instance_id, "instance_id"))
struct Target : std::variant<Window, InstanceTarget> {
  using variant::variant;
};
CORVANE_VARIANT(Target, "Target", internal("to"), alt("window", "Window"), alt("instance", "Instance"))

// Co-op change tags: two alternatives, positions allowed where integers can stand.
struct AddMod {
  std::string name;
};
CORVANE_RECORD(AddMod, "AddMod", field(&AddMod::name, "name"))
struct RemoveModChange {
  std::string file_name;
};
CORVANE_RECORD(RemoveModChange, "RemoveMod", field(&RemoveModChange::file_name, "file_name"))
struct CoopChange : std::variant<AddMod, RemoveModChange> {
  using variant::variant;
};
CORVANE_VARIANT(CoopChange, "CoopChange", internal("type"), alt("add_mod", "AddMod"),
                alt("remove_mod", "RemoveMod"))

// Untagged: a range given by key only, or a list of formats.
struct Range {
  std::uint32_t min_inclusive = 0;
  std::uint32_t max_inclusive = 0;
};
CORVANE_RECORD(Range, "Range", field(&Range::min_inclusive, "min_inclusive"),
               field(&Range::max_inclusive, "max_inclusive"))
struct SupportedFormats : std::variant<Range, std::vector<std::uint32_t>, std::uint32_t> {
  using variant::variant;
};
CORVANE_VARIANT(SupportedFormats, "SupportedFormats", untagged(), alt("", "Range").fields_by_key_only(),
                alt("", "List"), alt("", "Single"))

// Adjacently tagged.
struct Progress {
  std::uint32_t percent = 0;
};
CORVANE_RECORD(Progress, "Progress", field(&Progress::percent, "percent"))
struct Started {};
CORVANE_RECORD(Started, "Started")
struct Stage : std::variant<Started, Progress, std::string> {
  using variant::variant;
};
CORVANE_VARIANT(Stage, "Stage", adjacent("t", "c"), alt("started", "Started"), alt("progress", "Progress"),
                alt("failed", "Failed"))

// Everything at once, for round trips.
struct Everything {
  std::string name;
  bool flag = false;
  std::uint8_t small = 0;
  std::int64_t big = 0;
  double ratio = 0;
  float scale = 0;
  std::optional<std::string> missing;
  std::vector<std::uint32_t> numbers;
  std::set<std::string> tags;
  std::map<std::string, WatchConfig> watches;
  Severity severity = Severity::Info;
  AutoFix fix;
  SyncRuleAction action;
  nlohmann::json extra;
};
CORVANE_RECORD(Everything, "Everything", field(&Everything::name, "name"), field(&Everything::flag, "flag"),
               field(&Everything::small, "small"), field(&Everything::big, "big"),
               field(&Everything::ratio, "ratio"), field(&Everything::scale, "scale"),
               field(&Everything::missing, "missing"), field(&Everything::numbers, "numbers"),
               field(&Everything::tags, "tags"), field(&Everything::watches, "watches"),
               field(&Everything::severity, "severity"), field(&Everything::fix, "fix"),
               field(&Everything::action, "action"), field(&Everything::extra, "extra"))

// Decodes a parsed value (as a command argument arrives) and gives the error or "ok".
template <class T>
std::string tree_error(std::string_view json_text) {
  auto tree = corvane::base::codec::from_json<nlohmann::json>(json_text);
  if (!tree) return "parse: " + tree.error();
  auto r = corvane::base::codec::from_value<T>(*tree);
  return r ? std::string("ok") : r.error();
}

template <class T>
std::string text_error(std::string_view json_text) {
  auto r = corvane::base::codec::from_json<T>(json_text);
  return r ? std::string("ok") : r.error();
}

// One row of a decoding table: input, decoder, expected error text (or "ok").
struct Case {
  const char* input;
  std::function<std::string(std::string_view)> decode;
  const char* expected;
};

inline void run_table(const std::vector<Case>& cases) {
  for (const auto& c : cases) EXPECT_EQ(c.decode(c.input), c.expected) << "input: " << c.input;
}

}  // namespace codec_test

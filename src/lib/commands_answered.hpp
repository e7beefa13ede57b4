// SPDX-License-Identifier: MIT
// Bodies of commands answered inside the dispatcher's call that belong to no
// feature module: fixed texts and records built on the spot.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corvane/base/codec/describe.hpp"

namespace corvane::app {

struct SupportedGame {
  std::string id;
  std::string name;
  std::string icon;
  std::uint32_t curseforge_id;
  bool has_modrinth;
  std::string accent_color;
};
CORVANE_RECORD(SupportedGame, "SupportedGame", field(&SupportedGame::id, "id"),
               field(&SupportedGame::name, "name"), field(&SupportedGame::icon, "icon"),
               field(&SupportedGame::curseforge_id, "curseforgeId"),
               field(&SupportedGame::has_modrinth, "hasModrinth"),
               field(&SupportedGame::accent_color, "accentColor"))

struct SparkPrivacyWarning {
  std::string title;
  std::string message;
  std::vector<std::string> data_uploaded;
  std::vector<std::string> data_not_uploaded;
  std::uint32_t retention_days;
};
CORVANE_RECORD(SparkPrivacyWarning, "SparkPrivacyWarning", field(&SparkPrivacyWarning::title, "title"),
               field(&SparkPrivacyWarning::message, "message"),
               field(&SparkPrivacyWarning::data_uploaded, "data_uploaded"),
               field(&SparkPrivacyWarning::data_not_uploaded, "data_not_uploaded"),
               field(&SparkPrivacyWarning::retention_days, "retention_days"))

std::string get_firewall_explanation(std::uint16_t udp_port, std::uint16_t transfer_port);
SparkPrivacyWarning get_spark_privacy_warning();
std::vector<SupportedGame> get_supported_games();

}  // namespace corvane::app

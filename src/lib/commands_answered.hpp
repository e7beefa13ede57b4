// SPDX-License-Identifier: MIT
// Bodies of commands answered inside the dispatcher's call that belong to no
// feature module: fixed texts and records built on the spot.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace corvane::app {

struct SupportedGame {
  std::string id;
  std::string name;
  std::string icon;
  std::uint32_t curseforge_id;
  bool has_modrinth;
  std::string accent_color;
};
void to_json(nlohmann::ordered_json& j, const SupportedGame& game);

struct SparkPrivacyWarning {
  std::string title;
  std::string message;
  std::vector<std::string> data_uploaded;
  std::vector<std::string> data_not_uploaded;
  std::uint32_t retention_days;
};
void to_json(nlohmann::ordered_json& j, const SparkPrivacyWarning& warning);

std::string get_firewall_explanation(std::uint16_t udp_port, std::uint16_t transfer_port);
SparkPrivacyWarning get_spark_privacy_warning();
std::vector<SupportedGame> get_supported_games();

}  // namespace corvane::app

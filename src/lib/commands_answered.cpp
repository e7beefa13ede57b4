// SPDX-License-Identifier: MIT
#include "lib/commands_answered.hpp"

#include <fmt/format.h>

namespace corvane::app {
namespace {

// Where the profiler's reports are uploaded for viewing.
constexpr std::string_view kSparkViewerHost = "spark.lucko.me";

}  // namespace

std::string get_firewall_explanation(std::uint16_t udp_port, std::uint16_t transfer_port) {
  return fmt::format(
      "This will create a Windows Firewall rule for Corvane to allow:\n"
      "\u2022 UDP port {} (P2P discovery)\n"
      "\u2022 UDP port {} (connections and file transfer, QUIC)\n\n"
      "You will be prompted for administrator permission.",
      udp_port, transfer_port);
}

SparkPrivacyWarning get_spark_privacy_warning() {
  return {"Предупреждение о приватности",
          fmt::format("Отчёт будет загружен на {} для просмотра.", kSparkViewerHost),
          {"Время тиков и стектрейсы", "Названия модов и плагинов", "Данные профилирования CPU/памяти"},
          {"Данные игроков и координаты", "Содержимое мира и конфиги", "Персональная информация"},
          30};
}

std::vector<SupportedGame> get_supported_games() {
  return {{"minecraft", "Minecraft", "i-hugeicons-cube-01", 432, true, "#5D8731"},
          {"hytale", "Hytale", "i-hugeicons-sword-01", 83374, false, "#E85D04"}};
}

}  // namespace corvane::app

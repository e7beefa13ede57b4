// SPDX-License-Identifier: MIT
#include "corvane/telemetry/profiler.hpp"

#include <fmt/format.h>

namespace corvane::telemetry {
namespace {

// Where the profiler's reports are uploaded for viewing.
constexpr std::string_view kSparkViewerHost = "spark.lucko.me";

}  // namespace

SparkPrivacyWarning get_spark_privacy_warning() {
  return {"Предупреждение о приватности",
          fmt::format("Отчёт будет загружен на {} для просмотра.", kSparkViewerHost),
          {"Время тиков и стектрейсы", "Названия модов и плагинов", "Данные профилирования CPU/памяти"},
          {"Данные игроков и координаты", "Содержимое мира и конфиги", "Персональная информация"},
          30};
}

}  // namespace corvane::telemetry

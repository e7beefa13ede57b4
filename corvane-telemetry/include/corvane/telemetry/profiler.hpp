// SPDX-License-Identifier: MIT
// What the user is told before a profiler report leaves the machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corvane/base/codec/codec.hpp"

namespace corvane::telemetry {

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

// `get_spark_privacy_warning`
SparkPrivacyWarning get_spark_privacy_warning();

}  // namespace corvane::telemetry

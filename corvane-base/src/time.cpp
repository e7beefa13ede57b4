// SPDX-License-Identifier: MIT
#include "corvane/base/time.hpp"

#include <fmt/format.h>

#include <ctime>

namespace corvane::base {
namespace {

std::string format(std::chrono::system_clock::time_point time, bool local) {
  using namespace std::chrono;
  auto secs = floor<seconds>(time);
  auto nanos = duration_cast<nanoseconds>(time - secs).count();
  std::time_t t = system_clock::to_time_t(secs);
  std::tm tm{};
  long offset = 0;
  if (local) {
    localtime_r(&t, &tm);
    offset = tm.tm_gmtoff;
  } else {
    gmtime_r(&t, &tm);
  }
  std::string fraction;
  if (nanos % 1'000'000 == 0 && nanos != 0) {
    fraction = fmt::format(".{:03}", nanos / 1'000'000);
  } else if (nanos % 1'000 == 0 && nanos != 0) {
    fraction = fmt::format(".{:06}", nanos / 1'000);
  } else if (nanos != 0) {
    fraction = fmt::format(".{:09}", nanos);
  }
  char sign = offset < 0 ? '-' : '+';
  long magnitude = offset < 0 ? -offset : offset;
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}{}{}{:02}:{:02}", tm.tm_year + 1900, tm.tm_mon + 1,
                     tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, fraction, sign, magnitude / 3600,
                     (magnitude % 3600) / 60);
}

}  // namespace

std::string rfc3339_utc(std::chrono::system_clock::time_point time) { return format(time, false); }

std::string rfc3339_local(std::chrono::system_clock::time_point time) { return format(time, true); }

}  // namespace corvane::base

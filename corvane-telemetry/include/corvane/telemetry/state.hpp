// SPDX-License-Identifier: MIT
// What the usage statistics keep besides the consent and attribution: the
// report ledger stored in the settings table, the number of users online
// that the maker's service reported last, the gate that holds the first
// report back after a referral link, and the wake-up of the statistics task.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/error.hpp"
#include "corvane/base/events.hpp"
#include "corvane/settings/store.hpp"

namespace corvane::telemetry {

// A record the statistics keep as JSON under a settings key; a missing row, a
// failed read or unreadable JSON give the empty record. Never fails.
template <class T>
T load_setting_record(std::string_view key) {
  auto stored = settings::get_setting(key);
  if (!stored || !*stored) return T{};
  auto parsed = base::codec::from_json<T>(**stored);
  return parsed ? std::move(*parsed) : T{};
}

// What the daily usage report has reported; dates are "YYYY-MM-DD".
struct Ledger {
  std::optional<std::string> cohort;  // the day of the installation's first report
  std::optional<std::string> last_day;
  std::optional<std::string> last_week;
  std::optional<std::string> last_month;

  bool operator==(const Ledger&) const = default;
};
CORVANE_RECORD(Ledger, "Ledger", field(&Ledger::cohort, "cohort").defaulted(),
               field(&Ledger::last_day, "last_day").defaulted(),
               field(&Ledger::last_week, "last_week").defaulted(),
               field(&Ledger::last_month, "last_month").defaulted())

// The stored ledger, or the empty one.
Ledger load_telemetry_ledger();
base::Status save_telemetry_ledger(const Ledger& ledger);

// The count of users online the service gave last; none until it gave one.
std::optional<std::uint32_t> telemetry_online();
// Stores the count and tells the page ("telemetry-online") through `sink`,
// when there is one, if it changed: a first count, a different count, or a
// count that went away.
void set_telemetry_online(base::events::EventSink* sink, std::optional<std::uint32_t> online);

// One waiter, one kept permit: a notification made while nobody waits ends
// the next wait at once, and several count as one.
class TelemetryWakeup {
 public:
  void notify();
  // True when woken, false when `timeout` passed first.
  bool wait_for(std::chrono::steady_clock::duration timeout);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool permit_ = false;
};
TelemetryWakeup& telemetry_wakeup();

// The first report of an installation waits 600 seconds after a referral
// link reached the launcher, so the page can record the code first.
inline constexpr std::chrono::seconds kFirstReportHold{600};
void hold_first_report();
// Until when the first report is held; none when it is not.
std::optional<std::chrono::steady_clock::time_point> first_report_held_until();
// `release_first_report`: the page is done; the first report may go out now.
void release_first_report();

}  // namespace corvane::telemetry

// SPDX-License-Identifier: MIT
#include "corvane/telemetry/state.hpp"

#include "corvane/telemetry/events.hpp"

namespace corvane::telemetry {

namespace {

constexpr std::string_view kLedgerKey = "telemetry_ledger";

struct TelemetryState {
  std::mutex mutex;
  std::optional<std::uint32_t> online;
};
TelemetryState& telemetry_state() {
  static TelemetryState state;
  return state;
}

struct FirstReportGate {
  std::mutex mutex;
  std::optional<std::chrono::steady_clock::time_point> hold_until;
};
FirstReportGate& first_report_gate() {
  static FirstReportGate gate;
  return gate;
}

}  // namespace

Ledger load_telemetry_ledger() { return load_setting_record<Ledger>(kLedgerKey); }

base::Status save_telemetry_ledger(const Ledger& ledger) {
  return settings::set_setting(kLedgerKey, base::codec::to_json(ledger));
}

std::optional<std::uint32_t> telemetry_online() {
  auto& state = telemetry_state();
  std::lock_guard lock(state.mutex);
  return state.online;
}

void set_telemetry_online(base::events::EventSink* sink, std::optional<std::uint32_t> online) {
  bool changed = false;
  {
    auto& state = telemetry_state();
    std::lock_guard lock(state.mutex);
    changed = state.online ? state.online != online : online.has_value();
    state.online = online;
  }
  // A lost update is corrected by the next pulse.
  if (changed && sink != nullptr) base::events::emit<TelemetryOnlineEvent>(*sink, TelemetryOnline{online});
}

void TelemetryWakeup::notify() {
  {
    std::lock_guard lock(mutex_);
    permit_ = true;
  }
  changed_.notify_one();
}

bool TelemetryWakeup::wait_for(std::chrono::steady_clock::duration timeout) {
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, timeout, [&] { return permit_; })) return false;
  permit_ = false;
  return true;
}

TelemetryWakeup& telemetry_wakeup() {
  static TelemetryWakeup wakeup;
  return wakeup;
}

void hold_first_report() {
  auto& gate = first_report_gate();
  std::lock_guard lock(gate.mutex);
  gate.hold_until = std::chrono::steady_clock::now() + kFirstReportHold;
}

std::optional<std::chrono::steady_clock::time_point> first_report_held_until() {
  auto& gate = first_report_gate();
  std::lock_guard lock(gate.mutex);
  return gate.hold_until;
}

void release_first_report() {
  {
    auto& gate = first_report_gate();
    std::lock_guard lock(gate.mutex);
    gate.hold_until.reset();
  }
  telemetry_wakeup().notify();
}

}  // namespace corvane::telemetry

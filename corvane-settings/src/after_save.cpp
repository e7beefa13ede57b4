// SPDX-License-Identifier: MIT
#include "corvane/settings/after_save.hpp"

#include <memory>
#include <mutex>

namespace corvane::settings {
namespace {

// One registered reaction; called outside the lock so that a reaction may
// take as long as it needs (the shut-down sends network notices).
template <class Fn>
class Reaction {
 public:
  void set(Fn fn) {
    std::lock_guard lock(mutex_);
    fn_ = fn ? std::make_shared<const Fn>(std::move(fn)) : nullptr;
  }
  std::shared_ptr<const Fn> get() const {
    std::lock_guard lock(mutex_);
    return fn_;
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const Fn> fn_;
};

Reaction<std::function<void(std::int32_t)>>& concurrency() {
  static Reaction<std::function<void(std::int32_t)>> r;
  return r;
}
Reaction<std::function<void()>>& shutdown() {
  static Reaction<std::function<void()>> r;
  return r;
}
Reaction<std::function<void()>>& telemetry() {
  static Reaction<std::function<void()>> r;
  return r;
}

}  // namespace

void set_download_concurrency_reaction(std::function<void(std::int32_t)> reaction) {
  concurrency().set(std::move(reaction));
}
void set_experimental_shutdown_reaction(std::function<void()> reaction) {
  shutdown().set(std::move(reaction));
}
void set_telemetry_wake_reaction(std::function<void()> reaction) { telemetry().set(std::move(reaction)); }

void apply_download_concurrency(std::int32_t count) {
  if (auto fn = concurrency().get()) (*fn)(count);
}

void apply_experimental_features_change(bool old_state, bool new_state) {
  // Only switching off does anything; switching on starts nothing.
  if (!old_state || new_state) return;
  if (auto fn = shutdown().get()) (*fn)();
}

void wake_telemetry() {
  if (auto fn = telemetry().get()) (*fn)();
}

}  // namespace corvane::settings

// SPDX-License-Identifier: MIT
#include "lib/registry.hpp"

#include <map>
#include <mutex>

#include "corvane/base/log.hpp"

namespace corvane::download {

namespace {

constexpr std::string_view kTarget = "corvane_base::cancellation";

struct Registry {
  std::mutex mutex;
  std::map<std::string, base::rt::CancellationToken, std::less<>> tokens;
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

void insert_cancellation_token(std::string_view id, base::rt::CancellationToken token) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.tokens.insert_or_assign(std::string(id), std::move(token));
}

void remove_cancellation_token(std::string_view id) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  if (auto it = r.tokens.find(id); it != r.tokens.end()) r.tokens.erase(it);
  base::log::debug(kTarget, "Removed cancellation token for: {}", id);
}

bool is_operation_active(std::string_view id) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.tokens.find(id);
  return it != r.tokens.end() && !it->second.is_cancelled();
}

bool cancel_registered_operation(std::string_view id) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.tokens.find(id);
  if (it == r.tokens.end()) {
    base::log::warn(kTarget, "No token found for operation: {}", id);
    return false;
  }
  auto token = std::move(it->second);
  r.tokens.erase(it);
  if (token.is_cancelled()) {
    base::log::debug(kTarget, "Removed already-cancelled operation: {}", id);
  } else {
    token.cancel();
    base::log::info(kTarget, "Cancelled and removed operation: {}", id);
  }
  return true;
}

}  // namespace corvane::download

// SPDX-License-Identifier: MIT
#include "corvane/base/cancellation_registry.hpp"

#include <utility>

#include "corvane/base/log.hpp"

namespace corvane::base {
namespace {

constexpr std::string_view kTarget = "corvane_base::cancellation";

// What an operation leaves for after the registry lock is released: the
// callbacks of the tokens it cancelled, and the release of the tokens it took
// out of the map (a token's last copy destroys its callbacks, whose captures
// may call back into the registry). Declared before the lock in each
// operation, so it is destroyed after the lock is released.
struct AfterUnlock {
  std::vector<rt::DeferredCancel> cancels;
  std::vector<rt::CancellationToken> released;
};

}  // namespace

std::optional<rt::CancellationToken> CancellationRegistry::put(std::string_view operation_id,
                                                               const rt::CancellationToken& token) {
  if (auto it = tokens_.find(operation_id); it != tokens_.end()) return std::exchange(it->second, token);
  tokens_.emplace(std::string(operation_id), token);
  return std::nullopt;
}

rt::CancellationToken CancellationRegistry::register_cancellation_token(std::string_view operation_id) {
  rt::CancellationToken token;
  AfterUnlock after;
  std::lock_guard lock(mutex_);
  if (auto old = put(operation_id, token)) {
    // The cancel itself decides whether the old token was still active, so a
    // holder cancelling it at the same moment cannot make us warn wrongly.
    if (auto cancelled = old->cancel_deferred()) {
      log::warn(kTarget, "Replaced active cancellation token for: {} (old token cancelled)", operation_id);
      after.cancels.push_back(std::move(cancelled));
    }
    after.released.push_back(*old);
  }
  if (tokens_.size() > kPruneAbove) {
    auto before = tokens_.size();
    auto removed = std::erase_if(tokens_, [&](const auto& entry) {
      if (!entry.second.is_cancelled()) return false;
      after.released.push_back(entry.second);
      return true;
    });
    if (removed > 0) {
      log::debug(kTarget, "Auto-cleaned {} stale tokens (registry was {} entries)", removed, before);
    }
  }
  log::debug(kTarget, "Created cancellation token for: {}", operation_id);
  return token;
}

std::optional<rt::CancellationToken> CancellationRegistry::try_register_cancellation_token(
    std::string_view operation_id) {
  AfterUnlock after;
  std::lock_guard lock(mutex_);
  if (auto it = tokens_.find(operation_id); it != tokens_.end() && !it->second.is_cancelled()) {
    return std::nullopt;
  }
  rt::CancellationToken token;
  if (auto old = put(operation_id, token)) after.released.push_back(*old);
  return token;
}

void CancellationRegistry::insert_cancellation_token(std::string_view operation_id,
                                                     rt::CancellationToken token) {
  AfterUnlock after;
  std::lock_guard lock(mutex_);
  if (auto old = put(operation_id, token)) after.released.push_back(*old);
}

rt::CancellationToken CancellationRegistry::get_or_renew_cancellation_token(std::string_view operation_id) {
  AfterUnlock after;
  std::lock_guard lock(mutex_);
  auto it = tokens_.find(operation_id);
  if (it != tokens_.end()) {
    if (!it->second.is_cancelled()) return it->second;
    log::debug(kTarget, "Replacing cancelled token for: {} with fresh one", operation_id);
  }
  rt::CancellationToken token;
  if (auto old = put(operation_id, token)) after.released.push_back(*old);
  return token;
}

std::optional<rt::CancellationToken> CancellationRegistry::get_cancellation_token(
    std::string_view operation_id) {
  std::lock_guard lock(mutex_);
  if (auto it = tokens_.find(operation_id); it != tokens_.end()) return it->second;
  return std::nullopt;
}

bool CancellationRegistry::is_operation_active(std::string_view operation_id) {
  std::lock_guard lock(mutex_);
  auto it = tokens_.find(operation_id);
  return it != tokens_.end() && !it->second.is_cancelled();
}

void CancellationRegistry::remove_cancellation_token(std::string_view operation_id) {
  AfterUnlock after;
  std::lock_guard lock(mutex_);
  if (auto it = tokens_.find(operation_id); it != tokens_.end()) {
    after.released.push_back(it->second);
    tokens_.erase(it);
  }
  log::debug(kTarget, "Removed cancellation token for: {}", operation_id);
}

bool CancellationRegistry::cancel_registered_operation(std::string_view operation_id) {
  AfterUnlock after;
  std::lock_guard lock(mutex_);
  auto it = tokens_.find(operation_id);
  if (it == tokens_.end()) {
    log::warn(kTarget, "No token found for operation: {}", operation_id);
    return false;
  }
  after.released.push_back(it->second);
  tokens_.erase(it);
  if (auto cancelled = after.released.back().cancel_deferred()) {
    log::info(kTarget, "Cancelled and removed operation: {}", operation_id);
    after.cancels.push_back(std::move(cancelled));
  } else {
    log::debug(kTarget, "Removed already-cancelled operation: {}", operation_id);
  }
  return true;
}

std::vector<std::string> CancellationRegistry::cancel_operations_by_suffix(std::string_view suffix) {
  AfterUnlock after;
  std::vector<std::string> cancelled_ids;
  std::lock_guard lock(mutex_);
  for (auto it = tokens_.begin(); it != tokens_.end();) {
    if (!it->first.ends_with(suffix)) {
      ++it;
      continue;
    }
    // An entry whose token is already cancelled stays where it is.
    auto cancelled = it->second.cancel_deferred();
    if (!cancelled) {
      ++it;
      continue;
    }
    log::info(kTarget, "Cancelled and removed operation by suffix: {}", it->first);
    after.cancels.push_back(std::move(cancelled));
    after.released.push_back(it->second);
    cancelled_ids.push_back(it->first);
    it = tokens_.erase(it);
  }
  return cancelled_ids;
}

CancellationRegistry& cancellation_registry() {
  // Never destroyed: operations may still end (and unregister) while static
  // destructors run.
  static auto* registry = new CancellationRegistry();
  return *registry;
}

rt::CancellationToken register_cancellation_token(std::string_view operation_id) {
  return cancellation_registry().register_cancellation_token(operation_id);
}

std::optional<rt::CancellationToken> try_register_cancellation_token(std::string_view operation_id) {
  return cancellation_registry().try_register_cancellation_token(operation_id);
}

void insert_cancellation_token(std::string_view operation_id, rt::CancellationToken token) {
  cancellation_registry().insert_cancellation_token(operation_id, std::move(token));
}

rt::CancellationToken get_or_renew_cancellation_token(std::string_view operation_id) {
  return cancellation_registry().get_or_renew_cancellation_token(operation_id);
}

std::optional<rt::CancellationToken> get_cancellation_token(std::string_view operation_id) {
  return cancellation_registry().get_cancellation_token(operation_id);
}

bool is_operation_active(std::string_view operation_id) {
  return cancellation_registry().is_operation_active(operation_id);
}

void remove_cancellation_token(std::string_view operation_id) {
  cancellation_registry().remove_cancellation_token(operation_id);
}

bool cancel_registered_operation(std::string_view operation_id) {
  return cancellation_registry().cancel_registered_operation(operation_id);
}

std::vector<std::string> cancel_operations_by_suffix(std::string_view suffix) {
  return cancellation_registry().cancel_operations_by_suffix(suffix);
}

}  // namespace corvane::base

// SPDX-License-Identifier: MIT
// The process-wide registry of cancellable operations: one token per
// operation id, so that the interface (and the deletion of an instance) can
// cancel running work by its id.
//
// One lock guards the map; every operation, its log lines and the marking of
// the tokens it cancels happen under that lock, so operations are atomic with
// respect to each other (an id never has two active tokens handed out). The
// `on_cancel` callbacks of those tokens (child tokens, semaphore and channel
// waiters, pending timers) run only after the lock is released, so a callback
// may call back into the registry.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/rt/cancellation.hpp"

namespace corvane::base {

// The registry type; the program uses the one instance behind the free
// functions below. Separate instances serve tests.
class CancellationRegistry {
 public:
  // Cancelled entries are pruned once a registration leaves more than this.
  static constexpr std::size_t kPruneAbove = 50;

  // Stores a fresh token under the id, cancelling an active one it replaces.
  rt::CancellationToken register_cancellation_token(std::string_view operation_id);
  // None while an active token is registered under the id.
  std::optional<rt::CancellationToken> try_register_cancellation_token(std::string_view operation_id);
  // Stores the caller's token; a token it replaces is released, not cancelled.
  void insert_cancellation_token(std::string_view operation_id, rt::CancellationToken token);
  // The active token of the id, or a fresh one stored in place of a cancelled or missing one.
  rt::CancellationToken get_or_renew_cancellation_token(std::string_view operation_id);
  // The registered token, cancelled or not.
  std::optional<rt::CancellationToken> get_cancellation_token(std::string_view operation_id);
  bool is_operation_active(std::string_view operation_id);
  // Removes the entry without cancelling its token.
  void remove_cancellation_token(std::string_view operation_id);
  // Removes the entry and cancels its token; false when there was none.
  bool cancel_registered_operation(std::string_view operation_id);
  // Cancels and removes every active entry whose id ends with `suffix`; the
  // ids cancelled, in no defined order.
  std::vector<std::string> cancel_operations_by_suffix(std::string_view suffix);

 private:
  // Stores the token under the id (lock held); the token it replaced, if any.
  std::optional<rt::CancellationToken> put(std::string_view operation_id, const rt::CancellationToken& token);

  std::mutex mutex_;
  std::map<std::string, rt::CancellationToken, std::less<>> tokens_;
};

CancellationRegistry& cancellation_registry();

rt::CancellationToken register_cancellation_token(std::string_view operation_id);
std::optional<rt::CancellationToken> try_register_cancellation_token(std::string_view operation_id);
void insert_cancellation_token(std::string_view operation_id, rt::CancellationToken token);
rt::CancellationToken get_or_renew_cancellation_token(std::string_view operation_id);
std::optional<rt::CancellationToken> get_cancellation_token(std::string_view operation_id);
bool is_operation_active(std::string_view operation_id);
void remove_cancellation_token(std::string_view operation_id);
bool cancel_registered_operation(std::string_view operation_id);
std::vector<std::string> cancel_operations_by_suffix(std::string_view suffix);

}  // namespace corvane::base

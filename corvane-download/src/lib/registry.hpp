// SPDX-License-Identifier: MIT
// The process-wide map from operation or download id to its cancellation
// token, through which a cancel request by id reaches a running download.
#pragma once

#include <string>
#include <string_view>

#include "corvane/base/rt/cancellation.hpp"

namespace corvane::download {

// Stores the token under the id; a token it replaces is dropped, not cancelled.
void insert_cancellation_token(std::string_view id, base::rt::CancellationToken token);
// Removes the entry without cancelling its token.
void remove_cancellation_token(std::string_view id);
// True when a token is registered under the id and is not cancelled.
bool is_operation_active(std::string_view id);
// Cancels and removes the token under the id; false when there was none.
bool cancel_registered_operation(std::string_view id);

}  // namespace corvane::download

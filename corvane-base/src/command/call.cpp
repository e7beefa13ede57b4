// SPDX-License-Identifier: MIT
#include "corvane/base/command/call.hpp"

namespace corvane::base::command {

bool AnswerChannel::answer(Answer answer) {
  Responder responder;
  {
    std::lock_guard lock(mutex_);
    if (!responder_) return false;
    responder = std::move(responder_);
    responder_ = nullptr;
  }
  responder(std::move(answer));
  return true;
}

bool AnswerChannel::answered() const {
  std::lock_guard lock(mutex_);
  return !responder_;
}

}  // namespace corvane::base::command

// SPDX-License-Identifier: MIT
// One call of the page as the shell hands it to the application, and the
// channel through which it is answered exactly once.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>

namespace corvane::base::command {

// What the page receives: a success carries the result's JSON text, a failure
// the JSON text of the rejection value (an error object or a string).
struct Answer {
  bool ok = false;
  std::string json;
};

// Shared by the shell and the call. The first answer takes the responder; any
// later one is dropped, so a call is answered at most once whatever thread
// answers it.
class AnswerChannel {
 public:
  using Responder = std::function<void(Answer)>;
  explicit AnswerChannel(Responder responder) : responder_(std::move(responder)) {}

  // False when the call was answered already.
  bool answer(Answer answer);
  bool answered() const;

 private:
  mutable std::mutex mutex_;
  Responder responder_;
};

// Raw bytes sent instead of a JSON arguments value.
struct BytesPayload {
  std::string bytes;
};

using Arguments = std::variant<nlohmann::json, BytesPayload>;

struct CommandCall {
  std::string name;  // as the page sent it
  Arguments args;
  std::string window;  // label of the calling window ("main", "console")
  std::shared_ptr<AnswerChannel> channel;
};

// Takes the call over; false when the name is no command, in which case the
// call was released without an answer and the shell answers "Command {} not found".
using Dispatcher = std::function<bool(CommandCall)>;

}  // namespace corvane::base::command

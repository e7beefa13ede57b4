// SPDX-License-Identifier: MIT
// Fixture HTTP servers of the tests: a server already bound to 127.0.0.1 is
// run on its own thread.
#pragma once

#include <httplib.h>

#include <chrono>
#include <thread>

namespace corvane::testing {

// Runs `server` on a new thread and returns once it accepts connections. A
// stop() issued before the server loop has started would be lost, and joining
// the thread would then wait for ever; a test that makes no request at all
// reaches its stop() that early.
inline std::thread serve_in_background(httplib::Server& server) {
  std::thread thread([&server] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return thread;
}

}  // namespace corvane::testing

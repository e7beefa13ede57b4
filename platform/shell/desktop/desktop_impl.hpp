// SPDX-License-Identifier: MIT
// What the window and the tray share: the event loop with its hand-over of
// work from other threads, and the program's icon.
#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <expected>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "corvane/platform/shell/desktop.hpp"

namespace corvane::platform::shell {

inline constexpr const char* kLoopEnded = "the window system has stopped";

struct Desktop::Impl {
  DesktopOptions options;
  GMainLoop* loop = nullptr;
  std::thread::id owner = std::this_thread::get_id();
  std::mutex mutex;
  bool stopped = false;
  std::atomic<int> outstanding{0};
  std::unique_ptr<WindowSet> windows;
  std::vector<guint> signal_sources;
  std::function<void(int)> on_signal;
  // The dialogs on screen, each with what closes it unanswered; only the
  // loop thread touches them.
  std::map<unsigned, std::function<void()>> open_dialogs;
  unsigned next_dialog = 0;

  bool post(std::function<void()> work);
  // True once the loop has ended.
  bool ended();
  // The main window while it exists, the parent of dialogs; loop thread only.
  GtkWindow* main_gtk_window();

  // Runs `work` on the loop thread and hands its answer back; directly when
  // already there, so handlers of the loop may call the window freely.
  template <class T>
  std::expected<T, std::string> call(std::function<std::expected<T, std::string>()> work) {
    if (std::this_thread::get_id() == owner) return work();
    auto promise = std::make_shared<std::promise<std::expected<T, std::string>>>();
    auto answer = promise->get_future();
    if (!post([promise, work = std::move(work)] { promise->set_value(work()); }))
      return std::unexpected(std::string(kLoopEnded));
    return answer.get();
  }
};

// The program's icon, drawn here because the program carries no image files:
// the default window icon and the tray's.
GdkPixbuf* default_window_icon();

}  // namespace corvane::platform::shell

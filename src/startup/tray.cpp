// SPDX-License-Identifier: MIT
#include "startup/tray.hpp"

#include "corvane/base/log.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/base/rt/timer.hpp"
#include "corvane/settings/settings.hpp"
#include "corvane/updates/launch_request.hpp"

namespace corvane::app {
namespace {

namespace log = base::log;
constexpr std::string_view kTarget = "corvane_lib::tray";

platform::shell::MainWindow* existing_window(AppHandle* app) {
  if (app == nullptr) return nullptr;
  auto* window = app->main_window();
  return window && window->exists() ? window : nullptr;
}

void show_fallback(AppHandle* app) {
  auto& flags = window_flags();
  if (flags.hidden_for_game.load()) {
    log::debug(kTarget, "Window not shown - intentionally hidden for running game");
    return;
  }
  auto* window = existing_window(app);
  if (!window) return;
  auto visible = window->is_visible();
  if (!visible || *visible) return;
  log::warn(kTarget, "The interface did not show the window within 10 seconds; showing it from the back end");
  if (auto shown = window->show(); !shown) log::error(kTarget, "Failed to show window: {}", shown.error());
}

}  // namespace

WindowFlags& window_flags() {
  static WindowFlags flags;
  return flags;
}

std::array<TrayMenuItem, 3> tray_menu_items(bool russian) {
  if (russian) return {{{"show", "Показать"}, {"minimize", "Свернуть в трей"}, {"quit", "Выход"}}};
  return {{{"show", "Show"}, {"minimize", "Minimize to tray"}, {"quit", "Quit"}}};
}

std::array<TrayMenuItem, 3> tray_menu_items() {
  auto settings = settings::load_settings();
  return tray_menu_items(!settings || settings->language == "ru");
}

void on_tray_icon_event(AppHandle* app, const TrayIconEvent& event) {
  if (event.kind != TrayIconEvent::Kind::Click || event.button != MouseButton::Left || !event.released)
    return;
  log::info(kTarget, "Showing window via tray icon click");
  show_main_window(app);
}

void on_tray_menu_event(AppHandle* app, std::string_view item_id) {
  if (item_id == "show") {
    log::info(kTarget, "Showing window via tray menu");
    show_main_window(app);
  } else if (item_id == "minimize") {
    // The flag stays as it is: a game ending later leaves the window alone.
    if (auto* window = existing_window(app)) (void)window->hide();
  } else if (item_id == "quit") {
    if (app) app->exit(0);
  }
}

void show_main_window(AppHandle* app) {
  window_flags().hidden_for_game.store(false);
  if (auto* window = existing_window(app)) {
    (void)window->unminimize();
    (void)window->show();
    (void)window->set_focus();
    return;
  }
  recreate_main_window(app);
}

void recreate_main_window(AppHandle* app) {
  if (app == nullptr || app->main_window() == nullptr) return;  // a run without windows
  auto& flags = window_flags();
  if (flags.recreating.exchange(true)) return;
  base::rt::spawn([app] {
    auto& flags = window_flags();
    auto built = app->main_window()->recreate();
    if (built) {
      flags.closed_for_game.store(false);
      log::info(kTarget, "Главное окно открыто заново");
      schedule_show_fallback(app);
    } else {
      log::error(kTarget, "Не удалось открыть главное окно заново: {}", built.error());
    }
    flags.recreating.store(false);
  });
}

void schedule_show_fallback(AppHandle* app, std::chrono::nanoseconds delay) {
  base::rt::run_after(delay, [app] { show_fallback(app); });
}

bool hide_for_game(AppHandle* app) {
  auto settings = settings::load_settings();
  const settings::LaunchBehavior behavior =
      settings ? settings->launch_behavior : settings::LaunchBehavior::MinimizeToTray;
  auto* window = existing_window(app);
  if (!window) return false;
  auto& flags = window_flags();
  switch (behavior) {
    case settings::LaunchBehavior::MinimizeToTray: {
      log::info(kTarget, "Minimizing to tray (game started)");
      flags.hidden_for_game.store(true);
      if (auto hidden = window->hide(); !hidden) {
        log::error(kTarget, "Failed to hide window: {}", hidden.error());
        flags.hidden_for_game.store(false);
        return false;
      }
      log::debug(kTarget, "Window hidden, hidden-for-game flag set");
      return true;
    }
    case settings::LaunchBehavior::KeepOpen:
      log::info(kTarget, "Keeping window open (game started)");
      return false;
    case settings::LaunchBehavior::Close: {
      log::info(kTarget, "Closing launcher window (game started), watching the game in background");
      flags.closed_for_game.store(true);
      if (auto closed = window->close(); !closed) {
        log::error(kTarget, "Failed to close window: {}", closed.error());
        flags.closed_for_game.store(false);
        return false;
      }
      return true;
    }
  }
  return false;
}

void restore_after_game(AppHandle* app) {
  auto& flags = window_flags();
  if (!flags.hidden_for_game.exchange(false)) {
    log::debug(kTarget, "Not showing window - was not hidden for game (user manually minimized)");
    return;
  }
  log::debug(kTarget, "Cleared hidden-for-game flag");
  auto* window = existing_window(app);
  if (!window) return;
  log::info(kTarget, "Showing main window (game stopped)");
  if (auto shown = window->show(); !shown) log::error(kTarget, "Failed to show window: {}", shown.error());
  if (auto focused = window->set_focus(); !focused)
    log::error(kTarget, "Failed to set focus: {}", focused.error());
}

void on_deep_link_urls(AppHandle* app, std::string_view payload) {
  auto urls = nlohmann::json::parse(payload, nullptr, false);
  if (urls.is_discarded() || !urls.is_array()) return;
  if (!std::all_of(urls.begin(), urls.end(), [](const auto& u) { return u.is_string(); })) return;
  if (!existing_window(app)) {
    window_flags().hidden_for_game.store(false);
    recreate_main_window(app);
  }
  for (const auto& url : urls) {
    if (auto request = updates::parse_launch_request(url.get<std::string>()))
      updates::handle_launch_request(std::move(*request));
  }
}

void on_second_instance(AppHandle* app, const std::vector<std::string>& args) {
  // A lone link of the program's scheme arrives as a deep link.
  if (args.size() == 2 && updates::is_app_link(args[1])) {
    on_deep_link_urls(app, nlohmann::json::array({args[1]}).dump());
  }
  log::info("corvane_lib", "Second instance detected with {} args", args.size());
  show_main_window(app);
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (updates::is_app_link(args[i])) continue;
    if (auto request = updates::parse_launch_request(args[i]))
      updates::handle_launch_request(std::move(*request));
  }
}

}  // namespace corvane::app

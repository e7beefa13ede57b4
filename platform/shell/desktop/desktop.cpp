// SPDX-License-Identifier: MIT
// The event loop on the main thread and the program's windows: GTK windows
// holding a WebKit view of one of the page's own addresses. The main window is
// frameless; the page opens further ones (its console) itself.
#include <fmt/format.h>
#include <glib-unix.h>
#include <pthread.h>
#include <webkit2/webkit2.h>

#include <cmath>
#include <map>

#include "corvane/platform/shell/config.hpp"
#include "desktop_impl.hpp"

namespace corvane::platform::shell {
namespace {

constexpr const char* kNoWindow = "window not found";

struct Press {
  guint button = 0;
  gint x_root = 0;
  gint y_root = 0;
  guint32 time = 0;
};

WindowRequest main_window_request() {
  const WindowSettings& s = kMainWindowSettings;
  return {std::string(s.label), "", std::string(s.title), s.shape};
}

// One of the page's own addresses in the main window's form: the bridge's
// origin, the page and the run's token, which lets the page in.
std::string page_address(std::string_view main_address, std::string_view page) {
  const std::size_t query = main_address.find('?');
  const std::string_view base = main_address.substr(0, query);
  const std::string_view token = query == std::string_view::npos ? "" : main_address.substr(query + 1);
  if (page.starts_with('/')) page.remove_prefix(1);
  const std::size_t hash = page.find('#');
  std::string address = fmt::format("{}{}", base, page.substr(0, hash));
  if (!token.empty())
    address +=
        fmt::format("{}{}", page.substr(0, hash).find('?') == std::string_view::npos ? '?' : '&', token);
  if (hash != std::string_view::npos) address += page.substr(hash);
  return address;
}

class GtkPageWindow final : public MainWindow {
 public:
  GtkPageWindow(Desktop::Impl& desktop, WebKitWebContext* context, WindowRequest spec)
      : desktop_(desktop), context_(context), spec_(std::move(spec)) {}
  ~GtkPageWindow() override {
    if (window_) {
      g_signal_handlers_disconnect_by_data(window_, this);
      gtk_widget_destroy(window_);
    }
  }

  void set_spec(WindowRequest spec) { spec_ = std::move(spec); }
  void set_address(std::string address) { address_ = std::move(address); }
  GtkWindow* gtk_window() const { return window_ ? GTK_WINDOW(window_) : nullptr; }

  // Builds the window on the loop thread.
  void build() {
    const WindowShape& s = spec_.shape;
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* w = GTK_WINDOW(window_);
    gtk_window_set_title(w, spec_.title.c_str());
    gtk_window_set_default_size(w, s.width, s.height);
    if (s.min_width > 0 || s.min_height > 0) {
      GdkGeometry hints{};
      hints.min_width = s.min_width;
      hints.min_height = s.min_height;
      gtk_window_set_geometry_hints(w, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    if (s.center) gtk_window_set_position(w, GTK_WIN_POS_CENTER);
    gtk_window_set_decorated(w, s.decorations);
    gtk_window_set_resizable(w, s.resizable);
    if (GdkPixbuf* icon = default_window_icon()) {
      gtk_window_set_icon(w, icon);
      g_object_unref(icon);
    }
    GtkWidget* view = webkit_web_view_new_with_context(context_);
    gtk_container_add(GTK_CONTAINER(window_), view);
    g_signal_connect(view, "button-press-event", G_CALLBACK(&GtkPageWindow::on_press), this);
    g_signal_connect(view, "decide-policy", G_CALLBACK(&GtkPageWindow::on_policy), this);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(&GtkPageWindow::on_state), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(&GtkPageWindow::on_destroy), this);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), address_.c_str());
    gtk_widget_show(view);
    if (s.visible) gtk_widget_show(window_);
    minimized_ = false;
    exists_.store(true);
  }

  bool exists() const override { return exists_.load(); }
  WindowStatus recreate() override {
    return desktop_.call<void>([this]() -> WindowStatus {
      if (window_)
        return std::unexpected(fmt::format("a window with label `{}` already exists", spec_.label));
      build();
      return {};
    });
  }
  WindowStatus show() override {
    return act([](GtkWindow* w) { gtk_widget_show(GTK_WIDGET(w)); });
  }
  WindowStatus hide() override {
    return act([](GtkWindow* w) { gtk_widget_hide(GTK_WIDGET(w)); });
  }
  WindowStatus unminimize() override {
    return act([](GtkWindow* w) { gtk_window_deiconify(w); });
  }
  WindowStatus set_focus() override {
    return act([](GtkWindow* w) { gtk_window_present(w); });
  }
  WindowStatus close() override {
    return act([](GtkWindow* w) { gtk_widget_destroy(GTK_WIDGET(w)); });
  }
  WindowStatus minimize() override {
    return act([](GtkWindow* w) { gtk_window_iconify(w); });
  }
  WindowStatus maximize() override {
    return act([](GtkWindow* w) { gtk_window_maximize(w); });
  }
  WindowStatus toggle_maximize() override {
    return act(
        [](GtkWindow* w) { gtk_window_is_maximized(w) ? gtk_window_unmaximize(w) : gtk_window_maximize(w); });
  }
  WindowStatus start_dragging() override {
    return desktop_.call<void>([this]() -> WindowStatus {
      if (!window_) return std::unexpected(std::string(kNoWindow));
      if (press_.button == 0) return std::unexpected(std::string("no pointer press to drag the window from"));
      gtk_window_begin_move_drag(GTK_WINDOW(window_), static_cast<gint>(press_.button), press_.x_root,
                                 press_.y_root, press_.time);
      return {};
    });
  }
  std::expected<bool, std::string> is_visible() override {
    return ask([](GtkWindow* w) { return static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(w))); });
  }
  std::expected<bool, std::string> is_maximized() override {
    return ask([](GtkWindow* w) { return static_cast<bool>(gtk_window_is_maximized(w)); });
  }
  std::expected<bool, std::string> is_minimized() override {
    return ask([this](GtkWindow*) { return minimized_; });
  }
  std::expected<bool, std::string> is_focused() override {
    return ask([](GtkWindow* w) { return static_cast<bool>(gtk_window_is_active(w)); });
  }
  std::expected<std::string, std::string> title() override {
    return desktop_.call<std::string>([this]() -> std::expected<std::string, std::string> {
      if (!window_) return std::unexpected(std::string(kNoWindow));
      const char* t = gtk_window_get_title(GTK_WINDOW(window_));
      return std::string(t ? t : "");
    });
  }

 private:
  template <class F>
  WindowStatus act(F f) {
    return desktop_.call<void>([this, f]() -> WindowStatus {
      if (!window_) return std::unexpected(std::string(kNoWindow));
      f(GTK_WINDOW(window_));
      return {};
    });
  }
  template <class F>
  std::expected<bool, std::string> ask(F f) {
    return desktop_.call<bool>([this, f]() -> std::expected<bool, std::string> {
      if (!window_) return std::unexpected(std::string(kNoWindow));
      return f(GTK_WINDOW(window_));
    });
  }

  // The page starts a window drag from its own title bar; the drag needs the
  // press that began it.
  static gboolean on_press(GtkWidget*, GdkEventButton* event, gpointer self) {
    auto* me = static_cast<GtkPageWindow*>(self);
    if (event->type == GDK_BUTTON_PRESS) {
      me->press_ = {event->button, static_cast<gint>(std::lround(event->x_root)),
                    static_cast<gint>(std::lround(event->y_root)), event->time};
    }
    return FALSE;
  }

  static gboolean on_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                            gpointer self) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) return FALSE;
    auto* me = static_cast<GtkPageWindow*>(self);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const bool plain_click =
        webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
        webkit_navigation_action_get_mouse_button(action) == 1 &&
        webkit_navigation_action_get_modifiers(action) == 0;
    if (plain_click && me->desktop_.options.open_external) {
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (uri) me->desktop_.options.open_external(uri);
    }
    // The page never gets a second web view of its own.
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  static gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    static_cast<GtkPageWindow*>(self)->minimized_ =
        (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    return FALSE;
  }

  static void on_destroy(GtkWidget*, gpointer self) {
    auto* me = static_cast<GtkPageWindow*>(self);
    me->window_ = nullptr;
    me->press_ = {};
    me->exists_.store(false);
    if (me->desktop_.options.on_window_destroyed) me->desktop_.options.on_window_destroyed(me->spec_.label);
  }

  Desktop::Impl& desktop_;
  WebKitWebContext* context_;
  WindowRequest spec_;
  std::string address_;
  GtkWidget* window_ = nullptr;
  std::atomic<bool> exists_{false};
  bool minimized_ = false;
  Press press_;
};

// The windows by label. Only the loop thread adds to the map, and nothing is
// ever taken out, so a window found once stays valid for the run.
class PageWindows final : public WindowSet {
 public:
  PageWindows(Desktop::Impl& desktop, WebKitWebContext* context) : desktop_(desktop), context_(context) {
    windows_.emplace(std::string(kMainWindow),
                     std::make_unique<GtkPageWindow>(desktop, context, main_window_request()));
  }
  ~PageWindows() override {
    windows_.clear();
    g_object_unref(context_);
  }

  GtkPageWindow& main() { return *windows_.find(kMainWindow)->second; }
  void set_main_address(std::string address) {
    main_address_ = address;
    main().set_address(std::move(address));
  }

  MainWindow* find(std::string_view label) override {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second.get();
  }
  std::vector<std::string> labels() override {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [label, window] : windows_) {
      if (window->exists()) out.push_back(label);
    }
    return out;
  }
  WindowStatus create(const WindowRequest& request) override {
    return desktop_.call<void>([this, request]() -> WindowStatus {
      GtkPageWindow* window = static_cast<GtkPageWindow*>(find(request.label));
      if (window && window->exists())
        return std::unexpected(fmt::format("a window with label `{}` already exists", request.label));
      if (!window) {
        std::lock_guard lock(mutex_);
        auto made = std::make_unique<GtkPageWindow>(desktop_, context_, request);
        window = made.get();
        windows_.emplace(request.label, std::move(made));
      }
      window->set_spec(request);
      window->set_address(page_address(main_address_, request.url));
      window->build();
      return {};
    });
  }

 private:
  Desktop::Impl& desktop_;
  WebKitWebContext* context_;
  std::string main_address_;
  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<GtkPageWindow>, std::less<>> windows_;
};

gboolean run_posted(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void drop_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

struct SignalWatch {
  Desktop::Impl* impl;
  int signal;
};

gboolean on_signal(gpointer data) {
  auto* watch = static_cast<SignalWatch*>(data);
  watch->impl->on_signal(watch->signal);
  return G_SOURCE_CONTINUE;
}

void drop_watch(gpointer data) { delete static_cast<SignalWatch*>(data); }

// A rounded dark square with a ring open to the right, the program's mark.
void paint_icon(guchar* pixels, int size, int stride) {
  const double c = (size - 1) / 2.0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      guchar* p = pixels + y * stride + x * 4;
      const double dx = x - c, dy = y - c;
      const double corner = size * 0.2;
      const double qx = std::max(std::abs(dx) - (c - corner), 0.0);
      const double qy = std::max(std::abs(dy) - (c - corner), 0.0);
      const bool inside = std::hypot(qx, qy) <= corner;
      const double r = std::hypot(dx, dy) / c;
      const bool ring = r > 0.42 && r < 0.68 && !(dx > 0 && std::abs(dy) < std::abs(dx) * 0.6);
      p[0] = ring ? 0x4a : 0x1b;
      p[1] = ring ? 0xde : 0x22;
      p[2] = ring ? 0x80 : 0x2c;
      p[3] = inside ? 0xff : 0x00;
    }
  }
}

}  // namespace

GdkPixbuf* default_window_icon() {
  constexpr int kSize = 64;
  GdkPixbuf* icon = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, kSize, kSize);
  if (icon) paint_icon(gdk_pixbuf_get_pixels(icon), kSize, gdk_pixbuf_get_rowstride(icon));
  return icon;
}

GtkWindow* Desktop::Impl::main_gtk_window() {
  return static_cast<PageWindows&>(*windows).main().gtk_window();
}

bool Desktop::Impl::ended() {
  std::lock_guard lock(mutex);
  return stopped;
}

bool Desktop::Impl::post(std::function<void()> work) {
  std::lock_guard lock(mutex);
  if (stopped) return false;
  outstanding.fetch_add(1);
  auto* task = new std::function<void()>([this, work = std::move(work)] {
    work();
    outstanding.fetch_sub(1);
  });
  g_idle_add_full(G_PRIORITY_DEFAULT, &run_posted, task, &drop_posted);
  return true;
}

Desktop::Desktop(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Desktop::~Desktop() {
  for (guint source : impl_->signal_sources) g_source_remove(source);
  impl_->windows.reset();
  g_main_loop_unref(impl_->loop);
}

std::expected<std::unique_ptr<Desktop>, std::string> Desktop::open(DesktopOptions options) {
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected(std::string("cannot open the display"));
  auto impl = std::make_unique<Impl>();
  impl->options = std::move(options);
  impl->loop = g_main_loop_new(nullptr, FALSE);
  const std::string data_dir = (impl->options.webview_dir / "data").string();
  const std::string cache_dir = (impl->options.webview_dir / "cache").string();
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  impl->windows = std::make_unique<PageWindows>(*impl, context);
  return std::unique_ptr<Desktop>(new Desktop(std::move(impl)));
}

void Desktop::create_main_window(std::string address) {
  auto& windows = static_cast<PageWindows&>(*impl_->windows);
  windows.set_main_address(std::move(address));
  windows.main().build();
}

MainWindow& Desktop::main_window() { return static_cast<PageWindows&>(*impl_->windows).main(); }

WindowSet& Desktop::windows() { return *impl_->windows; }

bool Desktop::post(std::function<void()> work) { return impl_->post(std::move(work)); }

std::expected<void, std::string> Desktop::watch_signals(const sigset_t& signals,
                                                        std::function<void(int)> handler) {
  impl_->on_signal = std::move(handler);
  // The web view's own threads do not keep our blocked set, so the signals
  // get a handler that wakes the loop, wherever the kernel delivers them.
  for (int s : {SIGHUP, SIGINT, SIGTERM, SIGUSR1, SIGUSR2}) {
    if (sigismember(&signals, s) != 1) continue;
    impl_->signal_sources.push_back(g_unix_signal_add_full(G_PRIORITY_DEFAULT, s, &on_signal,
                                                           new SignalWatch{impl_.get(), s}, &drop_watch));
  }
  if (pthread_sigmask(SIG_UNBLOCK, &signals, nullptr) != 0)
    return std::unexpected(std::string("the stop signals cannot be unblocked"));
  return {};
}

void Desktop::run() {
  g_main_loop_run(impl_->loop);
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopped = true;
  }
  // A dialog still open would keep its caller waiting: it counts as cancelled.
  for (auto& [id, cancel] : std::exchange(impl_->open_dialogs, {})) cancel();
  // Callers on other threads wait for their posted work; let it run.
  while (impl_->outstanding.load() > 0) g_main_context_iteration(nullptr, TRUE);
}

void Desktop::quit() {
  GMainLoop* loop = impl_->loop;
  impl_->post([loop] { g_main_loop_quit(loop); });
}

}  // namespace corvane::platform::shell

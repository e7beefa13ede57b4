// SPDX-License-Identifier: MIT
// The tray through Ayatana AppIndicator: an icon with the program's menu.
#include <fmt/format.h>
#include <glib/gstdio.h>

#include <filesystem>

#include "corvane/platform/shell/config.hpp"
#include "desktop_impl.hpp"

// The indicator library marks itself deprecated in favour of a GLib-only
// successor that Debian 12 does not carry.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#pragma GCC diagnostic ignored "-Wcpp"
#include <libayatana-appindicator/app-indicator.h>
#pragma GCC diagnostic pop

namespace corvane::platform::shell {
namespace {

constexpr const char* kIconName = "corvane-tray";

class IndicatorTray final : public Tray {
 public:
  IndicatorTray(std::vector<TrayItem> items, std::function<void(std::string_view)> on_item)
      : items_(std::move(items)), on_item_(std::move(on_item)) {}
  ~IndicatorTray() override {
    if (indicator_) g_object_unref(indicator_);
  }

  std::expected<void, std::string> build() {
    // The indicator takes its icon from a file; the default window icon is
    // written where the user's cache keeps the program's files.
    const std::filesystem::path folder =
        std::filesystem::path(g_get_user_cache_dir()) / kIdentifier / "icons";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    GdkPixbuf* icon = default_window_icon();
    if (!icon) return std::unexpected(std::string("no default window icon"));
    GError* error = nullptr;
    const std::string file = (folder / fmt::format("{}.png", kIconName)).string();
    const bool saved = gdk_pixbuf_save(icon, file.c_str(), "png", &error, nullptr);
    g_object_unref(icon);
    if (!saved) {
      std::string why = error ? error->message : "unknown error";
      g_clear_error(&error);
      return std::unexpected(fmt::format("the default window icon could not be written: {}", why));
    }
    indicator_ = app_indicator_new_with_path(std::string(kIdentifier).c_str(), kIconName,
                                             APP_INDICATOR_CATEGORY_APPLICATION_STATUS, folder.c_str());
    app_indicator_set_title(indicator_, std::string(kProductName).c_str());
    GtkWidget* menu = gtk_menu_new();
    for (const auto& item : items_) {
      GtkWidget* entry = gtk_menu_item_new_with_label(item.text.c_str());
      g_object_set_data(G_OBJECT(entry), "corvane-item", const_cast<TrayItem*>(&item));
      g_signal_connect(entry, "activate", G_CALLBACK(&IndicatorTray::on_activate), this);
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
      gtk_widget_show(entry);
    }
    app_indicator_set_menu(indicator_, GTK_MENU(menu));
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
    return {};
  }

 private:
  static void on_activate(GtkMenuItem* entry, gpointer self) {
    auto* me = static_cast<IndicatorTray*>(self);
    auto* item = static_cast<TrayItem*>(g_object_get_data(G_OBJECT(entry), "corvane-item"));
    if (item && me->on_item_) me->on_item_(item->id);
  }

  std::vector<TrayItem> items_;
  std::function<void(std::string_view)> on_item_;
  AppIndicator* indicator_ = nullptr;
};

}  // namespace

std::expected<std::unique_ptr<Tray>, std::string> build_tray(std::vector<TrayItem> items,
                                                             std::function<void(std::string_view)> on_item) {
  auto tray = std::make_unique<IndicatorTray>(std::move(items), std::move(on_item));
  if (auto built = tray->build(); !built) return std::unexpected(built.error());
  return std::unique_ptr<Tray>(std::move(tray));
}

}  // namespace corvane::platform::shell

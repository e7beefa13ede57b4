// SPDX-License-Identifier: MIT
// The file and opener services reach only what their scopes admit.
#include "corvane/platform/shell/services.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <tuple>

namespace corvane::platform::shell {
namespace {

namespace fs = std::filesystem;

class Services : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("corvane-services-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "app" / "webview");
    fs::create_directories(root_ / "home");
    std::ofstream(root_ / "home" / "picked.txt") << "picked";
    std::ofstream(root_ / "home" / "other.txt") << "other";
    fs::create_directory_symlink(root_ / "home", root_ / "app" / "escape");
  }
  void TearDown() override { fs::remove_all(root_); }
  Answer call(std::string_view id, nlohmann::json args) {
    return answer_service(host_, id, args).value_or(Answer{false, "none"});
  }
  fs::path root_;
  FileScope scope_{
      {fs::temp_directory_path() / ("corvane-services-" + std::to_string(::getpid())) / "app"},
      {fs::temp_directory_path() / ("corvane-services-" + std::to_string(::getpid())) / "app" / "webview"}};
  ServiceHost host_{.files = &scope_};
};

TEST_F(Services, FilesOnlyInTheApplicationFoldersAndPickedFiles) {
  const std::string inside = (root_ / "app" / "notes.txt").string();
  EXPECT_EQ(call("plugin:fs|write_text_file", {{"path", inside}, {"data", "hello"}}).json, "null");
  auto read = call("plugin:fs|read_text_file", {{"path", inside}});
  EXPECT_EQ(read.json, R"("hello")");
  EXPECT_TRUE(call("plugin:fs|mkdir", {{"path", (root_ / "app").string()}}).ok);  // the folder itself
  for (const fs::path& refused : {root_ / "home" / "other.txt", root_ / "app" / "webview" / "cookies",
                                  root_ / "app" / "escape" / "other.txt",
                                  root_ / "app" / ".." / "home" / "other.txt", fs::path("relative.txt")}) {
    auto answer = call("plugin:fs|read_text_file", {{"path", refused.string()}});
    EXPECT_FALSE(answer.ok) << refused;
    EXPECT_EQ(answer.json, nlohmann::json("forbidden path: " + refused.string()).dump()) << refused;
  }
  scope_.allow_file(root_ / "home" / "picked.txt");
  EXPECT_EQ(call("plugin:fs|read_text_file", {{"path", (root_ / "home" / "picked.txt").string()}}).json,
            R"("picked")");
  EXPECT_FALSE(call("plugin:fs|read_text_file", {{"path", (root_ / "home" / "other.txt").string()}}).ok);
}

TEST_F(Services, OpenerTakesOnlyWebMailAndPhoneLinks) {
  std::vector<std::string> opened;
  host_.open_url = [&](std::string_view url) -> std::expected<void, std::string> {
    opened.emplace_back(url);
    return {};
  };
  for (std::string_view ok : {"https://example.org", "mailto:a@b.c", "tel:+100"}) {
    EXPECT_TRUE(call("plugin:opener|open_url", {{"url", ok}}).ok) << ok;
  }
  for (std::string_view bad : {"file:///etc/passwd", "ftp://x", "corvane://join/x"}) {
    EXPECT_EQ(call("plugin:opener|open_url", {{"url", bad}}).json,
              nlohmann::json(std::string("Not allowed to open url ") + std::string(bad)).dump());
  }
  EXPECT_FALSE(call("plugin:opener|open_path", {{"path", "/tmp"}}).ok);
  EXPECT_EQ(opened.size(), 3u);
}

TEST_F(Services, WithoutADesktopDialogsAndNewWindowsAreRefusedClearly) {
  for (std::string_view id : {"plugin:dialog|open", "plugin:dialog|save"})
    EXPECT_EQ(call(id, nlohmann::json::object()).json, R"("dialogs need a desktop session")") << id;
  EXPECT_EQ(call("plugin:dialog|message", {{"options", {{"message", "hi"}}}}).json,
            R"("dialogs need a desktop session")");
  EXPECT_EQ(call("plugin:webview|create_webview_window", {{"options", {{"label", "console"}}}}).json,
            R"("windows need a desktop session")");
  EXPECT_EQ(call("plugin:window|get_all_windows", nlohmann::json::object()).json, "[]");
  EXPECT_EQ(call("plugin:window|show", nlohmann::json::object()).json, R"("window not found")");
}

// Picks of the dialogs widen the file scope: a file by itself, a folder with
// everything below it; a cancelled dialog answers null and admits nothing.
TEST_F(Services, DialogPicksAreAnsweredAndAdmittedToTheFileService) {
  std::vector<FileDialogRequest> asked;
  std::optional<std::vector<std::string>> next;
  host_.dialogs.open = [&](const FileDialogRequest& r) -> std::expected<decltype(next), std::string> {
    asked.push_back(r);
    return next;
  };
  host_.dialogs.save =
      [&](const FileDialogRequest& r) -> std::expected<std::optional<std::string>, std::string> {
    asked.push_back(r);
    return (root_ / "home" / "saved.json").string();
  };
  const std::string picked = (root_ / "home" / "picked.txt").string();
  const std::string other = (root_ / "home" / "other.txt").string();
  const nlohmann::json filters = {{{"name", "Logs"}, {"extensions", {"log", "txt"}}}};

  next = std::nullopt;
  EXPECT_EQ(call("plugin:dialog|open", {{"options", {{"filters", filters}}}}).json, "null");
  EXPECT_FALSE(call("plugin:fs|read_text_file", {{"path", picked}}).ok);

  next = std::vector{picked};
  EXPECT_EQ(call("plugin:dialog|open", {{"options", {{"title", "Pick"}, {"filters", filters}}}}).json,
            nlohmann::json(picked).dump());
  ASSERT_EQ(asked.back().filters.size(), 1u);
  EXPECT_EQ(asked.back().filters[0].extensions, (std::vector<std::string>{"log", "txt"}));
  EXPECT_EQ(asked.back().title, "Pick");
  EXPECT_TRUE(call("plugin:fs|read_text_file", {{"path", picked}}).ok);
  EXPECT_FALSE(call("plugin:fs|read_text_file", {{"path", other}}).ok);

  next = std::vector{picked, other};
  EXPECT_EQ(call("plugin:dialog|open", {{"options", {{"multiple", true}}}}).json,
            nlohmann::json({picked, other}).dump());
  EXPECT_TRUE(call("plugin:fs|read_text_file", {{"path", other}}).ok);

  next = std::vector{(root_ / "home").string()};
  EXPECT_TRUE(call("plugin:dialog|open", {{"options", {{"directory", true}}}}).ok);
  EXPECT_TRUE(asked.back().directory);
  EXPECT_TRUE(
      call("plugin:fs|write_text_file", {{"path", (root_ / "home" / "new.txt").string()}, {"data", "x"}}).ok);
  EXPECT_FALSE(call("plugin:fs|read_dir", {{"path", root_.string()}}).ok);

  EXPECT_EQ(call("plugin:dialog|save", {{"options", {{"defaultPath", "pack.json"}}}}).json,
            nlohmann::json((root_ / "home" / "saved.json").string()).dump());
  EXPECT_EQ(asked.back().default_path, "pack.json");
}

TEST_F(Services, MessageBoxesTakeTheirButtonsAndRefuseBadOptions) {
  std::optional<MessageRequest> asked;
  host_.dialogs.message = [&](const MessageRequest& r) -> std::expected<bool, std::string> {
    asked = r;
    return r.buttons == MessageButtons::yes_no;
  };
  EXPECT_EQ(call("plugin:dialog|message", {{"options", {{"message", "Delete?"}, {"buttons", "YesNo"}}}}).json,
            "true");
  EXPECT_EQ(asked->kind, MessageKind::info);
  EXPECT_EQ(call("plugin:dialog|message",
                 {{"options",
                   {{"message", "Sure?"}, {"kind", "warning"}, {"buttons", "OkCancel"}, {"okLabel", "Go"}}}})
                .json,
            "false");
  EXPECT_EQ(asked->kind, MessageKind::warning);
  EXPECT_EQ(asked->ok_label, "Go");

  asked.reset();
  const struct {
    nlohmann::json args;
    const char* error;
  } bad[] = {
      {nlohmann::json::object(), "options.message must be a text"},
      {{{"options", "text"}}, "options must be an object"},
      {{{"options", {{"message", 5}}}}, "options.message must be a string"},
      {{{"options", {{"message", "m"}, {"kind", "fatal"}}}},
       R"(options.kind must be "info", "warning" or "error")"},
      {{{"options", {{"message", "m"}, {"buttons", "Retry"}}}},
       R"(options.buttons must be "Ok", "OkCancel" or "YesNo")"},
  };
  for (const auto& c : bad)
    EXPECT_EQ(call("plugin:dialog|message", c.args).json, nlohmann::json(c.error).dump());
  EXPECT_FALSE(asked);
  EXPECT_EQ(
      call("plugin:dialog|open", {{"options", {{"filters", {{{"name", "x"}, {"extensions", {"a/b"}}}}}}}})
          .json,
      R"("options.filters must be a list of {name, extensions} with extensions as non-empty names")");
}

// Stands in for the desktop's windows: records what the page asked.
class FakeWindow final : public MainWindow {
 public:
  bool alive = true;
  int closes = 0;
  bool exists() const override { return alive; }
  WindowStatus recreate() override { return {}; }
  WindowStatus show() override { return {}; }
  WindowStatus hide() override { return {}; }
  WindowStatus unminimize() override { return {}; }
  WindowStatus set_focus() override { return {}; }
  WindowStatus close() override {
    ++closes;
    alive = false;
    return {};
  }
  WindowStatus minimize() override { return {}; }
  WindowStatus maximize() override { return {}; }
  WindowStatus toggle_maximize() override { return {}; }
  WindowStatus start_dragging() override { return {}; }
  std::expected<bool, std::string> is_visible() override { return alive; }
  std::expected<bool, std::string> is_maximized() override { return false; }
  std::expected<bool, std::string> is_minimized() override { return false; }
  std::expected<bool, std::string> is_focused() override { return false; }
  std::expected<std::string, std::string> title() override { return std::string("t"); }
};

class FakeWindows final : public WindowSet {
 public:
  std::map<std::string, FakeWindow, std::less<>> windows;
  std::vector<WindowRequest> created;
  MainWindow* find(std::string_view label) override {
    auto it = windows.find(label);
    return it == windows.end() ? nullptr : &it->second;
  }
  std::vector<std::string> labels() override {
    std::vector<std::string> out;
    for (const auto& [label, w] : windows)
      if (w.alive) out.push_back(label);
    return out;
  }
  WindowStatus create(const WindowRequest& request) override {
    created.push_back(request);
    windows[request.label].alive = true;
    return {};
  }
};

TEST_F(Services, ThePageOpensItsConsoleWindowAndAddressesWindowsByLabel) {
  FakeWindows set;
  set.windows["main"];
  host_.windows = &set;
  const nlohmann::json console = {{"label", "console"},
                                  {"url", "index.html?mode=console"},
                                  {"title", "Corvane Console"},
                                  {"width", 800},
                                  {"height", 600},
                                  {"minWidth", 400},
                                  {"minHeight", 300},
                                  {"center", true}};
  EXPECT_EQ(call("plugin:webview|create_webview_window", {{"options", console}}).json, "null");
  ASSERT_EQ(set.created.size(), 1u);
  const WindowRequest& r = set.created[0];
  EXPECT_EQ(r.url, "index.html?mode=console");
  EXPECT_EQ(r.title, "Corvane Console");
  const WindowShape& shape = r.shape;
  EXPECT_EQ(std::tuple(shape.width, shape.height, shape.min_width, shape.min_height),
            std::tuple(800, 600, 400, 300));
  EXPECT_TRUE(shape.center && shape.decorations && shape.resizable && shape.visible);
  EXPECT_EQ(call("plugin:window|get_all_windows", nlohmann::json::object()).json, R"(["console","main"])");

  EXPECT_EQ(call("plugin:window|destroy", {{"label", "console"}}).json, "null");
  EXPECT_EQ(set.windows["console"].closes, 1);
  EXPECT_EQ(set.windows["main"].closes, 0);
  EXPECT_EQ(call("plugin:window|is_visible", nlohmann::json::object()).json, "true");  // main by default
  EXPECT_EQ(call("plugin:window|show", {{"label", "console"}}).json, R"("window not found")");

  // Only the application's own pages, and plain labels.
  for (const nlohmann::json& bad :
       {nlohmann::json{{"label", "x"}, {"url", "https://example.org/"}},
        nlohmann::json{{"label", "x"}, {"url", "//example.org/"}},
        nlohmann::json{{"label", "x"}, {"url", "javascript:alert(1)"}}, nlohmann::json{{"label", "a b"}},
        nlohmann::json{{"label", "x"}, {"width", 0}}}) {
    EXPECT_FALSE(call("plugin:webview|create_webview_window", {{"options", bad}}).ok) << bad;
  }
  EXPECT_EQ(set.created.size(), 1u);
}

TEST_F(Services, ThePagesEventsGoToTheBus) {
  std::vector<std::pair<std::string, nlohmann::json>> sent;
  host_.emit = [&](std::string_view event, const nlohmann::json& payload) {
    sent.emplace_back(event, payload);
  };
  EXPECT_EQ(call("plugin:event|emit", {{"event", "console-detached"}}).json, "null");
  EXPECT_EQ(call("plugin:event|emit", {{"event", "x"}, {"payload", {{"a", 1}}}}).json, "null");
  EXPECT_EQ(call("plugin:event|emit", nlohmann::json::object()).json, R"("missing event")");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].first, "console-detached");
  EXPECT_EQ(sent[1].second, nlohmann::json({{"a", 1}}));
}

}  // namespace
}  // namespace corvane::platform::shell

// SPDX-License-Identifier: MIT
// Native dialogs for the page: file choosers and message boxes. They are
// shown on the event loop without a nested loop of their own, so the rest of
// the program's window work goes on while one is open, and the calling
// (bridge) thread waits for the answer.
#include <fmt/format.h>

#include <atomic>
#include <filesystem>

#include "corvane/platform/shell/config.hpp"
#include "desktop_impl.hpp"

namespace corvane::platform::shell {
namespace {

namespace fs = std::filesystem;

template <class T>
using Finish = std::function<void(std::expected<T, std::string>)>;

// Shows a dialog on the loop thread and waits here for its answer. `show`
// must end in exactly one call of the finish it gets; a second is dropped.
template <class T>
std::expected<T, std::string> await_dialog(Desktop::Impl& desktop, std::function<void(Finish<T>)> show) {
  if (std::this_thread::get_id() == desktop.owner)
    return std::unexpected(std::string("a dialog cannot wait on the window system's own thread"));
  auto promise = std::make_shared<std::promise<std::expected<T, std::string>>>();
  auto answer = promise->get_future();
  auto done = std::make_shared<std::atomic<bool>>(false);
  Finish<T> finish = [promise, done](std::expected<T, std::string> value) {
    if (!done->exchange(true)) promise->set_value(std::move(value));
  };
  const bool posted = desktop.post([&desktop, show = std::move(show), finish] {
    // Work still drained after the loop ended must not open what nobody closes.
    if (desktop.ended()) return finish(std::unexpected(std::string(kLoopEnded)));
    show(finish);
  });
  if (!posted) return std::unexpected(std::string(kLoopEnded));
  return answer.get();
}

using Picked = std::optional<std::vector<std::string>>;

struct ChooserState {
  Desktop::Impl* desktop;
  unsigned id;
  GtkFileChooserNative* chooser;
  Finish<Picked> finish;
};

void end_chooser(ChooserState* state, Picked picked) {
  state->desktop->open_dialogs.erase(state->id);
  state->finish(std::move(picked));
  g_signal_handlers_disconnect_by_data(state->chooser, state);
  gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(state->chooser));
  g_object_unref(state->chooser);
  delete state;
}

void on_chooser_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  Picked picked;
  if (response == GTK_RESPONSE_ACCEPT) {
    picked.emplace();
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* f = files; f; f = f->next) {
      picked->emplace_back(static_cast<char*>(f->data));
      g_free(f->data);
    }
    g_slist_free(files);
  }
  end_chooser(static_cast<ChooserState*>(data), std::move(picked));
}

// "*.ext" with each letter in both cases: users' files are not consistent.
std::string extension_pattern(std::string_view extension) {
  if (extension == "*") return "*";
  std::string pattern = "*.";
  for (char c : extension) {
    const char lower = static_cast<char>(g_ascii_tolower(c)), upper = static_cast<char>(g_ascii_toupper(c));
    pattern += lower == upper ? std::string(1, c) : fmt::format("[{}{}]", lower, upper);
  }
  return pattern;
}

// The default path names a folder to start in, a file to start on, or (for
// saving) just the suggested name.
void apply_default_path(GtkFileChooser* chooser, const std::string& default_path, bool save) {
  if (default_path.empty()) return;
  const fs::path path(default_path);
  std::error_code ec;
  if (path.is_absolute() && fs::is_directory(path, ec)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
    return;
  }
  if (path.is_absolute() && fs::is_directory(path.parent_path(), ec))
    gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
  if (save) {
    gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
  } else if (path.is_absolute() && fs::exists(path, ec)) {
    gtk_file_chooser_select_filename(chooser, path.c_str());
  }
}

void show_chooser(Desktop::Impl& desktop, const FileDialogRequest& request, bool save,
                  Finish<Picked> finish) {
  const GtkFileChooserAction action = save                ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : request.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                          : GTK_FILE_CHOOSER_ACTION_OPEN;
  const std::string title = request.title.empty() ? std::string(kProductName) : request.title;
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(title.c_str(), desktop.main_gtk_window(), action, nullptr, nullptr);
  GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_select_multiple(files, request.multiple && !save);
  gtk_file_chooser_set_do_overwrite_confirmation(files, save);
  for (const auto& filter : request.filters) {
    GtkFileFilter* f = gtk_file_filter_new();
    gtk_file_filter_set_name(f, filter.name.c_str());
    for (const auto& extension : filter.extensions)
      gtk_file_filter_add_pattern(f, extension_pattern(extension).c_str());
    gtk_file_chooser_add_filter(files, f);
  }
  apply_default_path(files, request.default_path, save);
  auto* state = new ChooserState{&desktop, desktop.next_dialog++, chooser, std::move(finish)};
  g_signal_connect(chooser, "response", G_CALLBACK(&on_chooser_response), state);
  desktop.open_dialogs.emplace(state->id, [state] { end_chooser(state, std::nullopt); });
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

struct MessageState {
  Desktop::Impl* desktop;
  unsigned id;
  Finish<bool> finish;
  bool accepted = false;
};

void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
  static_cast<MessageState*>(data)->accepted = response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES;
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Every way a message box goes (an answer, closing it, its parent window
// closing, the loop ending) ends here.
void on_message_destroy(GtkWidget*, gpointer data) {
  auto* state = static_cast<MessageState*>(data);
  state->desktop->open_dialogs.erase(state->id);
  state->finish(state->accepted);
  delete state;
}

void show_message(Desktop::Impl& desktop, const MessageRequest& request, Finish<bool> finish) {
  const GtkMessageType type = request.kind == MessageKind::error     ? GTK_MESSAGE_ERROR
                              : request.kind == MessageKind::warning ? GTK_MESSAGE_WARNING
                                                                     : GTK_MESSAGE_INFO;
  GtkWindow* parent = desktop.main_gtk_window();
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, parent ? GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT) : GTK_DIALOG_MODAL,
      type, GTK_BUTTONS_NONE, "%s", request.message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog),
                       request.title.empty() ? std::string(kProductName).c_str() : request.title.c_str());
  auto label = [](const std::string& chosen, const char* usual) {
    return chosen.empty() ? usual : chosen.c_str();
  };
  GtkDialog* box = GTK_DIALOG(dialog);
  switch (request.buttons) {
    case MessageButtons::ok:
      gtk_dialog_add_button(box, label(request.ok_label, "_OK"), GTK_RESPONSE_OK);
      gtk_dialog_set_default_response(box, GTK_RESPONSE_OK);
      break;
    case MessageButtons::ok_cancel:
      gtk_dialog_add_button(box, label(request.cancel_label, "_Cancel"), GTK_RESPONSE_CANCEL);
      gtk_dialog_add_button(box, label(request.ok_label, "_OK"), GTK_RESPONSE_OK);
      gtk_dialog_set_default_response(box, GTK_RESPONSE_OK);
      break;
    case MessageButtons::yes_no:
      gtk_dialog_add_button(box, label(request.cancel_label, "_No"), GTK_RESPONSE_NO);
      gtk_dialog_add_button(box, label(request.ok_label, "_Yes"), GTK_RESPONSE_YES);
      gtk_dialog_set_default_response(box, GTK_RESPONSE_YES);
      break;
  }
  auto* state = new MessageState{&desktop, desktop.next_dialog++, std::move(finish)};
  g_signal_connect(dialog, "response", G_CALLBACK(&on_message_response), state);
  g_signal_connect(dialog, "destroy", G_CALLBACK(&on_message_destroy), state);
  desktop.open_dialogs.emplace(state->id, [dialog] { gtk_widget_destroy(dialog); });
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace

DialogHost Desktop::dialogs() {
  Impl* desktop = impl_.get();
  auto file = [desktop](bool save, FileDialogRequest request) {
    return await_dialog<Picked>(*desktop,
                                [desktop, save, request = std::move(request)](Finish<Picked> finish) {
                                  show_chooser(*desktop, request, save, std::move(finish));
                                });
  };
  return {
      [file](const FileDialogRequest& request) { return file(false, request); },
      [file](const FileDialogRequest& request) -> std::expected<std::optional<std::string>, std::string> {
        auto picked = file(true, request);
        if (!picked) return std::unexpected(picked.error());
        if (!*picked || (*picked)->empty()) return std::nullopt;
        return (*picked)->front();
      },
      [desktop](const MessageRequest& request) {
        return await_dialog<bool>(*desktop, [desktop, request](Finish<bool> finish) {
          show_message(*desktop, request, std::move(finish));
        });
      },
  };
}

}  // namespace corvane::platform::shell

// SPDX-License-Identifier: MIT
// A fixture CurseForge catalogue on 127.0.0.1: the API's search, mod, file,
// changelog, batch and fingerprint routes answer from the mods and files the
// test adds, in the catalogue's reply shapes. Replies queued for a path are
// served first, one per request, so a test can script failures.
#pragma once

#include <fmt/format.h>
#include <httplib.h>

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "corvane/testing/http_server.hpp"

namespace corvane::testing {

class CurseForgeServer {
 public:
  struct Request {
    std::string method;
    std::string path;
    std::string query;
    std::string body;
    std::string api_key;
  };
  struct Reply {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
  };

  CurseForgeServer() {
    const auto handler = [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); };
    server_.Get(".*", handler);
    server_.Post(".*", handler);
    // One request per connection, so stopping never waits out an idle keep-alive.
    server_.set_keep_alive_max_count(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = serve_in_background(server_);
  }
  ~CurseForgeServer() {
    server_.stop();
    thread_.join();
  }
  CurseForgeServer(const CurseForgeServer&) = delete;
  CurseForgeServer& operator=(const CurseForgeServer&) = delete;

  std::string api_base() const { return fmt::format("http://127.0.0.1:{}/v1", port_); }
  std::string cdn_base() const { return fmt::format("http://127.0.0.1:{}/cdn/", port_); }

  // A mod object as the catalogue sends it; its "latestFiles" are its files.
  void add_mod(nlohmann::json mod) {
    std::lock_guard lock(mutex_);
    mods_.push_back(std::move(mod));
  }
  // A file object of a mod; `fingerprint` makes it a fingerprint match.
  void add_file(std::uint64_t mod_id, nlohmann::json file) {
    std::lock_guard lock(mutex_);
    file["modId"] = mod_id;
    files_.push_back(std::move(file));
  }
  void set_changelog(std::uint64_t mod_id, std::uint64_t file_id, std::string text) {
    std::lock_guard lock(mutex_);
    changelogs_[fmt::format("{}/{}", mod_id, file_id)] = std::move(text);
  }
  void queue(std::string path, Reply reply) {
    std::lock_guard lock(mutex_);
    queued_[std::move(path)].push_back(std::move(reply));
  }
  std::vector<Request> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::vector<Request> requests(std::string_view path) const {
    std::vector<Request> out;
    for (Request& r : requests()) {
      if (r.path == path) out.push_back(std::move(r));
    }
    return out;
  }

 private:
  static Reply json_reply(nlohmann::json body) { return Reply{200, body.dump(), {}}; }
  static Reply not_found() { return Reply{404, R"({"error":"Not Found"})", {}}; }

  void serve(const httplib::Request& req, httplib::Response& res) {
    const auto query_at = req.target.find('?');
    Request seen{req.method, req.path, query_at == std::string::npos ? "" : req.target.substr(query_at + 1),
                 req.body, req.get_header_value("x-api-key")};
    Reply reply;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(seen);
      if (auto queued = queued_.find(req.path); queued != queued_.end() && !queued->second.empty()) {
        reply = std::move(queued->second.front());
        queued->second.pop_front();
      } else {
        reply = route(req);
      }
    }
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    res.set_content(reply.body, "application/json; charset=utf-8");
  }

  // Called with the lock held.
  Reply route(const httplib::Request& req) {
    std::smatch m;
    const std::string& path = req.path;
    if (req.method == "GET" && path == "/v1/mods/search") {
      const std::size_t size =
          std::min<std::size_t>(mods_.size(), std::stoul(req.get_param_value("pageSize")));
      nlohmann::json data = nlohmann::json::array();
      for (std::size_t i = 0; i < size; ++i) data.push_back(with_files(mods_[i]));
      return json_reply(
          {{"data", data},
           {"pagination",
            {{"index", 0}, {"pageSize", size}, {"resultCount", size}, {"totalCount", mods_.size()}}}});
    }
    if (req.method == "GET" && std::regex_match(path, m, std::regex(R"(/v1/mods/(\d+))"))) {
      const nlohmann::json* mod = find_mod(std::stoull(m[1]));
      return mod ? json_reply({{"data", with_files(*mod)}}) : not_found();
    }
    if (req.method == "GET" && std::regex_match(path, m, std::regex(R"(/v1/mods/(\d+)/files)"))) {
      return json_reply({{"data", files_of(std::stoull(m[1]))}, {"pagination", {{"index", 0}}}});
    }
    if (req.method == "GET" && std::regex_match(path, m, std::regex(R"(/v1/mods/(\d+)/files/(\d+))"))) {
      const nlohmann::json* file = find_file(std::stoull(m[2]));
      return file ? json_reply({{"data", *file}}) : not_found();
    }
    if (req.method == "GET" &&
        std::regex_match(path, m, std::regex(R"(/v1/mods/(\d+)/files/(\d+)/changelog)"))) {
      const auto found = changelogs_.find(fmt::format("{}/{}", m[1].str(), m[2].str()));
      return found != changelogs_.end() ? json_reply({{"data", found->second}}) : not_found();
    }
    const auto body = nlohmann::json::parse(req.body, nullptr, false);
    if (req.method == "POST" && path == "/v1/mods") {
      nlohmann::json data = nlohmann::json::array();
      for (const auto& id : body.at("modIds")) {
        if (const nlohmann::json* mod = find_mod(id.get<std::uint64_t>())) data.push_back(with_files(*mod));
      }
      return json_reply({{"data", data}});
    }
    if (req.method == "POST" && path == "/v1/mods/files") {
      nlohmann::json data = nlohmann::json::array();
      for (const auto& id : body.at("fileIds")) {
        if (const nlohmann::json* file = find_file(id.get<std::uint64_t>())) data.push_back(*file);
      }
      return json_reply({{"data", data}});
    }
    if (req.method == "POST" && path == "/v1/fingerprints") {
      nlohmann::json matches = nlohmann::json::array();
      nlohmann::json matched = nlohmann::json::array();
      for (const auto& fingerprint : body.at("fingerprints")) {
        for (const nlohmann::json& file : files_) {
          if (file.value("fileFingerprint", 0u) != fingerprint.get<std::uint32_t>()) continue;
          matches.push_back(
              {{"id", file.at("modId")}, {"file", file}, {"latestFiles", nlohmann::json::array()}});
          matched.push_back(fingerprint);
        }
      }
      return json_reply({{"data",
                          {{"isCacheBuilt", true},
                           {"exactMatches", matches},
                           {"exactFingerprints", matched},
                           {"partialMatches", nlohmann::json::array()},
                           {"installedFingerprints", body.at("fingerprints")},
                           {"unmatchedFingerprints", nlohmann::json::array()}}}});
    }
    return not_found();
  }

  const nlohmann::json* find_mod(std::uint64_t id) const {
    for (const nlohmann::json& mod : mods_) {
      if (mod.at("id") == id) return &mod;
    }
    return nullptr;
  }
  const nlohmann::json* find_file(std::uint64_t id) const {
    for (const nlohmann::json& file : files_) {
      if (file.at("id") == id) return &file;
    }
    return nullptr;
  }
  nlohmann::json files_of(std::uint64_t mod_id) const {
    nlohmann::json list = nlohmann::json::array();
    for (const nlohmann::json& file : files_) {
      if (file.at("modId") == mod_id) list.push_back(file);
    }
    return list;
  }
  nlohmann::json with_files(nlohmann::json mod) const {
    mod["latestFiles"] = files_of(mod.at("id").get<std::uint64_t>());
    return mod;
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<nlohmann::json> mods_;
  std::vector<nlohmann::json> files_;
  std::map<std::string, std::string> changelogs_;
  std::map<std::string, std::deque<Reply>> queued_;
  std::vector<Request> requests_;
};

}  // namespace corvane::testing

#include "platform/web/Server.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#ifndef MORVANELL_WEB_ASSETS_DIR
#define MORVANELL_WEB_ASSETS_DIR "platform/web/assets"
#endif

namespace web {

std::string builtInAssetsDir() { return MORVANELL_WEB_ASSETS_DIR; }

namespace {

// Reads why binding addr:port fails, for the error text (the HTTP library only says "no").
std::string bindFailureReason(const std::string& address, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  if (int rc = getaddrinfo(address.c_str(), service.c_str(), &hints, &found); rc != 0)
    return std::string("bad bind address: ") + gai_strerror(rc);
  std::string reason = "unknown reason";
  for (addrinfo* a = found; a; a = a->ai_next) {
    int fd = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (fd < 0) { reason = std::strerror(errno); continue; }
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0) {
      reason = errno == EADDRINUSE ? "the port is already in use" : std::strerror(errno);
    }
    ::close(fd);
  }
  freeaddrinfo(found);
  return reason;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

struct Server::Impl {
  ServerConfig config;
  httplib::Server http;
  std::thread listener;
  int boundPort = 0;
  mutable std::mutex mutex;
  std::condition_variable stopped;
  std::mutex stopMutex;
  bool started = false;
  bool stopping = false;
  bool stopSent = false;
  bool listenerDone = false;

  explicit Impl(ServerConfig c) : config(std::move(c)) {}

  void routes() {
    // SO_REUSEADDR only: a second server on a taken port must fail, not share it.
    http.set_socket_options([](int sock) {
      int yes = 1;
      ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    int threads = config.threads > 0
                      ? config.threads
                      : std::max(16, 4 * static_cast<int>(std::thread::hardware_concurrency()));
    http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };

    auto assets = std::filesystem::path(config.assetsDir);
    http.Get("/", [assets](const httplib::Request&, httplib::Response& res) {
      res.set_header("Cache-Control", "no-cache");
      res.set_content(readFile(assets / "index.html"), "text/html; charset=utf-8");
    });
    http.set_mount_point("/assets", config.assetsDir,
                         {{"Cache-Control", "public, max-age=86400"}});
    http.set_file_extension_and_mimetype_mapping("js", "text/javascript; charset=utf-8");
    http.set_file_extension_and_mimetype_mapping("css", "text/css; charset=utf-8");
  }
};

Server::Server(ServerConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {}

Server::~Server() {
  stop();
  if (impl_->listener.joinable()) impl_->listener.join();
}

void Server::start() {
  auto& d = *impl_;
  std::lock_guard lock(d.mutex);
  if (d.started) throw ServerError("the server is already started");
  const auto& c = d.config;
  if (c.port < 0 || c.port > 65535)
    throw ServerError("invalid port " + std::to_string(c.port) + ": use a number from 1 to 65535");
  if (!std::filesystem::is_regular_file(std::filesystem::path(c.assetsDir) / "index.html"))
    throw ServerError("the browser client's files are missing: no index.html in \"" + c.assetsDir + "\"");
  d.routes();
  if (c.port == 0) {
    d.boundPort = d.http.bind_to_any_port(c.bindAddress);
    if (d.boundPort <= 0)
      throw ServerError("cannot listen on " + c.bindAddress + ": " + bindFailureReason(c.bindAddress, 0));
  } else {
    if (!d.http.bind_to_port(c.bindAddress, c.port))
      throw ServerError("cannot listen on " + c.bindAddress + ":" + std::to_string(c.port) + ": " +
                        bindFailureReason(c.bindAddress, c.port));
    d.boundPort = c.port;
  }
  d.started = true;
  d.listener = std::thread([&d] {
    d.http.listen_after_bind();
    std::lock_guard lock(d.mutex);
    d.stopping = true;
    d.listenerDone = true;
    d.stopped.notify_all();
  });
}

void Server::wait() {
  auto& d = *impl_;
  std::unique_lock lock(d.mutex);
  d.stopped.wait(lock, [&d] { return d.stopping; });
}

void Server::stop() {
  auto& d = *impl_;
  std::lock_guard stopLock(d.stopMutex);
  {
    std::lock_guard lock(d.mutex);
    d.stopping = true;
    d.stopped.notify_all();
    if (!d.started || d.stopSent) return;
  }
  // The library ignores a stop before its listening loop has begun, so wait for the loop (or its
  // end) and stop it exactly once.
  for (;;) {
    if (d.http.is_running()) {
      d.http.stop();
      break;
    }
    std::unique_lock lock(d.mutex);
    if (d.listenerDone) break;
    d.stopped.wait_for(lock, std::chrono::milliseconds(1));
  }
  std::lock_guard lock(d.mutex);
  d.stopSent = true;
}

bool Server::running() const { return impl_->http.is_running(); }
int Server::port() const { return impl_->boundPort; }
const ServerConfig& Server::config() const { return impl_->config; }

}  // namespace web

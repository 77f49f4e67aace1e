#pragma once
// The HTTP server of the browser client: the start page and the client's files from the assets
// folder, the sessions with their forms (the JSON protocol under /api/), shared pictures under
// /img/ and each session's cache files under /cache/. The HTTP library stays inside Server.cpp.
//
// A session begins with a browser's first request: a random 128-bit id in an HttpOnly,
// SameSite=Strict cookie, and a per-session token that every event request carries in the
// X-Token header. Requests of one session run one at a time. A session ends when it restarts,
// after `sessionTimeout` without requests, or when the server stops.
#include <chrono>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

namespace web {

class Application;

// The folder the browser client's files (index.html, CSS, JavaScript) were built from; the run
// script and the program use it when no other folder is configured.
std::string builtInAssetsDir();

struct ServerConfig {
  int port = 8080;                      // 0 picks a free port (tests); see Server::port()
  std::string bindAddress = "0.0.0.0";
  std::string assetsDir = builtInAssetsDir();
  // Request threads. A browser's keep-alive connection holds one while it is open, so there are
  // enough for every desk's connections; 0: 128, or 8 per processor when that is more.
  int threads = 0;
  // What sessions are made of; nullptr: the program's registrations (web::application()).
  Application* application = nullptr;
  // A session without requests for this long ends (the browser then reloads into a new one).
  std::chrono::seconds sessionTimeout{600};
  // Where the sessions' cache folders are made; empty: <temp>/morvanell-cache.
  std::string cacheDir;
  // The largest request body accepted (larger ones get 413).
  size_t maxBody = 1 << 20;
  // The largest file an upload request may carry (an upload control may allow less).
  size_t maxUpload = 32 << 20;
};

// Thrown by Server::start when the server cannot listen (bad port, port in use, missing assets).
class ServerError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class Server {
public:
  explicit Server(ServerConfig config);
  ~Server();  // stops and joins
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds the port and starts answering on background threads. Throws ServerError with a clear
  // text when the port is invalid or taken or the assets folder is missing.
  void start();
  // Blocks until stop() is called (from any thread).
  void wait();
  // Stops listening and ends the request threads. Safe to call from any thread (a thread that
  // watches SIGINT/SIGTERM), more than once, and before or after start().
  void stop();

  bool running() const;
  int port() const;  // the port actually bound (after start)
  const ServerConfig& config() const;
  // Sessions alive now.
  size_t sessionCount() const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace web

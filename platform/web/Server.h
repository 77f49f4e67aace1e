#pragma once
// The HTTP server of the browser client: it serves the client's start page and static files from
// the assets folder. The HTTP library stays inside Server.cpp.
#include <memory>
#include <stdexcept>
#include <string>

namespace web {

// The folder the browser client's files (index.html, CSS, JavaScript) were built from; the run
// script and the program use it when no other folder is configured.
std::string builtInAssetsDir();

struct ServerConfig {
  int port = 8080;                      // 0 picks a free port (tests); see Server::port()
  std::string bindAddress = "0.0.0.0";
  std::string assetsDir = builtInAssetsDir();
  int threads = 0;                      // request threads; 0 = a sensible default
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

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace web

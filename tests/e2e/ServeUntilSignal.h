#pragma once
// What the browser tests' servers share: serve until SIGINT or SIGTERM, after printing
// "LISTENING <port>" for the test script.
#include "platform/web/Server.h"

#include <csignal>
#include <cstdio>
#include <thread>

inline int ServeUntilSignal(const web::ServerConfig& config) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  web::Server server(config);
  try {
    server.start();
  } catch (const web::ServerError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::printf("LISTENING %d\n", server.port());
  std::fflush(stdout);
  std::thread watcher([&] {
    int sig = 0;
    sigwait(&signals, &sig);
    server.stop();
  });
  watcher.detach();
  server.wait();
  return 0;
}

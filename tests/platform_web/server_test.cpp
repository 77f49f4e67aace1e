/*
 * Exercises web::Server end to end through a loopback configuration whose default port of 0 leaves
 * the choice to start(), as the positive port() afterwards shows. One test fetches the start page
 * and a script asset with an httplib client and checks their cache headers and that a dot-dot path
 * stays inside the assets folder. Another expects ServerError from start() for a taken port,
 * out-of-range ports and a missing assets folder. The last checks that stop() from another thread
 * ends wait(), and that stop() may be called twice or before start().
 */
#include "platform/web/Server.h"

#include <httplib.h>
#include <gtest/gtest.h>

#include <thread>

namespace {

// Four threads and a loopback bind keep the tests local; the clash test passes the first server's
// reported port back in here to force a taken port.
web::ServerConfig testConfig(int port = 0) {
  web::ServerConfig c;
  c.port = port;
  c.bindAddress = "127.0.0.1";
  c.threads = 4;
  return c;
}

TEST(Server, ServesStartPageAndAssets) {
  web::Server server(testConfig());
  server.start();
  ASSERT_GT(server.port(), 0);
  httplib::Client client("127.0.0.1", server.port());
  auto page = client.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("/assets/app.js?v="), std::string::npos);
  EXPECT_EQ(page->get_header_value("Cache-Control"), "no-cache");
  auto js = client.Get("/assets/app.js");
  ASSERT_TRUE(js);
  EXPECT_EQ(js->status, 200);
  EXPECT_NE(js->get_header_value("Content-Type").find("javascript"), std::string::npos);
  EXPECT_NE(js->get_header_value("Cache-Control").find("max-age"), std::string::npos);
  // A path that climbs out of the assets folder gets 404, so the server never returns a file above
  // that folder.
  auto outside = client.Get("/assets/../CMakeLists.txt");
  ASSERT_TRUE(outside);
  EXPECT_EQ(outside->status, 404);
  server.stop();
}

TEST(Server, StartFailsClearlyOnBadOrTakenPort) {
  web::Server first(testConfig());
  first.start();
  web::Server second(testConfig(first.port()));
  try {
    second.start();
    FAIL() << "a second server listened on a taken port";
  } catch (const web::ServerError& e) {
    EXPECT_NE(std::string(e.what()).find("in use"), std::string::npos) << e.what();
  }
  // Both a negative port and one above 65535 are refused at start(), not when the Server is built.
  for (int bad : {-1, 70000}) {
    web::Server s(testConfig(bad));
    EXPECT_THROW(s.start(), web::ServerError);
  }
  auto missing = testConfig();
  missing.assetsDir = "/nonexistent/assets";
  web::Server noAssets(missing);
  EXPECT_THROW(noAssets.start(), web::ServerError);
}

TEST(Server, StopFromAnotherThreadEndsWait) {
  for (int i = 0; i < 5; ++i) {  // stop right after start must not be lost
    web::Server server(testConfig());
    server.start();
    std::thread watcher([&] { server.stop(); });
    // wait() has to return whether stop() ran before it or during it; a lost stop would hang the
    // test here.
    server.wait();
    watcher.join();
    server.stop();  // twice is fine
  }
  web::Server never(testConfig());
  never.stop();  // before start is fine
}

}  // namespace

// The JSON protocol over HTTP: sessions and cookies, tokens, refused requests, cache files,
// compression, restart, time-out and shutdown.
#include "TestForms.h"

#include "platform/web/Server.h"

#include <httplib.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <thread>

using namespace webtest;
using nlohmann::json;

namespace {

// Where tests leave their cache folders.
std::string testCacheDir() {
  // Computed once per process. The process id keeps concurrent runs from sharing a folder.
  static std::string dir = (std::filesystem::temp_directory_path() / ("mw-web-test-" + std::to_string(getpid()))).string();
  return dir;
}

// A browser: keeps its session cookie and token.
class Browser {
public:
  explicit Browser(int port) : http_("127.0.0.1", port) {}

  // Every reply is checked for a new session cookie, so the browser follows whatever the server
  // sets.
  httplib::Result get(const std::string& path) {
    auto r = http_.Get(path, headers());
    keepCookie(r);
    return r;
  }
  // A missing token leaves `token` empty, so later posts go without one.
  json boot() {
    auto r = post("/api/boot", "{}");
    EXPECT_EQ(r->status, 200) << r->body;
    json j = json::parse(r->body);
    token = j.value("token", "");
    return j;
  }
  // `withToken` false lets a test send an event without the token while keeping the cookie.
  httplib::Result post(const std::string& path, const std::string& body, bool withToken = true) {
    auto h = headers();
    if (withToken && !token.empty()) h.emplace("X-Token", token);
    auto r = http_.Post(path, h, body, "application/json");
    keepCookie(r);
    return r;
  }
  // Clicks control `id` after sending `values`.
  httplib::Result click(int id, const json& values = json::object()) {
    // Values are keyed by control id as a string and applied before the event runs.
    return post("/api/event", json{{"v", values}, {"e", {{"t", "click"}, {"id", id}}}}.dump());
  }
  std::string cookie;
  std::string token;
  httplib::Client& http() { return http_; }

private:
  httplib::Headers headers() const {
    httplib::Headers h;
    // The session cookie is named MWSID.
    if (!cookie.empty()) h.emplace("Cookie", "MWSID=" + cookie);
    return h;
  }
  void keepCookie(const httplib::Result& r) {
    // A failed connection gives an empty result, which is skipped.
    if (!r) return;
    std::string set = r->get_header_value("Set-Cookie");
    // Only a cookie that begins with "MWSID=" is taken; other cookies leave the stored one alone.
    if (set.rfind("MWSID=", 0) != 0) return;
    // Offset 6 skips "MWSID=". Without a ';', find gives npos and substr takes the rest of the
    // header.
    cookie = set.substr(6, set.find(';') - 6);
  }
  httplib::Client http_;
};

// The id of the control named `name` in a form tree of the answer.
int findId(const json& node, const std::string& name) {
  // Unlike the search in the upload test, a match also needs an `id` field.
  if (node.is_object()) {
    if (node.value("n", "") == name && node.contains("id")) return node["id"];
    for (auto& [k, v] : node.items())
      if (int id = findId(v, name)) return id;
  } else if (node.is_array()) {
    for (auto& v : node)
      if (int id = findId(v, name)) return id;
  }
  return 0;
}

// Returns "<unchanged>" when the answer has no change entry for the control.
std::string captionOf(const json& answer, int id) {
  for (auto& c : answer["changes"])
    if (c["id"] == id) return c.value("cap", "");
  return "<unchanged>";
}

class Protocol : public ::testing::Test {
protected:
  Protocol() {
    trace().clear();
    web::ServerConfig c;
    c.port = 0;
    c.bindAddress = "127.0.0.1";
    c.threads = 4;
    c.application = &testApp();
    c.cacheDir = testCacheDir();
    // A 64 KB body limit; the 100 KB value in the oversized case must yield 413.
    c.maxBody = 64 * 1024;
    server = std::make_unique<web::Server>(c);
    server->start();
  }
  ~Protocol() override {
    // The server is stopped before its cache folder is removed.
    server.reset();
    std::error_code ec;
    std::filesystem::remove_all(testCacheDir(), ec);
  }
  std::unique_ptr<web::Server> server;
};

TEST_F(Protocol, FirstRequestMakesASessionWithAStrictCookie) {
  Browser b(server->port());
  auto page = b.get("/");
  ASSERT_TRUE(page);
  std::string cookie = page->get_header_value("Set-Cookie");
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
  EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
  EXPECT_EQ(b.cookie.size(), 32u);  // 128 random bits
  json j = b.boot();
  EXPECT_EQ(j["token"].get<std::string>().size(), 32u);
  EXPECT_EQ(j["title"], "Test club");
  EXPECT_EQ(j["cmds"][0]["c"], "show");
  EXPECT_EQ(j["cmds"][0]["form"]["main"], true);
  // Boot used the session made by the page request rather than opening a second one.
  EXPECT_EQ(server->sessionCount(), 1u);
  b.get("/");  // the same browser keeps its session
  EXPECT_EQ(server->sessionCount(), 1u);
}

TEST_F(Protocol, EventsRunWithTheirValuesAndAnswerTheChanges) {
  Browser b(server->port());
  json boot = b.boot();
  int name = findId(boot, "edtName"), greet = findId(boot, "btnGreet"), result = findId(boot, "lblResult");
  auto r = b.click(greet, {{std::to_string(name), "Huda"}});
  ASSERT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(captionOf(json::parse(r->body), result), "Hello Huda");
}

TEST_F(Protocol, BadRequestsAre4xxAndChangeNothing) {
  Browser a(server->port()), b(server->port());
  json bootA = a.boot();
  json bootB = b.boot();
  int nameA = findId(bootA, "edtName"), greetA = findId(bootA, "btnGreet"), greetB = findId(bootB, "btnGreet");
  int resultA = findId(bootA, "lblResult");
  struct Case {
    const char* what;
    std::function<httplib::Result()> send;
    int status;
  } cases[] = {
      {"no token", [&] { return a.post("/api/event", json{{"e", {{"t", "click"}, {"id", greetA}}}}.dump(), false); }, 403},
      {"wrong token", [&] {
         // A valid cookie paired with another session's token is refused, because a token belongs
         // to its session.
         auto h = httplib::Headers{{"Cookie", "MWSID=" + a.cookie}, {"X-Token", b.token}};
         return a.http().Post("/api/event", h, json{{"e", {{"t", "click"}, {"id", greetA}}}}.dump(), "application/json");
       }, 403},
      {"no session", [&] { return httplib::Client("127.0.0.1", server->port()).Post("/api/event", "{}", "application/json"); }, 410},
      {"malformed", [&] { return a.post("/api/event", "{\"e\": {\"t\": \"click\", \"id\": "); }, 400},
      {"not an object", [&] { return a.post("/api/event", "[1,2]"); }, 400},
      {"unknown event", [&] { return a.post("/api/event", json{{"e", {{"t", "hover"}, {"id", greetA}}}}.dump()); }, 400},
      {"unknown control", [&] { return a.click(987654321, {{std::to_string(nameA), "x"}}); }, 400},
      {"another session's button", [&] { return a.click(greetB, {{std::to_string(nameA), "x"}}); }, 400},
      {"bad value", [&] { return a.click(greetA, {{std::to_string(nameA), 1.5}}); }, 400},
      {"bad id", [&] { return a.click(greetA, {{"edtName", "x"}}); }, 400},
      {"oversized", [&] { return a.click(greetA, {{std::to_string(nameA), std::string(100 * 1024, 'x')}}); }, 413},
  };
  for (auto& c : cases) {
    auto r = c.send();
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, c.status) << c.what << ": " << r->body;
  }
  // Nothing changed and both sessions go on.
  auto r = a.click(greetA);
  // "Hello " with nothing after it shows the name is still empty: no refused request applied its
  // value.
  EXPECT_EQ(captionOf(json::parse(r->body), resultA), "Hello ");
  EXPECT_EQ(b.click(greetB)->status, 200);
  // No refusal ended or created a session.
  EXPECT_EQ(server->sessionCount(), 2u);
}

TEST_F(Protocol, CacheFilesAndPicturesGoOnlyToTheirSession) {
  Browser a(server->port()), b(server->port());
  json bootA = a.boot();
  b.boot();
  auto r = a.click(findId(bootA, "btnReport"));
  json answer = json::parse(r->body);
  std::string url;
  for (auto& c : answer["cmds"])
    if (c["c"] == "open") url = c["url"];
  // The file name's space arrives encoded as %20.
  ASSERT_NE(url.find("/report%201.pdf"), std::string::npos) << r->body;
  auto mine = a.get(url);
  ASSERT_EQ(mine->status, 200);
  EXPECT_EQ(mine->body, "%PDF-1.4 member list");
  EXPECT_EQ(mine->get_header_value("Content-Type"), "application/pdf");
  // Another session gets 404, not 403, for the same address.
  EXPECT_EQ(b.get(url)->status, 404);
  std::string base = url.substr(0, url.rfind('/') + 1);
  // A plain extra file name and path escapes, both encoded and literal, are all answered 404.
  for (std::string path : {base + "link.pdf", base + "..%2F..%2F..%2Fetc%2Fhostname", base + "%2E%2E",
                           base + "../../etc/hostname", std::string("/cache/../etc/hostname")})
    EXPECT_EQ(a.get(path)->status, 404) << path;

  std::string src;
  // Finds the picture's source address anywhere in the boot tree.
  std::function<void(const json&)> walk = [&](const json& n) {
    if (n.is_object() && n.value("n", "") == "imgPhoto") src = n.value("src", "");
    if (n.is_structured())
      for (auto& [k, v] : n.items()) walk(v);
  };
  walk(bootA);
  ASSERT_FALSE(src.empty());
  auto picture = a.get(src);
  EXPECT_EQ(picture->status, 200);
  EXPECT_EQ(picture->get_header_value("Content-Type"), "image/jpeg");
  EXPECT_EQ(b.get(src)->status, 404);
}

TEST_F(Protocol, LargeAnswersAreCompressed) {
  Browser a(server->port());
  a.get("/");
  httplib::Headers h{{"Cookie", "MWSID=" + a.cookie}, {"Accept-Encoding", "gzip"}};
  // Decompression is turned off to see the raw body and on again to read it as JSON.
  a.http().set_decompress(false);
  auto raw = a.http().Post("/api/boot", h, "{}", "application/json");
  ASSERT_EQ(raw->status, 200);
  EXPECT_EQ(raw->get_header_value("Content-Encoding"), "gzip");
  a.http().set_decompress(true);
  auto plain = a.http().Post("/api/boot", h, "{}", "application/json");
  EXPECT_TRUE(json::accept(plain->body)) << plain->body.substr(0, 80);
  // The compressed body is smaller than the decompressed one.
  EXPECT_LT(raw->body.size(), plain->body.size());
}

TEST_F(Protocol, RestartEndsTheSessionAndClearsTheCookie) {
  Browser a(server->port());
  json boot = a.boot();
  std::string old = a.cookie;
  auto r = a.click(findId(boot, "btnRestart"));
  ASSERT_EQ(r->status, 200);
  EXPECT_NE(r->body.find("\"reload\""), std::string::npos);
  // Max-Age=0 tells the browser to drop the cookie.
  EXPECT_NE(r->get_header_value("Set-Cookie").find("Max-Age=0"), std::string::npos);
  EXPECT_EQ(server->sessionCount(), 0u);
  // Restoring the old cookie shows that the ended session answers 410.
  a.cookie = old;
  EXPECT_EQ(a.click(findId(boot, "btnGreet"))->status, 410);
  // Without a cookie, boot starts a new session with a new cookie.
  a.cookie.clear();
  a.boot();  // the reload: a new session
  EXPECT_NE(a.cookie, old);
  EXPECT_EQ(server->sessionCount(), 1u);
}

TEST_F(Protocol, ShutdownAndTimeOutFreeSessions) {
  Browser a(server->port()), b(server->port());
  a.boot();
  b.boot();
  // Stopping and waiting ends every session, so each module destructor has run, giving two traces.
  server->stop();
  server->wait();
  EXPECT_EQ(std::count(trace().begin(), trace().end(), "module-"), 2);

  trace().clear();
  // Same settings with a one-second time-out. The first server is stopped, and its cache folder is
  // reused.
  web::ServerConfig c = server->config();
  c.sessionTimeout = std::chrono::seconds(1);
  web::Server quick(c);
  quick.start();
  Browser idle(quick.port());
  idle.boot();
  EXPECT_EQ(quick.sessionCount(), 1u);
  // Polls for up to five seconds in 100 ms steps until the idle session expires.
  for (int i = 0; i < 50 && quick.sessionCount() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(quick.sessionCount(), 0u);
  // Once the session has expired, any event gets 410, whatever control id it names.
  EXPECT_EQ(idle.click(1)->status, 410);
}

}  // namespace

// A data grid on a 100,000-row dataset (SQLite): the answer that brings the grid with its first
// page to the browser, and each further page the browser asks for as the user scrolls, in the
// session and over HTTP.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <random>

#include "platform/data/Connection.h"
#include "platform/data/Dataset.h"
#include "platform/web/Grid.h"
#include "platform/web/Server.h"
#include "platform/web/Session.h"

namespace {

constexpr int kRows = 100000;

std::string databaseFile() {
  static std::string file = [] {
    auto path = (std::filesystem::temp_directory_path() / ("bench-grid-" + std::to_string(getpid()) + ".db")).string();
    data::ConnectionParams p;
    p.database = path;
    p.create = true;
    auto db = data::connect(p);
    db->execute("CREATE TABLE Members (Member_id INTEGER PRIMARY KEY, Name VARCHAR(40), Joined INTEGER, "
                "Nat_id INTEGER, Active SMALLINT, Balance NUMERIC(19,4), Phone VARCHAR(20))");
    db->execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kRows) +
                ") INSERT INTO Members SELECT i, 'Member ' || i, 20240101 + (i % 28), 1 + i % 3, i % 2, "
                "(i % 500) * 1.25, '05' || (10000000 + i) FROM n");
    std::atexit([] { std::filesystem::remove(file); });
    return path;
  }();
  return file;
}

class GridForm : public web::Form {
public:
  explicit GridForm(web::Session& s) : Form(s, "GridForm") {
    connection = data::connect("Engine=SQLite;Data Source=" + data::quoteConnectionValue(databaseFile()));
    db = std::make_unique<data::Dataset>("db");
    db->setConnection(connection.get());
    db->setCommandText("Select * From Members Order By Member_id");
    db->open();
    grid = new web::DBGrid(this, "G");
    grid->setAlign(web::Align::Client);
    grid->setDataSet(db.get());
  }
  std::unique_ptr<data::Connection> connection;
  std::unique_ptr<data::Dataset> db;
  web::DBGrid* grid;
};

web::Application& app() {
  static web::Application a = [] {
    web::Application x;
    x.setMainForm<GridForm>();
    return x;
  }();
  return a;
}

// The answer a browser gets when it (re)loads the page: the form with the grid's columns and the
// page of rows around its current record.
void BM_GridFirstPage(benchmark::State& state) {
  web::Session session(app(), {});
  session.start();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string answer = session.boot();
    bytes = answer.size();
    benchmark::DoNotOptimize(answer);
  }
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_GridFirstPage)->Unit(benchmark::kMillisecond);

// The whole opening of such a screen: the session, the form, its dataset read (100,000 rows) and
// the first answer.
void BM_GridScreenOpen(benchmark::State& state) {
  for (auto _ : state) {
    web::Session session(app(), {});
    session.start();
    benchmark::DoNotOptimize(session.boot());
  }
}
BENCHMARK(BM_GridScreenOpen)->Unit(benchmark::kMillisecond)->Iterations(10);

web::ClientRequest pageRequest(web::DBGrid& g, int from) {
  web::ClientRequest req{{}, web::EventType::Custom, true, g.id()};
  req.name = "rows";
  req.args.items = {{"v", static_cast<int64_t>(g.rowsVersion())}, {"f", static_cast<int64_t>(from)},
                    {"n", static_cast<int64_t>(web::DBGrid::kPageSize)}};
  return req;
}

// One page of 100 rows anywhere in the dataset, as the scrolling browser asks for it.
void BM_GridPage(benchmark::State& state) {
  web::Session session(app(), {});
  session.start();
  auto* form = dynamic_cast<GridForm*>(session.mainForm());
  session.boot();
  std::mt19937 random(7);
  size_t bytes = 0;
  for (auto _ : state) {
    int from = static_cast<int>(random() % (kRows / web::DBGrid::kPageSize)) * web::DBGrid::kPageSize;
    std::string answer = session.handle(pageRequest(*form->grid, from));
    bytes = answer.size();
    benchmark::DoNotOptimize(answer);
  }
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_GridPage)->Unit(benchmark::kMillisecond);

// The same over HTTP with keep-alive: the start page's boot, then pages, as a browser does.
void BM_GridOverHttp(benchmark::State& state) {
  web::ServerConfig c;
  c.port = 0;
  c.bindAddress = "127.0.0.1";
  c.application = &app();
  web::Server server(c);
  server.start();
  httplib::Client http("127.0.0.1", server.port());
  http.set_keep_alive(true);
  http.set_tcp_nodelay(true);
  httplib::Headers headers{{"Accept-Encoding", "gzip"}};
  auto boot = http.Post("/api/boot", headers, "{}", "application/json");
  std::string cookie = boot->get_header_value("Set-Cookie");
  headers.emplace("Cookie", cookie.substr(0, cookie.find(';')));
  auto j = nlohmann::json::parse(boot->body);
  headers.emplace("X-Token", j["token"].get<std::string>());
  int grid = 0, version = 0;
  for (auto& cmd : j["cmds"])
    if (cmd.contains("form"))
      for (auto& c : cmd["form"]["ch"])
        if (c.value("k", "") == "dbgrid") grid = c["id"], version = c["ver"];
  std::mt19937 random(7);
  for (auto _ : state) {
    if (state.range(0) == 0) {
      auto r = http.Post("/api/boot", headers, "{}", "application/json");
      benchmark::DoNotOptimize(r->body);
    } else {
      int from = static_cast<int>(random() % (kRows / web::DBGrid::kPageSize)) * web::DBGrid::kPageSize;
      nlohmann::json e{{"e", {{"t", "x"}, {"id", grid}, {"n", "rows"}, {"a", {{"v", version}, {"f", from}, {"n", 100}}}}}};
      auto r = http.Post("/api/event", headers, e.dump(), "application/json");
      if (!r || r->status != 200) state.SkipWithError("the page request failed");
    }
  }
  server.stop();
}
BENCHMARK(BM_GridOverHttp)->Arg(0)->Arg(1)->ArgName("page")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// A screen's whole print road on a normal large case: a two-language template of 1,000 rows loaded
// from the session's Reports folder with LoadReportBiDi (mirrored), the firm variables, the rows of
// a forms' dataset on SQLite through TReportDataSet, prepared, written to the session's cache
// folder and shown in the viewer by MyFrxShow.
//   build/bench/bench_loaders
//   /usr/bin/time -v build/bench/bench_loaders --benchmark_filter=PrintRoad   (memory peak)
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "core/CoreSession.h"
#include "core/DataFrTools.h"
#include "core/ReportDataSet.h"
#include "platform/data/Connection.h"
#include "platform/data/Dataset.h"
#include "platform/web/TestDriver.h"

namespace {

namespace fs = std::filesystem;

// The masterData band reads dataset "db", the name under which the loop adds the TReportDataSet.
// The group header's condition is Svc, and the rows, read in Pay_id order, keep each Svc value in
// one run of 250.
const char* kTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Payments">
  <page paper="A4">
    <pageHeader height="40">
      <text name="Firm" width="718" height="34" size="14" bold="true" hAlign="center" rtlReading="true">[_FirmName]</text>
    </pageHeader>
    <columnHeader height="24">
      <text name="H1" left="0" width="50" height="24" frame="all" hAlign="center">#</text>
      <text name="H2" left="50" width="230" height="24" frame="all" rtlReading="true">الاسم</text>
      <text name="H3" left="280" width="200" height="24" frame="all">Name</text>
      <text name="H4" left="480" width="80" height="24" frame="all">Time</text>
      <text name="H5" left="560" width="158" height="24" frame="all" hAlign="right">Amount</text>
    </columnHeader>
    <groupHeader height="22" condition="db.&quot;Svc&quot;">
      <text name="G" width="718" height="22" bold="true" rtlReading="true">الخدمة: [db."Svc"]</text>
    </groupHeader>
    <masterData name="Rows" dataset="db" height="22">
      <text name="C1" left="0" width="50" height="22" frame="all" hAlign="center">[Line#]</text>
      <text name="C2" left="50" width="230" height="22" frame="all" rtlReading="true">[db."Name_a"]</text>
      <text name="C3" left="280" width="200" height="22" frame="all">[db."Name_e"]</text>
      <text name="C4" left="480" width="80" height="22" frame="all">[Time2Str(db."Pay_time", True)]</text>
      <text name="C5" left="560" width="158" height="22" frame="all" hAlign="right" format="money">[db."Amount"]</text>
    </masterData>
    <groupFooter height="24">
      <text name="GS" left="560" width="158" height="22" frame="all" bold="true" hAlign="right" format="money">[SUM(db."Amount")]</text>
    </groupFooter>
    <pageFooter height="22">
      <text name="P" width="718" height="22" hAlign="center">[Page#] / [TotalPages#]</text>
    </pageFooter>
  </page>
</report>)";

// This empty main form exists so the application has one. The untimed cleanup closes every shown
// form except this one.
struct MainForm : web::Form {
  explicit MainForm(web::Session& s) : Form(s, "MainForm") {}
};

// Everything before the loop is untimed setup: a folder named after the process id, the template
// saved as Reports/Pay_List.fr3 inside it, the database, the core session and a driver with its
// cache folder. All of it sits in that one folder, so a single remove_all clears it at the end.
void BM_PrintRoad(benchmark::State& state) {
  const fs::path root = fs::temp_directory_path() / ("bench_loaders_" + std::to_string(::getpid()));
  fs::create_directories(root / "Reports");
  std::ofstream(root / "Reports" / "Pay_List.fr3") << kTemplate;

  data::ConnectionParams params;
  params.database = (root / "club.db").string();
  params.create = true;
  auto db = data::connect(params);
  db->execute("CREATE TABLE Pay (Pay_id INTEGER PRIMARY KEY, Svc VARCHAR(30), Name_a VARCHAR(60), "
              "Name_e VARCHAR(60), Pay_time INTEGER, Amount NUMERIC(19,4))");
  // The service is picked by quarter through svc[i * 4 / 1000]: ids 0 to 249 take the first, 250
  // to 499 the second, and so on to 750 to 999. Pay_time is 360 plus i modulo 900, so it runs from
  // 360 to 1259.
  const char* svc[] = {"سباحة", "كرة قدم", "تنس", "لياقة بدنية"};
  // The 1,000 inserts go into one transaction, committed before any report reads the table.
  db->begin();
  for (int i = 0; i < 1000; ++i)
    db->execute("INSERT INTO Pay VALUES (?, ?, ?, ?, ?, ?)",
                {data::Value(i), data::Value(svc[i * 4 / 1000]),
                 data::Value("أحمد محمد " + std::to_string(i)),
                 data::Value("Ahmed Mohammed " + std::to_string(i)), data::Value(360 + i % 900),
                 data::Value(data::Currency::fromRaw(1000000 + int64_t(i) * 1234))});
  db->commit();

  TCoreSession core;
  core.RTL = true;
  core.DatabasePath = root.string() + "/";
  core.UserInfo.User_id = 1;
  core.AppSetup.FirmName = "نادي مورفانيل الرياضي - Morvanell Sports Club";
  core.AppSetup.TimeAM_PM = true;
  // The scope lives until the function returns, so it covers every timed run.
  TCoreSessionScope scope(core);

  web::Application app;
  app.setMainForm<MainForm>();
  RegisterDataFrTools(app);
  web::SessionOptions options;
  options.cacheRoot = (root / "cache").string();
  web::TestDriver driver(app, options);

  data::Dataset q("Q1");
  q.setConnection(db.get());
  q.setCommandText("SELECT * FROM Pay ORDER BY Pay_id");
  // The dataset is opened once, outside the loop, and each run wraps the same open dataset in a
  // new TReportDataSet.
  q.open();

  int pages = 0;
  for (auto _ : state) {
    bool shown = false;
    driver.run([&] {
      report::Report rep;
      // A failed load returns with shown still false, which marks the benchmark as skipped after
      // the run.
      if (!LoadReportBiDi(rep, "Pay_List", true)) return;
      SetReportFirmVars(rep);
      TReportDataSet src(q);
      rep.addDataSource("db", src);
      rep.prepare();
      // pages keeps the count from the last run.
      pages = rep.pageCount();
      shown = DataFrTools().MyFrxShow(rep);
    });
    if (!shown) state.SkipWithError("the report was not shown");
    state.PauseTiming();
    // This untimed cleanup deletes the file the viewer wrote and closes every form except the main
    // one, so neither files nor forms pile up across iterations. The form list is copied first
    // because closing forms may change it.
    driver.run([&] {
      fs::remove(driver.session().cacheFolder() + "/" + DataFrTools().LastFileName());
      for (web::Form* f : std::vector<web::Form*>(driver.session().shownForms()))
        if (f != driver.session().mainForm()) f->close();
    });
    state.ResumeTiming();
  }
  state.counters["pages"] = pages;
  // kIsRate divides the total page count by the elapsed time, giving pages per second over all
  // iterations.
  state.counters["pages/s"] =
      benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
  // The dataset closes before its connection is released, and both happen before the folder
  // holding the database file is removed.
  q.close();
  db.reset();
  fs::remove_all(root);
}
BENCHMARK(BM_PrintRoad)->Name("PrintRoad/1000rows")->Unit(benchmark::kMillisecond);

}  // namespace

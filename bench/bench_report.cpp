// The report engine on a normal large case: a 1,000-row table in Arabic and English, grouped with
// sums, page numbers "of" the total (two passes), laid out and written to a PDF.
//   build/bench/bench_report            (pages per second in the "pages/s" column)
//   /usr/bin/time -v build/bench/bench_report --benchmark_filter=Full   (memory peak)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <unistd.h>

#include "platform/report/Report.h"

namespace {

// The template the benchmarks lay out: a group header keyed on db."Svc", a master band over
// dataset "db", a group footer with SUM and COUNT, a summary, and a footer using [TotalPages#].
// Every band is 718 wide and the five columns tile it from right to left: C5 at 0 (158 wide), C4
// at 158, C3 at 238, C2 at 438, C1 at 668, ending at 668 + 50 = 718. Each bracketed db."..." field
// must be one of the column names made in makeRows.
const char* kTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Members">
  <variables><variable name="FirmName" value="'نادي مورفانيل الرياضي - Morvanell Sports Club'"/></variables>
  <page paper="A4">
    <pageHeader height="40">
      <text name="Firm" width="718" height="34" size="14" bold="true" hAlign="center" rtlReading="true">[FirmName]</text>
    </pageHeader>
    <columnHeader height="24">
      <text name="H1" left="668" width="50" height="24" frame="all" fill="#DCE3EE" hAlign="center" vAlign="center">#</text>
      <text name="H2" left="438" width="230" height="24" frame="all" fill="#DCE3EE" hAlign="right" vAlign="center" rtlReading="true">الاسم</text>
      <text name="H3" left="238" width="200" height="24" frame="all" fill="#DCE3EE" vAlign="center">Name</text>
      <text name="H4" left="158" width="80" height="24" frame="all" fill="#DCE3EE" vAlign="center">Date</text>
      <text name="H5" left="0" width="158" height="24" frame="all" fill="#DCE3EE" hAlign="right" vAlign="center">Amount</text>
    </columnHeader>
    <groupHeader height="22" condition="db.&quot;Svc&quot;">
      <text name="G" width="718" height="22" bold="true" hAlign="right" vAlign="center" rtlReading="true">الخدمة: [db."Svc"] / Service [db."Svc_e"]</text>
    </groupHeader>
    <masterData name="Rows" dataset="db" height="22">
      <text name="C1" left="668" width="50" height="22" frame="all" hAlign="center" vAlign="center">[Line#]</text>
      <text name="C2" left="438" width="230" height="22" frame="all" hAlign="right" vAlign="center" rtlReading="true">[db."Name_a"]</text>
      <text name="C3" left="238" width="200" height="22" frame="all" vAlign="center">[db."Name_e"]</text>
      <text name="C4" left="158" width="80" height="22" frame="all" vAlign="center" format="date" pattern="dd/mm/yyyy">[db."Paid"]</text>
      <text name="C5" left="0" width="158" height="22" frame="all" hAlign="right" vAlign="center" format="money">[db."Amount"]</text>
    </masterData>
    <groupFooter height="24">
      <text name="GS" left="0" width="158" height="22" frame="all" bold="true" hAlign="right" vAlign="center" format="money">[SUM(db."Amount")]</text>
      <text name="GC" left="158" width="560" height="22" hAlign="right" vAlign="center" rtlReading="true">المجموع ([COUNT()])</text>
    </groupFooter>
    <reportSummary height="24">
      <text name="T" left="0" width="158" height="22" frame="all" bold="true" hAlign="right" vAlign="center" format="money">[SUM(db."Amount")]</text>
    </reportSummary>
    <pageFooter height="22">
      <text name="P" width="718" height="22" hAlign="center" vAlign="center">Page [Page#] of [TotalPages#]</text>
    </pageFooter>
  </page>
</report>)";

// Builds n rows whose six values are given in the same order as the column names. g = i * 4 / n
// puts the rows in four contiguous runs of equal length, one per service: with n = 1000, rows 0 to
// 249 get g = 0 and row 999 gets 999 * 4 / 1000 = 3. Since i < n, g never reaches 4, and with n =
// 0 no row is made and nothing is divided.
report::MemoryDataSource makeRows(int n) {
  report::MemoryDataSource db({"Svc", "Svc_e", "Name_a", "Name_e", "Paid", "Amount"});
  const char* svcA[] = {"سباحة", "كرة قدم", "تنس", "لياقة بدنية"};
  const char* svcE[] = {"Swimming", "Football", "Tennis", "Fitness"};
  const char* first[] = {"أحمد", "محمد", "خالد", "سعيد", "فهد", "عمر", "يوسف", "ماجد"};
  const char* firstE[] = {"Ahmed", "Mohammed", "Khaled", "Saeed", "Fahd", "Omar", "Yousef", "Majed"};
  for (int i = 0; i < n; ++i) {
    int g = i * 4 / n;
    // Both names join two first names and the row index, so every name is unique: i = 10 takes
    // first[10 % 8] = first[2] and first[(10 / 8) % 8] = first[1]. Dates cycle through 365
    // consecutive day values, and the amount grows by 1234 per row, widened to int64_t before the
    // multiply.
    db.addRow({svcA[g], svcE[g], std::string(first[i % 8]) + " " + first[(i / 8) % 8] + " " + std::to_string(i),
               std::string(firstE[i % 8]) + " " + firstE[(i / 8) % 8] + " " + std::to_string(i),
               report::Value::dateTime(45000 + i % 365), report::Value::money(1000000 + int64_t(i) * 1234)});
  }
  return db;
}

// Parses the template under the name "bench.fr3" and attaches the rows as "db", the dataset name
// that the template's bands and fields use.
void load(report::Report& r, report::MemoryDataSource& db) {
  r.loadFromXml(kTemplate, "bench.fr3");
  r.addDataSource("db", db);
}

// Times the whole path in each iteration: a fresh Report, the template parse, prepare and the PDF
// export. The process id in the file name keeps concurrent runs apart; every iteration overwrites
// the same file, which is removed once after the loop.
void BM_Report1000RowsToPdf(benchmark::State& state) {
  auto db = makeRows(1000);
  const std::string path = "/tmp/bench_report." + std::to_string(::getpid()) + ".pdf";
  int pages = 0;
  for (auto _ : state) {
    report::Report r;
    load(r, db);
    r.prepare();
    auto result = r.exportPdf(path);
    if (!result) state.SkipWithError(result.error.c_str());
    pages = r.pageCount();
  }
  std::remove(path.c_str());
  state.counters["pages"] = pages;
  // pages comes from the last iteration, and the rate counter divides pages × iterations by the
  // elapsed time: 30 pages over 10 iterations in 2 s reads 150 pages/s.
  state.counters["pages/s"] = benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Report1000RowsToPdf)->Name("Full/1000rows")->Unit(benchmark::kMillisecond);

// Loads once and times prepare alone, called again on the same Report in each iteration.
void BM_Prepare1000Rows(benchmark::State& state) {
  auto db = makeRows(1000);
  report::Report r;
  load(r, db);
  for (auto _ : state) r.prepare();
  state.counters["pages"] = r.pageCount();
}
BENCHMARK(BM_Prepare1000Rows)->Name("Prepare/1000rows")->Unit(benchmark::kMillisecond);

// Prepares once outside the loop, so only the writing of the PDF for the same prepared pages is
// timed.
void BM_Export1000Rows(benchmark::State& state) {
  auto db = makeRows(1000);
  report::Report r;
  load(r, db);
  r.prepare();
  const std::string path = "/tmp/bench_report_export." + std::to_string(::getpid()) + ".pdf";
  for (auto _ : state) {
    if (!r.exportPdf(path)) state.SkipWithError("export failed");
  }
  std::remove(path.c_str());
  state.counters["pages/s"] = benchmark::Counter(double(r.pageCount()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Export1000Rows)->Name("Export/1000rows")->Unit(benchmark::kMillisecond);

}  // namespace

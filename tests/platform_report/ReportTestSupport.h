#pragma once
// Helpers of the report engine's tests: a temporary folder, running the poppler tools on a PDF,
// and the data of the mixed Arabic and English fixture report (templates/mixed.fr3).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/report/Report.h"

namespace rtest {

inline std::string testDir() { return REPORT_TEST_DIR; }
inline std::string templatePath(const std::string& name) { return testDir() + "/templates/" + name; }

class TempDir {
public:
  TempDir() {
    char pattern[] = "/tmp/report-test.XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

// Runs a shell command and returns its standard output; status gets the exit status.
inline std::string run(const std::string& command, int* status = nullptr) {
  std::string out;
  std::FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = ::pclose(p);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

// The text of a PDF as pdftotext -layout reads it, without the bidi control characters it puts
// around right-to-left runs.
inline std::string pdfText(const std::string& pdf) {
  std::string text = run("pdftotext -layout '" + pdf + "' -");
  static const char* controls[] = {"\u200E", "\u200F", "\u202A", "\u202B", "\u202C", "\u202D",
                                   "\u202E", "\u2066", "\u2067", "\u2068", "\u2069"};
  for (const char* c : controls)
    for (size_t pos; (pos = text.find(c)) != std::string::npos;) text.erase(pos, std::string(c).size());
  return text;
}

inline report::Bytes fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return report::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The message of the error that preparing the report throws ("" and a test failure when none).
inline std::string prepareError(report::Report& r) {
  try {
    r.prepare();
  } catch (const report::Error& e) {
    return e.what();
  }
  ADD_FAILURE() << "prepared without an error";
  return {};
}

// The rows of the mixed fixture: payments in three services, and the member with a photo.
struct MixedData {
  report::MemoryDataSource db{{"Svc", "Name_a", "Name_e", "Amount"}};
  report::MemoryDataSource cust{{"Cust_id", "Cust_name", "Photo"}};
  MixedData() {
    struct Row { const char* svc; const char* ar; const char* en; int64_t amount; };
    const Row rows[] = {
        {"سباحة", "أحمد علي", "Ahmed Ali", 1500000},        {"سباحة", "محمد سالم", "Mohammed Salem", 1250000},
        {"سباحة", "خالد يوسف", "Khaled Yousef", 875000},    {"كرة قدم", "سعيد حسن", "Saeed Hassan", 2000000},
        {"كرة قدم", "فهد ناصر", "Fahd Nasser", 1999999},     {"كرة قدم", "عمر فاروق", "Omar Farouk", 500050},
        {"كرة قدم", "يوسف عادل", "Yousef Adel", 1000000},    {"تنس", "ماجد سعد", "Majed Saad", 3000000},
        {"تنس", "نادر كريم", "Nader Kareem", 2500000},       {"تنس", "هشام جمال", "Hisham Gamal", 125},
    };
    for (const Row& r : rows)
      db.addRow({r.svc, r.ar, r.en, report::Value::money(r.amount)});
    cust.addRow({int64_t(1042), "أحمد علي", fileBytes(templatePath("photo.jpg"))});
  }
  void attach(report::Report& rep) {
    rep.addDataSource("db", db);
    rep.addDataSource("cust", cust);
  }
};

}  // namespace rtest

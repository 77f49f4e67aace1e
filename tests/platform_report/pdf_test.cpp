// The PDF: text read back in logical order, fonts embedded, pages compared with reference images,
// pictures and QR codes, and exports that fail without leaving a file behind.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <thread>

#include "ReportTestSupport.h"
#include "platform/report/Report.h"

using report::Report;

namespace {

// Prepares the fixture, mirrored for a left-to-right reading when asked, and exports it.
std::string exportMixed(const rtest::TempDir& dir, bool mirrored, Report& r, rtest::MixedData& data) {
  r.loadFromFile(rtest::templatePath("mixed.fr3"));
  if (mirrored) report::mirrorLayout(r.model());
  data.attach(r);
  r.prepare();
  std::string pdf = dir.file(mirrored ? "mixed-ltr.pdf" : "mixed-rtl.pdf");
  auto result = r.exportPdf(pdf);
  EXPECT_TRUE(result) << result.error;
  return pdf;
}

TEST(ReportPdf, ArabicAndEnglishReadBackInLogicalOrderInBothDirections) {
  rtest::TempDir dir;
  for (bool mirrored : {false, true}) {
    Report r;
    rtest::MixedData data;
    std::string pdf = exportMixed(dir, mirrored, r, data);
    EXPECT_TRUE(r.warnings().empty()) << r.warnings().front();
    std::string text = rtest::pdfText(pdf);
    // pdftotext puts neutral characters between right-to-left words (": ", a digit) and the
    // parts of a lam-alef ligature by their places on the page, not in their logical order, so
    // the checks take whole words and phrases without them.
    for (const char* s : {"نادي مورفانيل الرياضي", "Morvanell Sports Club", "كشف المدفوعات للعضو أحمد علي",
                          "الخدمة", "سباحة", "كرة قدم", "أحمد علي", "محمد سالم", "Mohammed Salem",
                          "Khaled Yousef", "المجموع", "دفعات", "362.50", "550.00", "550.01", "1,462.52",
                          "صفحة", "Grand total", "MorvanellWeb"})
      EXPECT_NE(text.find(s), std::string::npos) << (mirrored ? "mirrored: " : "") << s << "\n" << text;
    // Every font is embedded (the "emb" column of pdffonts).
    std::string fonts = rtest::run("pdffonts '" + pdf + "'");
    int lines = 0;
    for (size_t pos = 0; (pos = fonts.find('\n', pos)) != std::string::npos; ++pos) ++lines;
    EXPECT_GT(lines, 3) << fonts;
    EXPECT_EQ(fonts.find(" no  "), std::string::npos) << fonts;
  }
}

TEST(ReportPdf, MirroringMovesColumnsToTheOtherSide) {
  rtest::TempDir dir;
  Report rtl, ltr;
  rtest::MixedData d1, d2;
  exportMixed(dir, false, rtl, d1);
  exportMixed(dir, true, ltr, d2);
  auto find = [](const Report& r, const std::string& name) {
    for (const auto& o : r.placedObjects())
      if (o.object == name) return o;
    return report::PlacedObject{};
  };
  const double margin = 10 * report::kPxPerMm, band = 190 * report::kPxPerMm;
  EXPECT_NEAR(find(rtl, "No").left, margin + 658, 1e-6);
  EXPECT_NEAR(find(ltr, "No").left, margin + band - 658 - 60, 1e-6);
  EXPECT_NEAR(find(ltr, "Amount").left, margin + band - 120, 1e-6);
  EXPECT_EQ(find(ltr, "NameA").text, "أحمد علي");
}

// Sessions print at the same time on their request threads; each report has its own fonts.
TEST(ReportPdf, ReportsPrintOnSeveralThreadsAtOnce) {
  rtest::TempDir dir;
  std::vector<std::thread> threads;
  std::vector<std::string> errors(4);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        Report r;
        rtest::MixedData data;
        r.loadFromFile(rtest::templatePath("mixed.fr3"));
        if (t % 2) report::mirrorLayout(r.model());
        data.attach(r);
        r.prepare();
        auto result = r.exportPdf(dir.file("t" + std::to_string(t) + ".pdf"));
        if (!result) errors[size_t(t)] = result.error;
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(errors[size_t(t)], "");
    std::string text = rtest::pdfText(dir.file("t" + std::to_string(t) + ".pdf"));
    EXPECT_NE(text.find("كشف المدفوعات للعضو أحمد علي"), std::string::npos) << text;
    EXPECT_NE(text.find("1,462.52"), std::string::npos) << text;
  }
}

// ---- reference images ----------------------------------------------------------------------

struct Image {
  cairo_surface_t* s = nullptr;
  explicit Image(const std::string& png) : s(cairo_image_surface_create_from_png(png.c_str())) {}
  ~Image() { cairo_surface_destroy(s); }
  bool ok() const { return cairo_surface_status(s) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(s); }
  int height() const { return cairo_image_surface_get_height(s); }
  uint32_t pixel(int x, int y) const {
    auto* row = cairo_image_surface_get_data(s) + size_t(y) * size_t(cairo_image_surface_get_stride(s));
    return reinterpret_cast<const uint32_t*>(row)[x];
  }
};

// The share of pixels that differ clearly (by more than a quarter of the scale in a channel);
// anti-aliasing and small shifts of a font version stay far below the limit used.
double differingShare(const Image& a, const Image& b) {
  if (a.width() != b.width() || a.height() != b.height()) return 1;
  long differing = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      uint32_t p = a.pixel(x, y), q = b.pixel(x, y);
      for (int c = 0; c < 24; c += 8)
        if (std::abs(int((p >> c) & 0xFF) - int((q >> c) & 0xFF)) > 64) {
          ++differing;
          break;
        }
    }
  return double(differing) / (double(a.width()) * a.height());
}

std::string renderPage(const std::string& pdf, const std::string& prefix) {
  int status = 0;
  rtest::run("pdftoppm -r 50 -png -f 1 -l 1 -singlefile '" + pdf + "' '" + prefix + "'", &status);
  EXPECT_EQ(status, 0);
  return prefix + ".png";
}

TEST(ReportPdf, PagesMatchTheReferenceImages) {
  rtest::TempDir dir;
  const bool update = std::getenv("MORVANELL_UPDATE_REFERENCES") != nullptr;
  std::vector<std::string> rendered;
  for (bool mirrored : {false, true}) {
    Report r;
    rtest::MixedData data;
    std::string pdf = exportMixed(dir, mirrored, r, data);
    std::string name = mirrored ? "mixed-ltr" : "mixed-rtl";
    std::string png = renderPage(pdf, dir.file(name));
    rendered.push_back(png);
    std::string reference = rtest::testDir() + "/reference/" + name + ".png";
    if (update) std::filesystem::copy_file(png, reference, std::filesystem::copy_options::overwrite_existing);
    Image got(png), want(reference);
    ASSERT_TRUE(got.ok() && want.ok()) << reference << " (MORVANELL_UPDATE_REFERENCES=1 writes it)";
    EXPECT_LT(differingShare(got, want), 0.003) << name << ": see " << png;
  }
  // The comparison sees a real difference: the two directions are far apart.
  Image a(rendered[0]), b(rendered[1]);
  EXPECT_GT(differingShare(a, b), 0.01);
}

// ---- pictures, QR codes and failures -------------------------------------------------------

std::string pictures(const std::string& file, const std::string& qr) {
  return R"(<report><page paper="A5">
    <reportTitle height="120">
      <picture name="FromFile" width="80" height="80" file=")" + file + R"("/>
      <picture name="FromField" left="100" width="80" height="80" fit="stretch" source="db.&quot;Photo&quot;"/>
      <qr name="Code" left="200" width="100" height="100" quietZone="2">)" + qr + R"(</qr>
      <text name="After" top="90" width="200" height="20">printed</text>
    </reportTitle></page></report>)";
}

TEST(ReportPdf, PicturesFromFilesAndFieldsAndQrCodes) {
  rtest::TempDir dir;
  std::filesystem::copy_file(rtest::templatePath("logo.png"), dir.file("logo.png"));
  report::MemoryDataSource db({"Photo"}, {{rtest::fileBytes(rtest::templatePath("photo.jpg"))}});
  Report r;
  r.loadFromXml(pictures("logo.png", "[db.\"Photo\" = Null] Member 7"), dir.file("Card.fr3"));
  r.addDataSource("db", db);
  r.prepare();
  EXPECT_TRUE(r.warnings().empty());
  for (const auto& o : r.placedObjects()) EXPECT_FALSE(o.empty) << o.object;
  std::string pdf = dir.file("card.pdf");
  ASSERT_TRUE(r.exportPdf(pdf));
  // The photo is embedded as the JPEG it is (DCT), the logo as pixels.
  std::string images = rtest::run("pdfimages -list '" + pdf + "'");
  EXPECT_NE(images.find("jpeg"), std::string::npos) << images;
  EXPECT_NE(images.find("image"), std::string::npos) << images;
}

TEST(ReportPdf, AMissingOrBrokenPictureIsLoggedAndPrintingGoesOn) {
  rtest::TempDir dir;
  report::Bytes broken = rtest::fileBytes(rtest::templatePath("photo.jpg"));
  broken.resize(broken.size() / 3);
  report::MemoryDataSource db({"Photo"}, {{broken}});
  Report r;
  std::vector<std::string> log;
  r.setLogSink([&](const std::string& line) { log.push_back(line); });
  r.loadFromXml(pictures("missing.png", std::string(3000, 'x')), dir.file("Card.fr3"));
  r.addDataSource("db", db);
  r.prepare();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log, r.warnings());
  EXPECT_NE(log[0].find("Card.fr3': picture 'FromFile' in band 'ReportTitle1': cannot open '" + dir.file("missing.png")), std::string::npos) << log[0];
  EXPECT_NE(log[1].find("picture 'FromField' in band 'ReportTitle1': broken JPEG data"), std::string::npos) << log[1];
  EXPECT_NE(log[2].find("qr 'Code' in band 'ReportTitle1': the text is too long for a QR code"), std::string::npos) << log[2];
  int empty = 0;
  for (const auto& o : r.placedObjects()) empty += o.empty;
  EXPECT_EQ(empty, 3);
  ASSERT_TRUE(r.exportPdf(dir.file("card.pdf")));
  EXPECT_NE(rtest::pdfText(dir.file("card.pdf")).find("printed"), std::string::npos);
}

TEST(ReportPdf, AFailedExportSaysWhyAndLeavesNoFile) {
  rtest::TempDir dir;
  Report r;
  r.loadFromXml(pictures("logo.png", "x"), "Card.fr3");
  report::MemoryDataSource db({"Photo"});
  r.addDataSource("db", db);
  auto notPrepared = r.exportPdf(dir.file("a.pdf"));
  EXPECT_FALSE(notPrepared);
  EXPECT_EQ(notPrepared.error, "Template 'Card.fr3': the report is not prepared");
  r.prepare();
  auto noFolder = r.exportPdf(dir.file("missing/a.pdf"));
  EXPECT_FALSE(noFolder);
  EXPECT_NE(noFolder.error.find("cannot write the PDF '" + dir.file("missing/a.pdf") + "': No such file or directory"), std::string::npos) << noFolder.error;
  // The rename over a folder fails at the very end: nothing is left of the temporary file.
  std::filesystem::create_directory(dir.file("taken.pdf"));
  auto taken = r.exportPdf(dir.file("taken.pdf"));
  EXPECT_FALSE(taken);
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("taken.pdf")));
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 0);
  // A good export replaces an older file whole.
  ASSERT_TRUE(r.exportPdf(dir.file("a.pdf")));
  ASSERT_TRUE(r.exportPdf(dir.file("a.pdf")));
  EXPECT_EQ(rtest::run("head -c 5 '" + dir.file("a.pdf") + "'"), "%PDF-");
}

}  // namespace

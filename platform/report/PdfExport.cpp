// Draws prepared pages into a PDF with cairo: text through Pango (fonts embedded as subsets, text
// selectable), lines, rectangles, pictures and QR codes. The file is written under a temporary
// name and renamed when complete, so a failed export never leaves a broken document behind.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <cairo-pdf.h>
#include <unistd.h>

#include "platform/report/ReportImpl.h"
#include "platform/report/TextLayout.h"

namespace report {

namespace {

// Items are placed in px of 1/96 inch, and PDF uses points of 1/72 inch, so 1 px is 0.75 pt.
constexpr double kPtPerPx = 72.0 / 96.0;

// error holds the errno of the first failed write and stays set for the rest of the export.
struct FileWriter {
  std::FILE* file = nullptr;
  int error = 0;
};

// Output callback for cairo. After one failure every later chunk fails too, so cairo stops
// writing. EIO is recorded when fwrite leaves errno at 0.
cairo_status_t writeChunk(void* closure, const unsigned char* data, unsigned int length) {
  auto* w = static_cast<FileWriter*>(closure);
  if (w->error) return CAIRO_STATUS_WRITE_ERROR;
  if (std::fwrite(data, 1, length, w->file) != length) {
    w->error = errno ? errno : EIO;
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

// The default fit stretches the picture to the box, KeepAspect uses the smaller scale, and Center
// keeps the natural size; the result is centred and clipped. Example: a 400×100 picture in a
// 200×100 box under KeepAspect scales by 0.5 and is drawn 200×50, starting 25 px down.
void drawPicture(cairo_t* cr, const Object& o, const Picture& pic, double x, double y, double w, double h) {
  const double pw = pic.width, ph = pic.height;
  double sx = w / pw, sy = h / ph;
  if (o.fit == Object::Fit::KeepAspect) sx = sy = std::min(sx, sy);
  else if (o.fit == Object::Fit::Center) sx = sy = 1;
  const double dw = pw * sx, dh = ph * sy;
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  cairo_translate(cr, x + (w - dw) / 2, y + (h - dh) / 2);
  cairo_scale(cr, sx, sy);
  cairo_set_source_surface(cr, pic.surface, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
}

void drawQr(cairo_t* cr, const Object& o, const QrCode& qr, double x, double y, double w, double h) {
  // Modules are square and sized from the smaller side of the box, with the quiet zone counted on
  // both sides. Example: size 21 with quiet zone 4 is 29 modules, so a 116 px box gives 4 px
  // modules.
  const int modules = qr.size + 2 * o.quietZone;
  const double m = std::min(w, h) / modules;
  const double ox = x + (w - m * modules) / 2 + m * o.quietZone;
  const double oy = y + (h - m * modules) / 2 + m * o.quietZone;
  for (int r = 0; r < qr.size; ++r) {
    for (int c = 0; c < qr.size;) {
      if (!qr.dark[size_t(r) * size_t(qr.size) + size_t(c)]) {
        ++c;
        continue;
      }
      // Each horizontal run of dark modules becomes one rectangle, and all of them are filled in a
      // single fill.
      int e = c;
      while (e < qr.size && qr.dark[size_t(r) * size_t(qr.size) + size_t(e)]) ++e;
      cairo_rectangle(cr, ox + c * m, oy + r * m, (e - c) * m, m);
      c = e;
    }
  }
  // With no colour set, the default Color is used.
  setSourceColor(cr, o.color.none ? Color{} : o.color);
  cairo_fill(cr);
}

void drawItem(cairo_t* cr, TextEngine& text, const PreparedItem& it) {
  const Object& o = *it.object;
  switch (o.type) {
    case Object::Type::Text:
      text.draw(cr, o, it.text, it.x, it.y, it.w, it.h);
      break;
    case Object::Type::Line:
      if (o.lineWidth <= 0 || o.color.none) break;
      cairo_move_to(cr, it.x, it.y);
      cairo_line_to(cr, it.x + it.w, it.y + it.h);
      cairo_set_line_width(cr, o.lineWidth);
      setSourceColor(cr, o.color);
      cairo_stroke(cr);
      break;
    case Object::Type::Rect:
      cairo_rectangle(cr, it.x, it.y, it.w, it.h);
      if (!o.fill.none) {
        setSourceColor(cr, o.fill);
        // fill_preserve keeps the path for the outline, and new_path below drops it when nothing
        // used it.
        cairo_fill_preserve(cr);
      }
      if (o.lineWidth > 0 && !o.color.none) {
        cairo_set_line_width(cr, o.lineWidth);
        setSourceColor(cr, o.color);
        cairo_stroke(cr);
      }
      cairo_new_path(cr);
      break;
    case Object::Type::Picture:
      if (it.picture) drawPicture(cr, o, *it.picture, it.x, it.y, it.w, it.h);
      break;
    case Object::Type::Qr:
      if (it.qr) drawQr(cr, o, *it.qr, it.x, it.y, it.w, it.h);
      break;
  }
}

// Numbers the temporary names, so concurrent exports in one process never share a file; the pid
// separates processes.
std::atomic<unsigned> exportCounter{0};

}  // namespace

ExportResult Report::exportPdf(const std::string& path) const {
  const std::string who = "Template '" + impl_->tmpl.fileName + "'";
  if (!impl_->isPrepared) return {false, who + ": the report is not prepared"};
  if (impl_->pages.empty()) return {false, who + ": the report has no pages"};

  // Output goes to a ".part-" name beside the target and is renamed to path only when everything
  // succeeded.
  const std::string temp = path + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(++exportCounter);
  FileWriter writer;
  writer.file = std::fopen(temp.c_str(), "wb");
  if (!writer.file)
    return {false, who + ": cannot write the PDF '" + path + "': " + std::strerror(errno)};

  const PreparedPage& first = impl_->pages.front();
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(
      writeChunk, &writer, first.width * kPtPerPx, first.height * kPtPerPx);
  if (!impl_->tmpl.title.empty())
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, impl_->tmpl.title.c_str());
  cairo_t* cr = cairo_create(surface);
  {
    TextEngine text;
    for (const PreparedPage& page : impl_->pages) {
      cairo_pdf_surface_set_size(surface, page.width * kPtPerPx, page.height * kPtPerPx);
      cairo_save(cr);
      cairo_scale(cr, kPtPerPx, kPtPerPx);  // drawing in px of 1/96 inch
      for (const PreparedItem& it : page.items) drawItem(cr, text, it);
      cairo_restore(cr);
      cairo_show_page(cr);
    }
  }
  cairo_status_t drawStatus = cairo_status(cr);
  cairo_destroy(cr);
  // Finishing sends the rest of the document through writeChunk, so the statuses and writer.error
  // are read only after it.
  cairo_surface_finish(surface);
  cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  // A surface error is reported in place of a drawing error.
  if (status == CAIRO_STATUS_SUCCESS) status = drawStatus;

  std::string error;
  // The first failure found is kept: a write error, then cairo's status, then flush, close and
  // rename.
  if (writer.error) error = std::strerror(writer.error);
  else if (status != CAIRO_STATUS_SUCCESS) error = cairo_status_to_string(status);
  if (std::fflush(writer.file) != 0 && error.empty()) error = std::strerror(errno);
  if (std::fclose(writer.file) != 0 && error.empty()) error = std::strerror(errno);
  if (error.empty() && std::rename(temp.c_str(), path.c_str()) != 0) error = std::strerror(errno);
  if (!error.empty()) {
    // The partial file is removed, so a failed export leaves path as it was.
    std::remove(temp.c_str());
    return {false, who + ": cannot write the PDF '" + path + "': " + error};
  }
  return {true, {}};
}

}  // namespace report

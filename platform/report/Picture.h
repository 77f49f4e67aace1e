#pragma once
// Pictures and QR codes of the report engine (internal to platform/report: includes cairo).
#include <memory>
#include <string>
#include <vector>

#include <cairo.h>

#include "platform/report/Value.h"

namespace report {

// A decoded picture ready to paint. A JPEG keeps its original bytes, which the PDF embeds as they
// are instead of the decoded pixels.
struct Picture {
  cairo_surface_t* surface = nullptr;
  int width = 0, height = 0;
  Picture() = default;
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  ~Picture();
};

// Decodes JPEG or PNG bytes. Returns null and sets error when the bytes are neither or broken.
std::shared_ptr<Picture> decodePicture(const Bytes& bytes, std::string& error);
// Reads a whole file; false and an error text when it cannot.
bool readFileBytes(const std::string& path, Bytes& out, std::string& error);

struct QrCode {
  int size = 0;                   // modules per side
  std::vector<unsigned char> dark;  // size * size, row by row
};
// Encodes text (UTF-8 bytes) at error level L, M, Q or H; null and an error when it cannot.
std::shared_ptr<QrCode> encodeQr(const std::string& text, char level, std::string& error);

}  // namespace report

/*
 * Decodes JPEG and PNG bytes into cairo image surfaces held by a shared Picture, reads whole files
 * into bytes, and turns text into a grid of QR modules. decodePicture picks the decoder from the
 * leading signature bytes and refuses pictures above kMaxPixels before their pixels are allocated.
 * It then hands the surface to the Picture, whose destructor releases it. JPEG decoding runs
 * libjpeg with error hooks that jump back to one cleanup point, and a non-CMYK JPEG keeps a copy
 * of its bytes on the surface as JPEG mime data.
 */
#include "platform/report/Picture.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <jpeglib.h>
#include <qrencode.h>

namespace report {

Picture::~Picture() {
  if (surface) cairo_surface_destroy(surface);
}

namespace {

constexpr long kMaxPixels = 60'000'000;  // a picture above this is refused rather than decoded

// Error manager handed to libjpeg. mgr must stay the first member, because the hooks cast
// cinfo->err back to a JpegError. message keeps the reported text, and damaged records that a
// warning was seen.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool damaged;
};

// Called by libjpeg on a fatal error. libjpeg does not expect it to return, so it formats the
// message and jumps to the setjmp in decodeJpeg.
void jpegErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}
// libjpeg reports damaged data (a file cut short, a bad marker) as a warning and goes on with
// grey pixels; such a picture counts as broken.
void jpegWarning(j_common_ptr cinfo, int level) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  // A negative level is a warning; higher levels are trace messages and are ignored. Only the
  // first warning's text is kept.
  if (level < 0 && !err->damaged) {
    err->damaged = true;
    (*cinfo->err->format_message)(cinfo, err->message);
  }
}

// Decodes into a cairo surface; nothing with a destructor lives between setjmp and longjmp.
cairo_surface_t* decodeJpeg(const Bytes& bytes, std::string& error, bool& cmyk) {
  jpeg_decompress_struct cinfo;
  JpegError jerr;
  // Read again after a longjmp, so kept volatile.
  cairo_surface_t* volatile surface = nullptr;
  unsigned char* volatile row = nullptr;
  cinfo.err = jpeg_std_error(&jerr.mgr);
  jerr.mgr.error_exit = jpegErrorExit;
  jerr.mgr.emit_message = jpegWarning;
  jerr.message[0] = 0;
  jerr.damaged = false;
  // setjmp returns nonzero only when jpegErrorExit jumps back here. What was allocated so far is
  // released, and the error is built from the stored message.
  if (setjmp(jerr.jump)) {
    jpeg_destroy_decompress(&cinfo);
    if (surface) cairo_surface_destroy(surface);
    std::free(row);
    error = std::string("broken JPEG data: ") + jerr.message;
    return nullptr;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  // CMYK and YCCK are both decoded as CMYK; anything else is requested as RGB.
  cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&cinfo);
  const int w = int(cinfo.output_width), h = int(cinfo.output_height);
  // Checked once jpeg_start_decompress knows the output size, and before the surface is made. For
  // example, 8000 x 8000 = 64,000,000 pixels is refused.
  if (long(w) * long(h) > kMaxPixels) {
    jpeg_destroy_decompress(&cinfo);
    error = "the picture is too large (" + std::to_string(w) + " x " + std::to_string(h) + ")";
    return nullptr;
  }
  surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const int comps = int(cinfo.output_components);
  row = static_cast<unsigned char*>(std::malloc(size_t(w) * size_t(comps)));
  while (cinfo.output_scanline < cinfo.output_height) {
    const int y = int(cinfo.output_scanline);
    JSAMPROW rows[1] = {static_cast<unsigned char*>(row)};
    jpeg_read_scanlines(&cinfo, rows, 1);
    auto* out = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = row + size_t(x) * size_t(comps);
      uint32_t r, g, b;
      // Inverted CMYK: each channel times K over 255 gives the RGB value. For example, C=255,
      // M=128, Y=0, K=200 gives r=200, g=100, b=0.
      if (comps == 4) {  // Adobe CMYK, stored inverted
        r = uint32_t(p[0]) * p[3] / 255;
        g = uint32_t(p[1]) * p[3] / 255;
        b = uint32_t(p[2]) * p[3] / 255;
      } else if (comps == 3) {
        r = p[0], g = p[1], b = p[2];
      } else {
        r = g = b = p[0];
      }
      // Cairo RGB24 pixels are native 32-bit words with red in bits 16 to 23; the unused top byte
      // is set to FF.
      out[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::free(row);
  // Damage is only known after every row is read, because warnings do not stop decoding.
  if (jerr.damaged) {
    cairo_surface_destroy(surface);
    error = std::string("broken JPEG data: ") + jerr.message;
    return nullptr;
  }
  cairo_surface_mark_dirty(surface);
  return static_cast<cairo_surface_t*>(surface);
}

struct PngReader {
  const Bytes* bytes;
  size_t pos = 0;
};

cairo_status_t readPng(void* closure, unsigned char* data, unsigned int length) {
  auto* r = static_cast<PngReader*>(closure);
  // A read past the end, as from a file cut short, makes cairo report a read error instead of
  // reading outside the bytes.
  if (r->pos + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, r->bytes->data() + r->pos, length);
  r->pos += length;
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::shared_ptr<Picture> decodePicture(const Bytes& bytes, std::string& error) {
  cairo_surface_t* surface = nullptr;
  static const unsigned char kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // FF D8 FF is the JPEG start-of-image marker followed by the next marker; PNG files start with
  // the eight-byte signature in kPng.
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
    bool cmyk = false;
    surface = decodeJpeg(bytes, error, cmyk);
    if (!surface) return nullptr;
    // A CMYK JPEG gets no mime data, so only its decoded RGB pixels reach the output.
    if (!cmyk) {
      // The PDF carries the JPEG itself (smaller and faster than the decoded pixels).
      auto* copy = static_cast<unsigned char*>(std::malloc(bytes.size()));
      std::memcpy(copy, bytes.data(), bytes.size());
      cairo_surface_set_mime_data(surface, CAIRO_MIME_TYPE_JPEG, copy, bytes.size(), std::free, copy);
    }
  } else if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPng, 8) == 0) {
    // The size is in the IHDR chunk; refuse huge pictures before cairo allocates them.
    if (bytes.size() >= 24) {
      // Reads a big-endian 32-bit number; the IHDR width sits at byte 16 and the height at byte
      // 20. The product is taken in double so that two large values cannot overflow.
      auto be = [&](size_t o) { return (uint32_t(bytes[o]) << 24) | (uint32_t(bytes[o + 1]) << 16) | (uint32_t(bytes[o + 2]) << 8) | bytes[o + 3]; };
      if (double(be(16)) * double(be(20)) > double(kMaxPixels)) {
        error = "the picture is too large (" + std::to_string(be(16)) + " x " + std::to_string(be(20)) + ")";
        return nullptr;
      }
    }
    PngReader reader{&bytes};
    surface = cairo_image_surface_create_from_png_stream(readPng, &reader);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      error = std::string("broken PNG data: ") + cairo_status_to_string(cairo_surface_status(surface));
      cairo_surface_destroy(surface);
      return nullptr;
    }
  } else {
    error = bytes.empty() ? "the picture is empty" : "the picture is neither JPEG nor PNG";
    return nullptr;
  }
  auto pic = std::make_shared<Picture>();
  // From here the Picture owns the surface, so the early return below also releases it.
  pic->surface = surface;
  pic->width = cairo_image_surface_get_width(surface);
  pic->height = cairo_image_surface_get_height(surface);
  if (pic->width <= 0 || pic->height <= 0) {
    error = "the picture has no pixels";
    return nullptr;
  }
  return pic;
}

bool readFileBytes(const std::string& path, Bytes& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open '" + path + "': " + std::strerror(errno);
    return false;
  }
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Reaching the end of the file sets eof and fail but not bad, so only a real read error is
  // reported.
  if (in.bad()) {
    error = "cannot read '" + path + "'";
    return false;
  }
  return true;
}

std::shared_ptr<QrCode> encodeQr(const std::string& text, char level, std::string& error) {
  QRecLevel l = level == 'L' ? QR_ECLEVEL_L : level == 'Q' ? QR_ECLEVEL_Q : level == 'H' ? QR_ECLEVEL_H : QR_ECLEVEL_M;
  // Cleared so that the ERANGE test below sees only what this call set.
  errno = 0;
  // Version 0 lets the library pick the smallest version that fits the data, encoded as 8-bit
  // bytes.
  QRcode* code = QRcode_encodeData(int(text.size()), reinterpret_cast<const unsigned char*>(text.data()), 0, l);
  if (!code) {
    error = errno == ERANGE ? "the text is too long for a QR code" : std::string("cannot make a QR code: ") + std::strerror(errno);
    return nullptr;
  }
  auto qr = std::make_shared<QrCode>();
  qr->size = code->width;
  qr->dark.resize(size_t(code->width) * size_t(code->width));
  // The lowest bit of each module byte marks a dark module.
  for (size_t i = 0; i < qr->dark.size(); ++i) qr->dark[i] = code->data[i] & 1;
  QRcode_free(code);
  return qr;
}

}  // namespace report

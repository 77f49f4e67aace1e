/*
 * Reads each picture file once per process and serves it by a key taken from its content. addFile
 * remembers, per path, the file's size and write time, so an unchanged file is answered from that
 * record without reading it again. find gives the stored bytes to the server's /img route. One
 * mutex guards both maps, and it is not held while a file is being read.
 */
#include "platform/web/Images.h"

#include "platform/web/Controls.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_map>

namespace web {

namespace {

// FNV-1a over the bytes: each byte is XORed into the 64-bit state, which is then multiplied by the
// prime, wrapping modulo 2^64.
uint64_t fnv1a(std::string_view s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// Writes sixteen lowercase hex digits, most significant first and zero-padded, so two of them make
// the 32-character key that the /img route matches.
std::string hex64(uint64_t v) {
  static const char* digits = "0123456789abcdef";
  std::string s(16, '0');
  for (int i = 15; i >= 0; --i, v >>= 4) s[i] = digits[v & 15];
  return s;
}

}  // namespace

struct ImageStore::Impl {
  struct FileEntry {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type time;
    std::string url;
  };
  mutable std::mutex mutex;
  std::unordered_map<std::string, FileEntry> files;  // by path
  std::unordered_map<std::string, std::shared_ptr<const StoredImage>> images;  // by key
};

ImageStore& ImageStore::instance() {
  static ImageStore store;
  return store;
}

ImageStore::Impl& ImageStore::impl() const {
  static Impl i;
  return i;
}

std::string ImageStore::addFile(const std::string& path) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (ec) return {};
  auto time = std::filesystem::last_write_time(path, ec);
  if (ec) return {};
  auto& d = impl();
  {
    std::lock_guard lock(d.mutex);
    if (auto it = d.files.find(path); it != d.files.end() && it->second.size == size && it->second.time == time)
      return it->second.url;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream buf;
  buf << in.rdbuf();
  auto image = std::make_shared<StoredImage>();
  image->bytes = buf.str();
  image->mime = imageMimeType(image->bytes);
  // The hash comes first, then the length. Equal content under different paths gives one key, and
  // emplace keeps the image already stored under that key.
  std::string key = hex64(fnv1a(image->bytes)) + hex64(image->bytes.size());
  std::string url = "/img/" + key;
  std::lock_guard lock(d.mutex);
  d.images.emplace(key, std::move(image));
  d.files[path] = {size, time, url};
  return url;
}

std::shared_ptr<const StoredImage> ImageStore::find(const std::string& key) const {
  auto& d = impl();
  std::lock_guard lock(d.mutex);
  auto it = d.images.find(key);
  return it == d.images.end() ? nullptr : it->second;
}

}  // namespace web

#pragma once
// Picture files shown by many sessions (button glyphs, logos): read once, kept once, and served
// at /img/<key> with long caching, the key being taken from the content.
#include <memory>
#include <string>

namespace web {

struct StoredImage {
  std::string bytes;
  std::string mime;
};

class ImageStore {
public:
  static ImageStore& instance();
  // Reads the file (again only when its size or time changed) and answers its URL; empty when
  // the file cannot be read.
  std::string addFile(const std::string& path);
  std::shared_ptr<const StoredImage> find(const std::string& key) const;

private:
  ImageStore() = default;
  struct Impl;
  Impl& impl() const;
};

}  // namespace web

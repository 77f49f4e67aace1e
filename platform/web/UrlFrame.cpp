/*
 * Accepts only a path like "/doc.pdf", never one starting "//" or "/\", calls changed() only on a
 * real change, and writes a non-empty URL.
 */
#include "platform/web/UrlFrame.h"

#include "platform/web/Json.h"

namespace web {

void UrlFrame::setUrl(std::string url) {
  if (url.size() < 2 || url[0] != '/' || url[1] == '/' || url[1] == '\\') url.clear();
  if (url == url_) return;
  url_ = std::move(url);
  changed();
}

void UrlFrame::writeProps(JsonWriter& w) const {
  Control::writeProps(w);
  if (!url_.empty()) w.field("url", url_);
}

}  // namespace web

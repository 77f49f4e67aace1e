#pragma once
// A frame that shows a document of this server (a PDF in the session's cache folder) inside a
// form, with the browser's own viewer.
#include "platform/web/Control.h"

namespace web {

class UrlFrame : public Control {
public:
  explicit UrlFrame(Control* parent, std::string name = {}) : Control(parent, std::move(name)) {}
  const char* kind() const override { return "urlframe"; }
  const std::string& url() const { return url_; }
  // Only addresses of this server (a path starting with '/') are shown; anything else empties
  // the frame, so a frame never loads another site into a screen.
  void setUrl(std::string url);

protected:
  void writeProps(JsonWriter& w) const override;

private:
  std::string url_;
};

}  // namespace web

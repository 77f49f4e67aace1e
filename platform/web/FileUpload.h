#pragma once
// A file upload: execute() opens the browser's upload dialog; the chosen file comes to the
// server, is checked against the size limit and the accepted extensions, and is stored in the
// folder the screen names under a name of its own (random, so that two sessions never write the
// same file), after which onCompleted runs with where it went. A file refused is stored nowhere:
// the user gets the reason and may choose another one.
#include "platform/web/Control.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace web {

struct UploadedFile {
  std::string path;          // the stored file: folder + "/" + fileName
  std::string fileName;      // the name it was stored under
  std::string originalName;  // the name the user's file had (without any folder)
  size_t size = 0;
};

// The texts of the upload dialog (the screen puts them in the session's language).
struct UploadTexts {
  std::string title = "Upload";
  std::string browseButton = "Browse...";
  std::string cancelButton = "Cancel";
  std::string noFileChosen = "No file chosen";
  std::string pleaseWait = "Please wait...";
  std::string processing = "Processing...";
  std::string uploadButton = "Upload";
  std::string uploadError = "Upload error";
  std::string uploading = "Uploading...";
};

class FileUpload : public Control {
public:
  explicit FileUpload(Control* parent, std::string name = {});
  const char* kind() const override { return "upload"; }

  UploadTexts texts;
  // Bytes; 0: as large as the server takes.
  size_t maxSize() const { return maxSize_; }
  void setMaxSize(size_t bytes);
  // Accepted extensions (".jpg", "png", letter case ignored); none: any file.
  const std::vector<std::string>& extensions() const { return extensions_; }
  void setExtensions(std::vector<std::string> exts);
  // Where accepted files go (made when missing).
  const std::string& folder() const { return folder_; }
  void setFolder(std::string folder) { folder_ = std::move(folder); }

  // Opens the upload dialog in the browser.
  void execute();
  void onCompleted(std::function<void(const UploadedFile&)> h) { completed_ = std::move(h); }
  // Takes a file as the browser sends it: checks it, stores it and runs onCompleted, or shows
  // why it was refused (and returns false). Used by the "upload" event and by tests.
  bool receive(const std::string& originalName, const std::string& bytes);

  // "upload" (name, size, data): a file chosen; "cancel": the dialog was closed.
  bool acceptsEvent(std::string_view name, const EventArgs& args) const override;
  void fireEvent(std::string_view name, const EventArgs& args) override;

protected:
  void writeProps(JsonWriter& w) const override;

private:
  void refuse(const std::string& english, const std::string& arabic);
  bool accepted(const std::string& originalName) const;
  // The type and the size pass; otherwise the user is told why and the result is false.
  bool checked(const std::string& original, size_t size);
  std::string acceptList() const;
  size_t maxSize_ = 0;
  std::vector<std::string> extensions_;
  std::string folder_;
  std::function<void(const UploadedFile&)> completed_;
};

}  // namespace web

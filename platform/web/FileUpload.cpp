/*
 * Handles files uploaded through the browser dialog. execute() asks the browser to open it, and an
 * "upload" event brings a name, a size and usually the bytes. receive() strips the name to its
 * last part and checks the extension and then the size. It then writes the bytes to a hidden
 * ".part" file in the folder, renames it to a random name that keeps the original extension, tells
 * the browser "done" and runs the completion handler. Each refusal shows an error and sends
 * "failed", which keeps the dialog open for another file.
 */
#include "platform/web/FileUpload.h"

#include "platform/web/Json.h"
#include "platform/web/Session.h"

#include <sys/random.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace web {

namespace {

std::string lowerAscii(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The last part of a name as a browser may send it ("C:\Users\x\photo.JPG" gives "photo.JPG").
std::string baseName(const std::string& name) {
  // A name ending in a separator ("dir/") gives "", which receive refuses as no file chosen.
  size_t cut = name.find_last_of("/\\");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

// The extension with its dot, in lower case; only letters and digits count ("" when none).
std::string extensionOf(const std::string& name) {
  std::string base = baseName(name);
  size_t dot = base.rfind('.');
  // No extension for a leading dot only (".bashrc"), a trailing dot ("a.") or no dot.
  // "photo.tar.gz" gives ".gz".
  if (dot == std::string::npos || dot == 0 || dot + 1 == base.size()) return {};
  std::string ext = base.substr(dot);
  // "x.jp-g" has no extension because '-' is neither a letter nor a digit.
  if (!std::all_of(ext.begin() + 1, ext.end(), [](unsigned char c) { return std::isalnum(c); })) return {};
  return lowerAscii(ext);
}

std::string randomName() {
  unsigned char raw[16];
  size_t got = 0;
  // getrandom may return fewer bytes than asked for, or be interrupted, so the loop fills the 16
  // bytes in pieces and retries after EINTR.
  while (got < sizeof raw) {
    ssize_t n = getrandom(raw + got, sizeof raw - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("no random numbers for a file name");
    }
    got += static_cast<size_t>(n);
  }
  static const char* digits = "0123456789abcdef";
  std::string out;
  // Each byte becomes two lowercase hex digits, so the name is 32 characters long.
  for (unsigned char c : raw) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string sizeText(size_t bytes) {
  // Only exact multiples of a megabyte are shown in MB. Other sizes round up to KB: 1500 bytes
  // gives "2 KB", and 1.5 MB gives "1536 KB".
  if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MB";
  if (bytes >= 1024) return std::to_string((bytes + 1023) / 1024) + " KB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

FileUpload::FileUpload(Control* parent, std::string name) : Control(parent, std::move(name)) {}

void FileUpload::setMaxSize(size_t bytes) {
  maxSize_ = bytes;
  changed();
}

void FileUpload::setExtensions(std::vector<std::string> exts) {
  extensions_.clear();
  for (auto& e : exts) {
    e = lowerAscii(e);
    // "JPG" becomes ".jpg". An empty entry or a lone "." has at most one character and is dropped.
    if (!e.empty() && e[0] != '.') e.insert(e.begin(), '.');
    if (e.size() > 1) extensions_.push_back(e);
  }
  changed();
}

void FileUpload::execute() {
  changed();  // the dialog shows the texts and limits as they stand now
  JsonWriter w;
  w.beginObject().field("c", "ctl").field("id", id()).field("op", "open").endObject();
  session().command(w.take());
}

std::string FileUpload::acceptList() const {
  std::string out;
  // Joined as ".jpg, .png" for messages and for the browser's accept list.
  for (const auto& e : extensions_) out += (out.empty() ? "" : ", ") + e;
  return out;
}

bool FileUpload::accepted(const std::string& originalName) const {
  if (extensions_.empty()) return true;
  std::string ext = extensionOf(originalName);
  // With a list set, a file without a usable extension is refused.
  return !ext.empty() && std::find(extensions_.begin(), extensions_.end(), ext) != extensions_.end();
}

void FileUpload::refuse(const std::string& english, const std::string& arabic) {
  session().showError(session().rtl() ? arabic : english, texts.uploadError);
  // The dialog stays open for another file.
  JsonWriter w;
  w.beginObject().field("c", "ctl").field("id", id()).field("op", "failed").endObject();
  session().command(w.take());
}

bool FileUpload::checked(const std::string& original, size_t size) {
  if (!accepted(original)) {
    refuse("The file \"" + original + "\" is not of an accepted type (" + acceptList() + ").",
           "نوع الملف \"" + original + "\" غير مقبول (" + acceptList() + ").");
    return false;
  }
  // Type is checked before size, so a wrong type is reported even when the file is also too large.
  // A limit of 0 means no limit.
  if (maxSize_ && size > maxSize_) {
    refuse("The file \"" + original + "\" is too large: the largest file accepted is " + sizeText(maxSize_) + ".",
           "حجم الملف \"" + original + "\" أكبر من المسموح به (" + sizeText(maxSize_) + ").");
    return false;
  }
  return true;
}

bool FileUpload::receive(const std::string& originalName, const std::string& bytes) {
  std::string original = baseName(originalName);
  if (original.empty()) {
    refuse("No file was chosen.", "لم يتم اختيار ملف.");
    return false;
  }
  if (!checked(original, bytes.size())) return false;
  // Thrown only after the checks pass, so a refused file never needs a folder.
  if (folder_.empty()) throw std::logic_error("upload " + name() + ": no folder to store files in");
  std::filesystem::path folder(folder_);
  std::error_code ec;
  // A failure here is ignored, and it surfaces as a failed write below.
  std::filesystem::create_directories(folder, ec);
  UploadedFile file;
  file.originalName = original;
  file.size = bytes.size();
  file.fileName = randomName() + extensionOf(original);
  file.path = (folder / file.fileName).string();
  // Written under a temporary name and renamed, so that nobody sees half a file.
  std::string part = (folder / ("." + file.fileName + ".part")).string();
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::filesystem::remove(part, ec);
      refuse("The file could not be stored in \"" + folder_ + "\".", "تعذر حفظ الملف في \"" + folder_ + "\".");
      return false;
    }
  }
  std::filesystem::rename(part, file.path, ec);
  if (ec) {
    std::filesystem::remove(part, ec);
    refuse("The file could not be stored in \"" + folder_ + "\".", "تعذر حفظ الملف في \"" + folder_ + "\".");
    return false;
  }
  JsonWriter w;
  // The browser is told the upload is done before the handler runs.
  w.beginObject().field("c", "ctl").field("id", id()).field("op", "done").endObject();
  session().command(w.take());
  // If the handler throws, the stored file is removed and the exception goes on to the caller.
  if (completed_) {
    try {
      completed_(file);
    } catch (...) {
      // The screen could not take the file: it is not kept half-used.
      std::filesystem::remove(file.path, ec);
      throw;
    }
  }
  return true;
}

bool FileUpload::acceptsEvent(std::string_view name, const EventArgs& args) const {
  if (name == "cancel") return true;
  // "size" must be a non-negative integer, which lets fireEvent dereference it, and the name may
  // be at most 1024 characters.
  return name == "upload" && args.integer("size").value_or(-1) >= 0 && args.text("name").size() <= 1024;
}

void FileUpload::fireEvent(std::string_view name, const EventArgs& args) {
  // "cancel" is accepted but needs no action here.
  if (name != "upload") return;
  const ClientValue* data = args.find("data");
  size_t size = static_cast<size_t>(*args.integer("size"));
  if (!data || !std::holds_alternative<std::string>(*data)) {
    // The browser found the file too large and sent only its name and size.
    if (checked(baseName(args.text("name")), size)) refuse("The file did not arrive.", "لم يصل الملف.");
    return;
  }
  receive(args.text("name"), std::get<std::string>(*data));
}

void FileUpload::writeProps(JsonWriter& w) const {
  Control::writeProps(w);
  w.key("tx").beginObject();
  w.field("title", texts.title).field("browse", texts.browseButton).field("cancel", texts.cancelButton);
  w.field("none", texts.noFileChosen).field("wait", texts.pleaseWait).field("busy", texts.processing);
  w.field("upload", texts.uploadButton).field("error", texts.uploadError).field("sending", texts.uploading);
  w.endObject();
  // The limit and the accept list are sent only when set, so the browser applies no limits it was
  // not given.
  if (maxSize_) w.field("max", static_cast<int64_t>(maxSize_));
  if (!extensions_.empty()) w.field("accept", acceptList());
}

}  // namespace web

/*
 * Runs the web client's HTTP side on cpp-httplib. It serves the start page and static assets,
 * keeps live Sessions keyed by a cookie, and routes browser events, uploads and picture or
 * cache-file downloads into them. Each event request looks up its session by cookie and checks the
 * X-Token header. It then parses the body outside any lock and calls into the session under the
 * session's own mutex. The Sessions map has its own mutex, which is never held while a session
 * lock is being taken. A reaper thread expires idle sessions, and the listener thread ends every
 * session once the listening loop returns.
 */
#include "platform/web/Server.h"

#include "platform/web/Controls.h"
#include "platform/web/Images.h"
#include "platform/web/Session.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <unordered_map>

#ifndef MORVANELL_WEB_ASSETS_DIR
// The built-in asset folder can be set at build time by defining this macro.
#define MORVANELL_WEB_ASSETS_DIR "platform/web/assets"
#endif

namespace web {

std::string builtInAssetsDir() { return MORVANELL_WEB_ASSETS_DIR; }

namespace {

// Reads why binding addr:port fails, for the error text (the HTTP library only says "no").
std::string bindFailureReason(const std::string& address, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  if (int rc = getaddrinfo(address.c_str(), service.c_str(), &hints, &found); rc != 0)
    return std::string("bad bind address: ") + gai_strerror(rc);
  std::string reason = "unknown reason";
  // Tries each resolved address with a plain socket and the same SO_REUSEADDR option the server
  // uses, keeping the error of the last failed call. If every bind succeeds, the text stays
  // "unknown reason".
  for (addrinfo* a = found; a; a = a->ai_next) {
    int fd = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (fd < 0) { reason = std::strerror(errno); continue; }
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0) {
      reason = errno == EADDRINUSE ? "the port is already in use" : std::strerror(errno);
    }
    ::close(fd);
  }
  freeaddrinfo(found);
  return reason;
}

// A file that cannot be opened gives an empty string, since the failed stream copies nothing.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

const char* const cookieName = "MWSID";

// The start page with a version on the client's script and style sheet, taken from their size
// and time, so a browser that keeps them for a day still gets new ones at once.
std::string startPage(const std::filesystem::path& assets) {
  std::string page = readFile(assets / "index.html");
  // A name is patched only where the page refers to it as /assets/<name> followed directly by a
  // closing quote. For example, a 2048-byte app.js becomes /assets/app.js?v=2048-<time>. When
  // reading the write time fails, the reference is left as it is.
  for (const char* file : {"app.js", "app.css", "datacontrols.js", "datacontrols.css"}) {
    std::error_code ec;
    auto size = std::filesystem::file_size(assets / file, ec);
    auto time = std::filesystem::last_write_time(assets / file, ec).time_since_epoch().count();
    std::string url = std::string("/assets/") + file;
    size_t at = page.find(url + "\"");
    if (!ec && at != std::string::npos)
      page.insert(at + url.size(), "?v=" + std::to_string(size) + "-" + std::to_string(time));
  }
  return page;
}

// Splits the Cookie header at ';', trims leading spaces and returns the value of the first MWSID
// pair. When the pair is absent the result is empty, and Sessions::find treats that as no session.
std::string sessionCookie(const httplib::Request& req) {
  std::string header = req.get_header_value("Cookie");
  std::string_view rest(header);
  while (!rest.empty()) {
    size_t end = rest.find(';');
    std::string_view part = rest.substr(0, end);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    size_t eq = part.find('=');
    if (eq != std::string_view::npos && part.substr(0, eq) == cookieName) return std::string(part.substr(eq + 1));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return {};
}

// Compares every byte whatever the first difference, so the time taken depends only on the length.
// Strings of different lengths return at once.
bool sameSecret(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

std::string gzip(const std::string& in) {
  z_stream z{};
  // A windowBits value of 15 + 16 makes zlib write a gzip header and trailer rather than a bare
  // zlib stream.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  // deflateBound leaves room for the whole output, so one deflate call with Z_FINISH must end the
  // stream. Any other result gives an empty string, and sendJson then sends the body uncompressed.
  std::string out(deflateBound(&z, in.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return rc == Z_STREAM_END ? out : std::string();
}

// Answers with JSON, gzip-compressed when it is large and the browser takes gzip. (The content
// type with its charset keeps the HTTP library from compressing small answers on its own.)
void sendJson(const httplib::Request& req, httplib::Response& res, std::string body, int status = 200) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  // Only bodies over 1024 bytes are compressed, and only when the Accept-Encoding header mentions
  // gzip anywhere.
  if (body.size() > 1024 && req.get_header_value("Accept-Encoding").find("gzip") != std::string::npos) {
    std::string packed = gzip(body);
    if (!packed.empty()) {
      res.set_header("Content-Encoding", "gzip");
      body = std::move(packed);
    }
  }
  res.set_content(std::move(body), "application/json; charset=utf-8");
}

void sendError(const httplib::Request& req, httplib::Response& res, int status, const std::string& text,
               bool restart = false) {
  nlohmann::json j{{"error", text}};
  // The restart flag goes with errors where the session is gone, telling the browser to start
  // over.
  if (restart) j["restart"] = true;
  sendJson(req, res, j.dump(), status);
}

// The browser's event as the session takes it; throws web::BadRequest on anything malformed.
ClientRequest parseEvent(const std::string& body) {
  // Parsing with no callback and exceptions turned off gives a discarded value on bad JSON, so
  // malformed text becomes a BadRequest rather than a library exception.
  nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
  if (j.is_discarded() || !j.is_object()) throw BadRequest("the body is not a JSON object");
  ClientRequest req;
  // Value keys are control ids written as decimal text, limited to nine digits so stoi cannot
  // overflow.
  auto toId = [](const std::string& s) {
    if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos)
      throw BadRequest("a control id must be a number");
    return std::stoi(s);
  };
  if (auto v = j.find("v"); v != j.end()) {
    if (!v->is_object()) throw BadRequest("values must be an object");
    // Each value keeps its JSON type. Floats, arrays, objects and null are refused.
    for (auto& [key, value] : v->items()) {
      ClientValue cv;
      if (value.is_string()) cv = value.get<std::string>();
      else if (value.is_boolean()) cv = value.get<bool>();
      else if (value.is_number_integer()) cv = value.get<int64_t>();
      else throw BadRequest("a value must be a text, a flag or a whole number");
      req.values.emplace_back(toId(key), std::move(cv));
    }
  }
  auto e = j.find("e");
  // A request whose "e" is missing or null only delivers the values.
  if (e == j.end() || e->is_null()) {
    req.hasEvent = false;
    return req;
  }
  if (!e->is_object()) throw BadRequest("the event must be an object");
  static const std::pair<const char*, EventType> types[] = {
      {"click", EventType::Click}, {"dblclick", EventType::DblClick}, {"change", EventType::Change},
      {"timer", EventType::Timer}, {"key", EventType::Key},           {"close", EventType::Close},
      {"dialog", EventType::Dialog}, {"x", EventType::Custom}};
  auto t = e->find("t");
  if (t == e->end() || !t->is_string()) throw BadRequest("the event has no type");
  bool known = false;
  // Looks the type name up in the fixed table. "x" is the name for a control's own named event,
  // which carries "n" and "a".
  for (auto& [name, type] : types)
    if (*t == name) {
      req.type = type;
      known = true;
    }
  if (!known) throw BadRequest("unknown event");
  auto id = e->find("id");
  if (id == e->end() || !id->is_number_integer()) throw BadRequest("the event has no target");
  int64_t target = id->get<int64_t>();
  if (target <= 0 || target > 1000000000) throw BadRequest("unknown control");
  req.target = static_cast<int>(target);
  if (req.type == EventType::Key) {
    auto k = e->find("k");
    // Only Enter and Escape arrive as key events; any other key, or a missing "k", is refused. The
    // modifier bits are limited to 0..7.
    if (k != e->end() && *k == "Enter") req.key = Key::Enter;
    else if (k != e->end() && *k == "Escape") req.key = Key::Escape;
    else throw BadRequest("unknown key");
    auto shift = e->find("s");
    if (shift != e->end()) {
      if (!shift->is_number_integer() || shift->get<int64_t>() < 0 || shift->get<int64_t>() > 7)
        throw BadRequest("bad modifier keys");
      req.shift = static_cast<unsigned>(shift->get<int64_t>());
    }
  }
  if (req.type == EventType::Custom) {
    auto n = e->find("n");
    // A custom event name must be a text of 1 to 32 characters.
    if (n == e->end() || !n->is_string() || n->get_ref<const std::string&>().empty() || n->get_ref<const std::string&>().size() > 32)
      throw BadRequest("the control event has no name");
    req.name = n->get<std::string>();
    if (auto a = e->find("a"); a != e->end()) {
      if (!a->is_object()) throw BadRequest("event arguments must be an object");
      for (auto& [key, value] : a->items()) {
        if (value.is_string()) req.args.items.emplace_back(key, value.get<std::string>());
        else if (value.is_boolean()) req.args.items.emplace_back(key, value.get<bool>());
        else if (value.is_number_integer()) req.args.items.emplace_back(key, value.get<int64_t>());
        else throw BadRequest("an event argument must be a text, a flag or a whole number");
      }
    }
  }
  if (req.type == EventType::Dialog) {
    auto r = e->find("r");
    if (r == e->end() || !r->is_number_integer()) throw BadRequest("the dialog answer has no result");
    // The dialog result is clamped into -1..100 rather than refused, so any whole number is
    // accepted.
    req.result = static_cast<int>(std::clamp<int64_t>(r->get<int64_t>(), -1, 100));
  }
  return req;
}

const char* fileMimeType(const std::string& name) {
  // Chooses the content type from the lower-cased extension. Anything not listed downloads as
  // application/octet-stream.
  auto ext = std::filesystem::path(name).extension().string();
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".pdf") return "application/pdf";
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".gif") return "image/gif";
  if (ext == ".txt" || ext == ".log" || ext == ".csv") return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

// Answers the session's own files and pictures so that nothing in them runs as a page of ours.
void guardDownload(httplib::Response& res) {
  res.set_header("X-Content-Type-Options", "nosniff");
  // Downloaded content may load only same-origin images and inline styles, never scripts. nosniff
  // stops the browser from guessing another content type.
  res.set_header("Content-Security-Policy", "default-src 'none'; img-src 'self'; style-src 'unsafe-inline'; plugin-types application/pdf");
}

}  // namespace

// The live sessions by id, and their end (time-out, restart, shutdown).
class Sessions {
public:
  Sessions(Application& app, std::string cacheDir) : app_(app), cacheDir_(std::move(cacheDir)) {}

  std::shared_ptr<Session> find(const std::string& id) {
    // An empty id, as from a request without the cookie, never matches a session.
    if (id.empty()) return nullptr;
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(id);
    return it == sessions_.end() ? nullptr : it->second;
  }

  std::shared_ptr<Session> create(const std::string& clientAddress) {
    // The session starts under its own lock before it is put in the map, so no request can find a
    // half-started session.
    auto s = std::make_shared<Session>(app_, SessionOptions{clientAddress, cacheDir_});
    {
      std::lock_guard lock(s->mutex());
      s->start();
    }
    std::lock_guard lock(mutex_);
    sessions_[s->id()] = s;
    return s;
  }

  void end(const std::shared_ptr<Session>& s) {
    {
      std::lock_guard lock(mutex_);
      // The session leaves the map first, so new requests for it get 410, or a fresh session at
      // boot, while it ends.
      sessions_.erase(s->id());
    }
    s->end();  // the caller holds the session's lock
  }

  // Ends the sessions idle for longer than `timeout` (skipping any busy right now).
  void expire(std::chrono::seconds timeout) {
    auto limit = std::chrono::steady_clock::now() - timeout;
    std::vector<std::shared_ptr<Session>> idle;
    {
      std::lock_guard lock(mutex_);
      for (auto& [id, s] : sessions_)
        if (s->lastActive() < limit) idle.push_back(s);
    }
    for (auto& s : idle) {
      // try_to_lock skips a session that a request is using. lastActive is checked again under the
      // lock because a request may have touched the session after the scan.
      std::unique_lock lock(s->mutex(), std::try_to_lock);
      if (!lock || s->lastActive() >= limit) continue;
      end(s);
    }
  }

  void endAll() {
    std::unordered_map<std::string, std::shared_ptr<Session>> all;
    {
      std::lock_guard lock(mutex_);
      // The swap empties the map in one step, so no session is ended while mutex_ is held and none
      // can be found again.
      all.swap(sessions_);
    }
    for (auto& [id, s] : all) {
      std::lock_guard lock(s->mutex());
      s->end();
    }
  }

  size_t count() const {
    std::lock_guard lock(mutex_);
    return sessions_.size();
  }

private:
  Application& app_;
  std::string cacheDir_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<Session>> sessions_;
};

struct Server::Impl {
  ServerConfig config;
  httplib::Server http;
  std::thread listener;
  int boundPort = 0;
  mutable std::mutex mutex;
  std::condition_variable stopped;
  std::mutex stopMutex;
  // started is set once binding succeeded, stopping once stop() was called or the loop ended,
  // stopSent once the library's stop was called, and listenerDone once the listener thread has
  // ended the sessions. All four are guarded by mutex.
  bool started = false;
  bool stopping = false;
  bool stopSent = false;
  bool listenerDone = false;

  std::unique_ptr<Sessions> sessions;
  std::thread reaper;
  std::mutex reaperMutex;
  std::condition_variable reaperWake;
  bool reaperStop = false;

  explicit Impl(ServerConfig c) : config(std::move(c)) {
    // When the config names no application, the process-wide application() is used.
    sessions = std::make_unique<Sessions>(config.application ? *config.application : application(), config.cacheDir);
  }

  void setCookie(httplib::Response& res, const Session& s) {
    // HttpOnly keeps page scripts from reading the id, and SameSite=Strict keeps requests from
    // other sites from carrying it. Events must also carry the X-Token header checked in runEvent.
    res.set_header("Set-Cookie", std::string(cookieName) + "=" + s.id() + "; Path=/; HttpOnly; SameSite=Strict");
  }

  // The session of the request's cookie, or a new one (with its cookie) when there is none.
  std::shared_ptr<Session> ensureSession(const httplib::Request& req, httplib::Response& res) {
    if (auto s = sessions->find(sessionCookie(req))) return s;
    // A cookie that names an expired session also gets a new session and a new cookie. The new
    // session is given the client's address.
    auto s = sessions->create(req.remote_addr);
    setCookie(res, *s);
    return s;
  }

  void endSession(const std::shared_ptr<Session>& s, httplib::Response& res) {
    sessions->end(s);
    // Max-Age=0 makes the browser drop the cookie, so its next boot starts a fresh session.
    res.set_header("Set-Cookie", std::string(cookieName) + "=; Path=/; HttpOnly; SameSite=Strict; Max-Age=0");
  }

  void startReaper() {
    reaper = std::thread([this] {
      // The reaper checks every tenth of the timeout, kept between 1 and 30 seconds. A 300-second
      // timeout is checked every 30 seconds, a 5-second one every second.
      auto step = std::clamp<std::chrono::seconds>(config.sessionTimeout / 10, std::chrono::seconds(1),
                                                   std::chrono::seconds(30));
      std::unique_lock lock(reaperMutex);
      while (!reaperStop) {
        reaperWake.wait_for(lock, step);
        if (reaperStop) break;
        // reaperMutex is released during the sweep, so stopReaper can set the flag and notify
        // while sessions are expiring.
        lock.unlock();
        sessions->expire(config.sessionTimeout);
        lock.lock();
      }
    });
  }

  void stopReaper() {
    {
      std::lock_guard lock(reaperMutex);
      // The flag is set under reaperMutex so the reaper cannot miss it between its check and its
      // wait.
      reaperStop = true;
    }
    reaperWake.notify_all();
    if (reaper.joinable()) reaper.join();
  }

  // A user action of the request's session: the session and its token checked, the event read
  // from the request by `read` (which throws BadRequest), then handled under the session's lock.
  template <class Read>
  void runEvent(const httplib::Request& req, httplib::Response& res, Read read) {
    // The session and the token are checked, and the body is read, before the session lock is
    // taken. A request that is foreign or malformed therefore never waits for a busy session.
    auto s = sessions->find(sessionCookie(req));
    if (!s) return sendError(req, res, 410, "no session: reload the page", true);
    if (!sameSecret(req.get_header_value("X-Token"), s->token()))
      return sendError(req, res, 403, "wrong or missing session token");
    ClientRequest event;
    try {
      event = read(req);
    } catch (const BadRequest& e) {
      return sendError(req, res, e.status, e.what());
    }
    std::lock_guard lock(s->mutex());
    // The session may have ended while this request waited for its lock, through the reaper or a
    // restart.
    if (s->ended()) return sendError(req, res, 410, "the session has ended", true);
    try {
      std::string answer = s->handle(event);
      // When handling made the session restart, the session is ended and its cookie cleared, but
      // this last answer is still sent.
      if (s->restarting()) endSession(s, res);
      sendJson(req, res, std::move(answer));
    } catch (const BadRequest& e) {
      sendError(req, res, e.status, e.what());
    }
  }

  void apiRoutes() {
    // Boot makes a session when the cookie names none, and it is the one API call that needs no
    // token.
    http.Post("/api/boot", [this](const httplib::Request& req, httplib::Response& res) {
      auto s = ensureSession(req, res);
      std::lock_guard lock(s->mutex());
      if (s->ended()) return sendError(req, res, 410, "the session has ended", true);
      sendJson(req, res, s->boot());
    });
    http.Post("/api/event", [this](const httplib::Request& req, httplib::Response& res) {
      runEvent(req, res, [this](const httplib::Request& r) {
        // httplib's own payload limit is the larger of maxBody and maxUpload, so an event body
        // between the two is stopped here with 413.
        if (r.body.size() > config.maxBody) throw BadRequest("the request is too large", 413);
        return parseEvent(r.body);
      });
    });
    // A file chosen in an upload dialog: the file goes to its upload control as that control's
    // event "upload" (name, size and bytes), and the answer is that of any event.
    http.Post(R"(/api/upload/(\d{1,9}))", [this](const httplib::Request& req, httplib::Response& res) {
      runEvent(req, res, [](const httplib::Request& r) {
        if (!r.is_multipart_form_data() || !r.has_file("file")) throw BadRequest("the upload has no file");
        const auto& file = r.get_file_value("file");
        ClientRequest event;
        event.type = EventType::Custom;
        // The target comes from the path, which the route limits to 1..9 digits so stoi cannot
        // overflow.
        event.target = std::stoi(r.matches[1]);
        event.name = "upload";
        event.args.items = {{"name", file.filename},
                            {"size", static_cast<int64_t>(file.content.size())},
                            {"data", file.content}};
        return event;
      });
    });
    http.Get(R"(/api/img/(\d{1,9}))", [this](const httplib::Request& req, httplib::Response& res) {
      auto s = sessions->find(sessionCookie(req));
      if (!s) return sendError(req, res, 404, "not found");
      std::lock_guard lock(s->mutex());
      // Only an Image control of the cookie's live session is served, by the id in the path. The
      // answer is private to this browser and cached for a day.
      auto* image = dynamic_cast<Image*>(s->ended() ? nullptr : s->control(std::stoi(req.matches[1])));
      if (!image || image->data().empty()) return sendError(req, res, 404, "not found");
      guardDownload(res);
      res.set_header("Cache-Control", "private, max-age=86400");
      res.set_content(image->data(), image->dataMime().c_str());
    });
    // Shared pictures need no session. Their key changes with their content, so the answer may be
    // cached long and marked immutable.
    http.Get(R"(/img/([0-9a-f]{32}))", [](const httplib::Request& req, httplib::Response& res) {
      auto image = ImageStore::instance().find(req.matches[1]);
      if (!image) return sendError(req, res, 404, "not found");
      guardDownload(res);
      res.set_header("Cache-Control", "public, max-age=31536000, immutable");
      res.set_content(image->bytes, image->mime.c_str());
    });
    http.Get(R"(/cache/([0-9a-f]{32})/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
      auto s = sessions->find(sessionCookie(req));
      std::string name = req.matches[2];
      // The first path part must equal the session's cache key, compared in the same way as the
      // token. The names ".", "..", and any name containing '/' or NUL are refused before a path
      // is built.
      if (!s || !sameSecret(req.matches[1], s->cacheKey()) || name == "." || name == ".." ||
          name.find('\0') != std::string::npos || name.find('/') != std::string::npos)
        return sendError(req, res, 404, "not found");
      std::filesystem::path file;
      {
        std::lock_guard lock(s->mutex());
        if (s->ended()) return sendError(req, res, 404, "not found");
        file = std::filesystem::path(s->cacheFolder()) / name;
      }
      std::error_code ec;
      // canonical resolves symbolic links, so the resolved file must lie directly in the resolved
      // cache folder; a link that points elsewhere gets 404. The folder is read under the session
      // lock, but the file is read after the lock is released.
      auto real = std::filesystem::canonical(file, ec);
      if (ec || !std::filesystem::is_regular_file(real) ||
          real.parent_path() != std::filesystem::canonical(file.parent_path(), ec))
        return sendError(req, res, 404, "not found");
      guardDownload(res);
      res.set_header("Cache-Control", "private, no-cache");
      res.set_content(readFile(real), fileMimeType(name));
    });
  }

  void routes() {
    // SO_REUSEADDR only: a second server on a taken port must fail, not share it.
    http.set_socket_options([](int sock) {
      int yes = 1;
      ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Without a configured count, the pool gets 8 threads per hardware thread and never fewer than
    // 128. With 4 hardware threads that gives 128, with 32 it gives 256.
    int threads = config.threads > 0
                      ? config.threads
                      : std::max(128, 8 * static_cast<int>(std::thread::hardware_concurrency()));
    http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };

    // Answers go out at once: without this, the last segment of an answer may wait for the
    // browser's delayed acknowledgement (some 40 ms per event).
    http.set_tcp_nodelay(true);
    // One library limit covers both event bodies and uploads, and the event route holds event
    // bodies to maxBody again.
    http.set_payload_max_length(std::max(config.maxBody, config.maxUpload));
    http.set_keep_alive_max_count(1000);
    apiRoutes();
    auto assets = std::filesystem::path(config.assetsDir);
    http.Get("/", [this, assets](const httplib::Request& req, httplib::Response& res) {
      // The start page also makes sure a session and its cookie exist, so the page's first boot
      // finds them.
      ensureSession(req, res);
      res.set_header("Cache-Control", "no-cache");
      res.set_content(startPage(assets), "text/html; charset=utf-8");
    });
    http.set_mount_point("/assets", config.assetsDir,
                         {{"Cache-Control", "public, max-age=86400"}});
    http.set_file_extension_and_mimetype_mapping("js", "text/javascript; charset=utf-8");
    http.set_file_extension_and_mimetype_mapping("css", "text/css; charset=utf-8");
  }
};

Server::Server(ServerConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {}

Server::~Server() {
  // Stops the loop, then joins the listener, which ends every session before it returns.
  stop();
  if (impl_->listener.joinable()) impl_->listener.join();
}

void Server::start() {
  auto& d = *impl_;
  std::lock_guard lock(d.mutex);
  if (d.started) throw ServerError("the server is already started");
  const auto& c = d.config;
  // Port 0 is allowed and means any free port, which is then read back from the library into
  // boundPort.
  if (c.port < 0 || c.port > 65535)
    throw ServerError("invalid port " + std::to_string(c.port) + ": use a number from 1 to 65535");
  // The check runs before binding, so a server without its client files never takes the port.
  if (!std::filesystem::is_regular_file(std::filesystem::path(c.assetsDir) / "index.html"))
    throw ServerError("the browser client's files are missing: no index.html in \"" + c.assetsDir + "\"");
  d.routes();
  if (c.port == 0) {
    // bind_to_any_port returns the chosen port, or a value at or below 0 on failure. The reason is
    // then looked up for port 0.
    d.boundPort = d.http.bind_to_any_port(c.bindAddress);
    if (d.boundPort <= 0)
      throw ServerError("cannot listen on " + c.bindAddress + ": " + bindFailureReason(c.bindAddress, 0));
  } else {
    if (!d.http.bind_to_port(c.bindAddress, c.port))
      throw ServerError("cannot listen on " + c.bindAddress + ":" + std::to_string(c.port) + ": " +
                        bindFailureReason(c.bindAddress, c.port));
    d.boundPort = c.port;
  }
  d.started = true;
  d.startReaper();
  // listen_after_bind blocks until the library's stop. Only then are the reaper and the sessions
  // ended, on this thread, so stop() itself never waits for sessions to end.
  d.listener = std::thread([&d] {
    d.http.listen_after_bind();
    // The request threads are done: the sessions end with the server.
    d.stopReaper();
    d.sessions->endAll();
    std::lock_guard lock(d.mutex);
    d.stopping = true;
    d.listenerDone = true;
    d.stopped.notify_all();
  });
}

void Server::wait() {
  auto& d = *impl_;
  std::unique_lock lock(d.mutex);
  // Until the listening loop is over and the sessions have ended (or stop() came before start()).
  d.stopped.wait(lock, [&d] { return d.listenerDone || (!d.started && d.stopping); });
}

void Server::stop() {
  auto& d = *impl_;
  // stopMutex keeps two concurrent stop() calls from both running the wait loop. stopping is set
  // before the started check, so a stop before start still releases wait().
  std::lock_guard stopLock(d.stopMutex);
  {
    std::lock_guard lock(d.mutex);
    d.stopping = true;
    d.stopped.notify_all();
    if (!d.started || d.stopSent) return;
  }
  // The library ignores a stop before its listening loop has begun, so wait for the loop (or its
  // end) and stop it exactly once.
  for (;;) {
    if (d.http.is_running()) {
      d.http.stop();
      break;
    }
    std::unique_lock lock(d.mutex);
    if (d.listenerDone) break;
    // Polls every millisecond. The listener's final notify ends the wait early if the loop
    // finishes without ever being seen running.
    d.stopped.wait_for(lock, std::chrono::milliseconds(1));
  }
  std::lock_guard lock(d.mutex);
  d.stopSent = true;
}

bool Server::running() const { return impl_->http.is_running(); }
// The port is 0 until start() has bound one.
int Server::port() const { return impl_->boundPort; }
const ServerConfig& Server::config() const { return impl_->config; }
size_t Server::sessionCount() const { return impl_->sessions->count(); }

}  // namespace web

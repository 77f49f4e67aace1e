/*
 * Holds one browser session's server side: a registry of controls by id, the forms in creation
 * order and in stacking order, open dialogs, and a queue of commands for the browser. Each event
 * request goes through handle, which checks the whole request before changing anything, applies
 * the posted values, runs the event through run, and answers with writeReply's JSON of changed
 * controls and queued commands. boot answers a browser that has lost its page by queueing every
 * shown form and open dialog again. Every entry point sets the thread's current session so code
 * running inside it can call Session::current().
 */
#include "platform/web/Session.h"

#include "platform/data/Abort.h"
#include "platform/web/Controls.h"
#include "platform/web/Json.h"

#include <sys/random.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace web {

namespace {

// Set only by CurrentScope, so outside a session entry point Session::current() returns nullptr.
thread_local Session* currentSession = nullptr;

// Makes `s` the current session of this thread for the scope (nests).
class CurrentScope {
public:
  // Keeps the previous session so nested scopes restore it; start, for example, opens a scope and
  // then calls run, which opens another.
  explicit CurrentScope(Session* s) : previous_(currentSession) { currentSession = s; }
  ~CurrentScope() { currentSession = previous_; }
  CurrentScope(const CurrentScope&) = delete;
  CurrentScope& operator=(const CurrentScope&) = delete;

private:
  Session* previous_;
};

// Loops because getrandom may return fewer bytes than asked or be interrupted (EINTR); each byte
// becomes two lowercase hex digits, so 16 bytes give 32 characters and byte 0x3c gives "3c".
std::string randomHex(size_t bytes) {
  std::string raw(bytes, '\0');
  size_t got = 0;
  while (got < bytes) {
    ssize_t n = getrandom(raw.data() + got, bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("no random numbers for a session id");
    }
    got += static_cast<size_t>(n);
  }
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes * 2);
  for (unsigned char c : raw) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Name of the dialog kind in the protocol; Confirmation is sent as "question", and Information or
// any other kind as "info".
const char* dialogKindName(DialogKind k) {
  switch (k) {
    case DialogKind::Error: return "error";
    case DialogKind::Warning: return "warning";
    case DialogKind::Confirmation: return "question";
    default: return "info";
  }
}

// Title used when a dialog has none; `ar` selects the right-to-left language.
std::string defaultTitle(DialogKind k, bool ar) {
  switch (k) {
    case DialogKind::Error: return ar ? "خطأ" : "Error";
    case DialogKind::Warning: return ar ? "تنبيه" : "Warning";
    case DialogKind::Confirmation: return ar ? "تأكيد" : "Confirm";
    default: return ar ? "معلومات" : "Information";
  }
}

struct ButtonSpec {
  unsigned flag;
  ModalResult result;
  const char* en;
  const char* ar;
};
// The order here is the order of the buttons in a dialog's JSON, and handle accepts a dialog
// result only if it is one of these results and its flag is set on that dialog.
constexpr ButtonSpec dialogButtons[] = {
    {ButtonYes, ModalResult::Yes, "Yes", "نعم"},
    {ButtonNo, ModalResult::No, "No", "لا"},
    {ButtonOk, ModalResult::Ok, "OK", "موافق"},
    {ButtonCancel, ModalResult::Cancel, "Cancel", "إلغاء"},
};

}  // namespace

Session* Session::current() { return currentSession; }

// One counter shared by all sessions and threads, starting at 1; dialog ids come from it.
int Session::nextId() {
  static std::atomic<int> last{0};
  return ++last;
}

// The id, the token and the cache key are three separate 128-bit random values; the cache key
// names both the cache folder and the /cache/ URL path.
Session::Session(Application& app, SessionOptions options)
    : app_(app), options_(std::move(options)), id_(randomHex(16)), token_(randomHex(16)), cacheKey_(randomHex(16)) {
  if (options_.cacheRoot.empty())
    options_.cacheRoot = (std::filesystem::temp_directory_path() / "morvanell-cache").string();
  touch();
}

Session::~Session() { end(); }

// Runs only once. The session module and data modules are made before the main form so the form's
// code can use them, and the main form is made inside run so a throw becomes an error dialog
// instead of escaping.
void Session::start() {
  if (started_) return;
  started_ = true;
  CurrentScope scope(this);
  module_ = app_.moduleFactory() ? app_.moduleFactory()(*this) : new SessionModule(*this);
  for (auto& [type, make] : app_.dataModuleFactories()) dataModules_.emplace_back(type, make(*this));
  if (app_.mainFormFactory()) {
    run([this] {
      mainForm_ = app_.mainFormFactory()(*this);
      mainForm_->show();
    });
  }
}

// Runs only once and is also called by the destructor. The dialog maps are emptied first, so no
// dialog callback can fire during teardown.
void Session::end() {
  if (ended_) return;
  ended_ = true;
  CurrentScope scope(this);
  dialogs_.clear();
  dialogJson_.clear();
  dialogOwner_.clear();
  dialogDone_.clear();
  auto guard = [](auto&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "session end: %s\n", e.what());
    } catch (...) {
    }
  };
  // Forms first (newest first), then the data modules and the session module they use.
  while (!allForms_.empty()) {
    // Deleting a form normally removes it from allForms_ through formDestroyed; the pop happens
    // only if it is still the last entry, so a destructor that throws first cannot make the loop
    // repeat forever.
    Form* f = allForms_.back();
    guard([f] { delete f; });
    if (!allForms_.empty() && allForms_.back() == f) allForms_.pop_back();
  }
  while (!dataModules_.empty()) {
    // Popped before the delete, so a throwing destructor is not run a second time.
    DataModule* m = dataModules_.back().second;
    dataModules_.pop_back();
    guard([m] { delete m; });
  }
  if (module_) {
    SessionModule* m = module_;
    module_ = nullptr;
    guard([m] { delete m; });
  }
  // Failures to remove the folder are ignored because the error_code overload is used.
  if (!cacheFolder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(cacheFolder_, ec);
  }
  controls_.clear();
  changed_.clear();
  commands_.clear();
}

// Only the first call queues the reload command; restarting_ is not reset anywhere in this file.
void Session::restart() {
  if (restarting_) return;
  restarting_ = true;
  command("{\"c\":\"reload\"}");
}

// --- controls and commands ---

void Session::registerControl(Control* c) {
  // Forms are also appended to allForms_ in creation order, which is what lets end delete the
  // newest first.
  controls_[c->id()] = c;
  if (Form* f = dynamic_cast<Form*>(c)) allForms_.push_back(f);
}

void Session::unregisterControl(Control* c) { controls_.erase(c->id()); }

Control* Session::control(int id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

// The dirty_ flag keeps each control in changed_ at most once per reply; writeReply clears it.
void Session::markChanged(Control* c) {
  if (c->dirty_) return;
  c->dirty_ = true;
  changed_.push_back(c->id());
}

// A showForm id of 0 marks a command as raw JSON.
void Session::command(std::string json) { commands_.push_back({0, std::move(json)}); }

void Session::focus(Control* c) { command("{\"c\":\"focus\",\"id\":" + std::to_string(c->id()) + "}"); }

// Moves the form to the top of the stack and queues only its id; the JSON is built in writeReply,
// so it reflects the form as it is then and is skipped if the form was hidden again.
void Session::formShown(Form* f) {
  zOrder_.erase(std::remove(zOrder_.begin(), zOrder_.end(), f), zOrder_.end());
  zOrder_.push_back(f);
  commands_.push_back({f->id(), {}});
}

void Session::formHidden(Form* f) {
  zOrder_.erase(std::remove(zOrder_.begin(), zOrder_.end(), f), zOrder_.end());
  // A form the browser never received needs no hide command.
  if (f->clientHas_) command("{\"c\":\"hide\",\"id\":" + std::to_string(f->id()) + "}");
}

void Session::formFront(Form* f) {
  zOrder_.erase(std::remove(zOrder_.begin(), zOrder_.end(), f), zOrder_.end());
  zOrder_.push_back(f);
  if (f->clientHas_) command("{\"c\":\"front\",\"id\":" + std::to_string(f->id()) + "}");
}

// Removes every reference the session keeps to the form. Dialogs it opened stay open, but their
// callbacks are dropped, and no free command is queued while the session ends.
void Session::formDestroyed(Form* f) {
  zOrder_.erase(std::remove(zOrder_.begin(), zOrder_.end(), f), zOrder_.end());
  allForms_.erase(std::remove(allForms_.begin(), allForms_.end(), f), allForms_.end());
  toFree_.erase(std::remove(toFree_.begin(), toFree_.end(), f), toFree_.end());
  forgetForm(f);
  if (mainForm_ == f) mainForm_ = nullptr;
  // A question asked by this form can no longer reach it.
  for (auto& [dialog, owner] : dialogOwner_)
    if (owner == f->id()) dialogDone_.erase(dialog);
  if (f->clientHas_ && !ended_) command("{\"c\":\"free\",\"id\":" + std::to_string(f->id()) + "}");
}

// A form scheduled twice is still deleted only once.
void Session::scheduleFree(Form* f) {
  if (std::find(toFree_.begin(), toFree_.end(), f) == toFree_.end()) toFree_.push_back(f);
}

void Session::forgetForm(Form* f) {
  for (auto it = forms_.begin(); it != forms_.end();) {
    if (it->second == f) it = forms_.erase(it);
    else ++it;
  }
}

// Called at the end of every run; a form shown again before that point is dropped from the list
// without being deleted.
void Session::freeScheduled() {
  while (!toFree_.empty()) {
    Form* f = toFree_.back();
    toFree_.pop_back();
    if (f->showing()) continue;  // shown again before the request ended: it stays
    delete f;
  }
}

// --- dialogs ---

int Session::messageBox(Dialog d, std::function<void(ModalResult)> done) {
  // Defaults are filled in first: no buttons means OK, and an empty title means the kind's title.
  // The JSON is also kept in dialogJson_ so boot can send it again, and the acting form is
  // recorded so the callback later runs as that form.
  d.id = nextId();
  if (d.buttons == 0) d.buttons = ButtonOk;
  if (d.title.empty()) d.title = defaultTitle(d.kind, d.rightToLeft);
  JsonWriter w;
  w.beginObject().field("c", "dialog").field("id", d.id).field("kind", dialogKindName(d.kind));
  w.field("title", d.title).field("text", d.text).field("rtl", d.rightToLeft);
  w.key("buttons").beginArray();
  for (const auto& b : dialogButtons) {
    if (!(d.buttons & b.flag)) continue;
    w.beginObject().field("r", static_cast<int>(b.result)).field("cap", d.rightToLeft ? b.ar : b.en).endObject();
  }
  w.endArray();
  w.field("def", static_cast<int>(d.defaultButton));
  w.endObject();
  dialogJson_[d.id] = w.str();
  dialogOwner_[d.id] = actingForm_;
  command(w.take());
  dialogs_[d.id] = std::move(d);
  if (done) dialogDone_[d.id] = std::move(done);
  return d.id;
}

void Session::showError(const std::string& text, const std::string& title) {
  messageBox(Dialog{0, DialogKind::Error, title, text, ButtonOk, ModalResult::Ok, rtl()});
}

void Session::showInformation(const std::string& text, const std::string& title) {
  messageBox(Dialog{0, DialogKind::Information, title, text, ButtonOk, ModalResult::Ok, rtl()});
}

void Session::ask(const std::string& text, std::function<void(ModalResult)> done, bool defaultYes, bool withCancel,
                  const std::string& title) {
  // For example, withCancel false gives Yes|No, sent as two buttons, Yes first.
  unsigned buttons = ButtonYes | ButtonNo | (withCancel ? ButtonCancel : 0u);
  messageBox(Dialog{0, DialogKind::Confirmation, title, text, buttons, defaultYes ? ModalResult::Yes : ModalResult::No, rtl()},
             std::move(done));
}

// The dialog is removed from all maps before its callback runs, so the callback may open a new
// dialog. If no callback was given, or its owner form was destroyed, nothing runs.
void Session::fireDialog(int id, int result) {
  dialogs_.erase(id);
  dialogJson_.erase(id);
  int owner = dialogOwner_[id];
  dialogOwner_.erase(id);
  auto it = dialogDone_.find(id);
  if (it == dialogDone_.end()) return;
  auto done = std::move(it->second);
  dialogDone_.erase(it);
  actAs(owner, [&] { done(static_cast<ModalResult>(result)); });
}

// The previous acting form is restored both on return and when f throws.
void Session::actAs(int formId, const std::function<void()>& f) {
  int previous = actingForm_;
  actingForm_ = formId;
  try {
    f();
  } catch (...) {
    actingForm_ = previous;
    throw;
  }
  actingForm_ = previous;
}

void Session::openDocument(const std::string& url) {
  JsonWriter w;
  w.beginObject().field("c", "open").field("url", url).endObject();
  command(w.take());
}

// --- cache folder ---

const std::string& Session::cacheFolder() {
  // Made on first use as <cacheRoot>/<cacheKey>, with owner-only permissions; create_directories
  // throws if the folder cannot be made.
  if (cacheFolder_.empty()) {
    std::filesystem::path p = std::filesystem::path(options_.cacheRoot) / cacheKey_;
    std::filesystem::create_directories(p);
    std::filesystem::permissions(p, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    cacheFolder_ = p.string();
  }
  return cacheFolder_;
}

// Does not create the folder. Each byte other than letters, digits and -_.~ becomes %XX in
// uppercase hex, so "a b.png" gives "a%20b.png".
std::string Session::cacheUrl(const std::string& fileName) {
  static const char* digits = "0123456789ABCDEF";
  std::string url = "/cache/" + cacheKey_ + "/";
  for (unsigned char c : fileName) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += digits[c >> 4];
      url += digits[c & 15];
    }
  }
  return url;
}

// --- user actions ---

void Session::run(const std::function<void()>& action) {
  // SilentAbort ends the action quietly. Other std::exception errors are logged with the first 8
  // characters of the session id and shown as an error dialog, and anything else gets a generic
  // message. Failures while showing that dialog, or in freeScheduled, are swallowed.
  CurrentScope scope(this);
  try {
    if (module_) module_->dispatch(action);
    else action();
  } catch (const data::SilentAbort&) {
    // the action ends here, without a message
  } catch (const std::exception& e) {
    std::fprintf(stderr, "session %.8s: %s\n", id_.c_str(), e.what());
    try {
      showError(e.what());
    } catch (...) {
    }
  } catch (...) {
    try {
      showError(rtl() ? "خطأ غير معروف" : "Unknown error");
    } catch (...) {
    }
  }
  try {
    freeScheduled();
  } catch (...) {
  }
}

// The form must be showing. A timer then only needs to be enabled, even under a dialog; any other
// event is blocked by an open dialog or by a modal form above f. For example, with zOrder [A, B
// modal, C], an event on A hits B and is refused, while an event on C passes.
bool Session::reachableForUser(Control* c, EventType t) const {
  Form* f = c->form();
  if (!f || !f->showing()) return false;
  if (t == EventType::Timer) return c->enabled();
  if (!dialogs_.empty()) return false;
  // Forms below the top-most modal form cannot be used.
  for (auto it = zOrder_.rbegin(); it != zOrder_.rend(); ++it) {
    if (*it == f) break;
    if ((*it)->modal()) return false;
  }
  return c->reachable();
}

std::string Session::handle(const ClientRequest& req) {
  // 410 tells the browser that this session is gone.
  if (ended_) throw BadRequest("the session has ended", 410);
  touch();
  // Check everything first, so a refused request changes nothing.
  for (const auto& [id, value] : req.values) {
    Control* c = control(id);
    if (!c) throw BadRequest("unknown control " + std::to_string(id));
    if (!c->acceptsValue(value)) throw BadRequest("a value of the wrong kind for control " + std::to_string(id));
  }
  Control* target = nullptr;
  if (req.hasEvent) {
    if (req.type == EventType::Dialog) {
      auto it = dialogs_.find(req.target);
      if (it == dialogs_.end()) throw BadRequest("no such dialog");
      bool known = false;
      for (const auto& b : dialogButtons)
        if ((it->second.buttons & b.flag) && static_cast<int>(b.result) == req.result) known = true;
      if (!known) throw BadRequest("no such button");
    } else {
      target = control(req.target);
      if (!target) throw BadRequest("unknown control " + std::to_string(req.target));
      bool isForm = dynamic_cast<Form*>(target) != nullptr;
      if ((req.type == EventType::Key || req.type == EventType::Close) && !isForm)
        throw BadRequest("this event is for forms");
      if (req.type == EventType::Timer && !dynamic_cast<Timer*>(target)) throw BadRequest("not a timer");
      if (req.type == EventType::Custom && !target->acceptsEvent(req.name, req.args))
        throw BadRequest("control " + std::to_string(req.target) + " has no event " + req.name);
    }
  }
  CurrentScope scope(this);
  for (const auto& [id, value] : req.values) {
    Control* c = control(id);
    Form* f = c->form();
    // A value is refused when its form is hidden or the control is not editable; changed() then
    // marks the control, so the reply sends the server's value back.
    if (f && f->showing() && c->editable()) c->takeValue(value);
    else c->changed();  // refused: the browser gets the server's value back
  }
  if (req.hasEvent) {
    if (req.type == EventType::Dialog) {
      run([&] { fireDialog(req.target, req.result); });
    } else if (req.type == EventType::Custom) {
      // Passive events need only a showing form and skip the dialog and modal checks.
      bool passive = target->passiveEvent(req.name);
      Form* f = target->form();
      if (passive ? f && f->showing() : reachableForUser(target, req.type))
        run([&] { actAs(f ? f->id() : 0, [&] { target->fireEvent(req.name, req.args); }); });
    } else if (reachableForUser(target, req.type)) {
      run([&] {
        actAs(target->form() ? target->form()->id() : 0, [&] {
          if (req.type == EventType::Key) static_cast<Form*>(target)->firePressed(req.key, req.shift);
          else target->fire(req.type);
        });
      });
    }
  }
  JsonWriter w;
  w.reserve(256);
  w.beginObject();
  writeReply(w);
  w.endObject();
  return w.take();
}

// The first time, the whole form is sent and clientHas_ is set; after that only its id and modal
// flag are sent.
void Session::writeForm(JsonWriter& w, Form* f) {
  w.beginObject().field("c", "show");
  if (f->clientHas_) {
    w.field("id", f->id()).field("modal", f->modal());
  } else {
    w.key("form");
    f->writeJson(w, true);
    f->clientHas_ = true;
  }
  w.endObject();
}

// Changes go out in the order they were marked. Controls that no longer exist are skipped, and so
// are controls whose form the browser does not have; their dirty flag is still cleared. A control
// not yet sent is written whole only if it has no parent or its parent was already sent; otherwise
// it is left out here.
void Session::writeReply(JsonWriter& w) {
  w.key("changes").beginArray();
  for (int id : changed_) {
    Control* c = control(id);
    if (!c) continue;
    c->dirty_ = false;
    Form* f = c->form();
    if (!f || !f->clientHas_) continue;
    if (c->sent_) {
      c->writeJson(w, false);
    } else if (!c->parent() || c->parent()->sent_) {
      c->writeJson(w, true);
    }
  }
  changed_.clear();
  w.endArray();
  w.key("cmds").beginArray();
  for (auto& cmd : commands_) {
    if (cmd.showForm) {
      auto* f = dynamic_cast<Form*>(control(cmd.showForm));
      if (f && f->showing()) writeForm(w, f);
    } else {
      w.raw(cmd.json);
    }
  }
  commands_.clear();
  w.endArray();
}

// Clears every sent, dirty and clientHas flag so each shown form goes out whole. Only queued
// "open" commands are kept. Forms are then queued from the bottom of the stack up, followed by the
// open dialogs and the kept opens.
std::string Session::boot() {
  if (ended_) throw BadRequest("the session has ended", 410);
  touch();
  CurrentScope scope(this);
  // The browser has nothing: every shown form and open dialog is sent again, whole.
  for (auto& [id, c] : controls_) {
    c->sent_ = false;
    c->dirty_ = false;
    if (auto* f = dynamic_cast<Form*>(c)) f->clientHas_ = false;
  }
  changed_.clear();
  std::vector<Command> pending;
  for (auto& cmd : commands_)
    if (!cmd.showForm && cmd.json.rfind("{\"c\":\"open\"", 0) == 0) pending.push_back(std::move(cmd));
  commands_.clear();
  for (Form* f : zOrder_) commands_.push_back({f->id(), {}});
  for (auto& [id, json] : dialogJson_) commands_.push_back({0, json});
  for (auto& cmd : pending) commands_.push_back(std::move(cmd));
  JsonWriter w;
  w.beginObject();
  w.field("token", token_).field("rtl", rtl()).field("lang", rtl() ? "ar" : "en");
  w.field("title", app_.title).field("connErr", app_.connectionErrorMessage).field("retry", app_.retryMessage);
  writeReply(w);
  w.endObject();
  return w.take();
}

// One Application for the whole program, created on first call.
Application& application() {
  static Application app;
  return app;
}

}  // namespace web

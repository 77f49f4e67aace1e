#pragma once
// A browser session: its session module, its data modules and its forms, the dialogs it shows
// and the commands for the browser. Requests of one session run one at a time; while one runs,
// Session::current() answers that session on the request's thread (and nowhere else).
#include "platform/web/Form.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace web {

class Application;

// The per-session module: created first for every session, freed last.
class SessionModule : public Component {
public:
  explicit SessionModule(Session& session, std::string name = "MainModule") : Component(session, std::move(name)) {}
  // The session's language: true for Arabic, right to left.
  virtual bool rightToLeft() const { return false; }
  // Every user action of the session runs inside this call; a module may wrap it (for instance
  // to install per-request services) and must call `action` once.
  virtual void dispatch(const std::function<void()>& action) { action(); }
};

// A per-session data module, created after the session module.
class DataModule : public Component {
public:
  explicit DataModule(Session& session, std::string name = {}) : Component(session, std::move(name)) {}
};

enum class DialogKind : uint8_t { Error, Information, Warning, Confirmation };
enum DialogButton : unsigned { ButtonOk = 1, ButtonCancel = 2, ButtonYes = 4, ButtonNo = 8 };

struct Dialog {
  int id = 0;
  DialogKind kind = DialogKind::Information;
  std::string title;  // empty: the kind's title in the session's language
  std::string text;
  unsigned buttons = ButtonOk;
  ModalResult defaultButton = ModalResult::Ok;
  bool rightToLeft = false;  // how the box is laid out (and the language of its button captions)
};

// A request that the protocol refuses (unknown control, wrong type, bad dialog): nothing of the
// session changed when it is thrown.
class BadRequest : public std::runtime_error {
public:
  explicit BadRequest(const std::string& what, int status = 400) : std::runtime_error(what), status(status) {}
  int status;
};

// One user action as the browser sends it: the values that changed since the last one, then
// the event.
struct ClientRequest {
  std::vector<std::pair<int, ClientValue>> values;
  EventType type = EventType::Click;
  bool hasEvent = true;
  int target = 0;       // control or form id; the dialog id for EventType::Dialog
  Key key = Key::Enter;  // EventType::Key
  unsigned shift = 0;    // EventType::Key: the modifier keys held (KeyShift bits)
  int result = 0;       // EventType::Dialog: the modal result of the pressed button
  std::string name{};   // EventType::Custom: the control's event and its arguments
  EventArgs args{};
};

struct SessionOptions {
  std::string clientAddress = "127.0.0.1";
  std::string cacheRoot;  // the per-session cache folders are made under it
};

class Session {
public:
  Session(Application& app, SessionOptions options);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The session whose request the calling thread is serving; nullptr elsewhere.
  static Session* current();

  // Creates the session module, the data modules and the main form, and shows the main form.
  // Throws what their constructors throw.
  void start();
  // Frees the forms, the data modules and the session module (in that order) and the cache
  // folder. Called once when the session ends; later requests are refused.
  void end();
  bool ended() const { return ended_; }

  const std::string& id() const { return id_; }
  const std::string& token() const { return token_; }
  const std::string& clientAddress() const { return options_.clientAddress; }
  Application& application() const { return app_; }
  std::mutex& mutex() { return mutex_; }

  SessionModule* module() const { return module_; }
  template <class T>
  T* dataModule() const;
  // The session's instance of form class T, created on first use (T(Session&)).
  template <class T>
  T* form();
  // The session's instance of T if there is one.
  template <class T>
  T* findForm() const;
  Form* mainForm() const { return mainForm_; }
  // Forms shown now, bottom to top.
  const std::vector<Form*>& shownForms() const { return zOrder_; }
  bool rtl() const { return module_ && module_->rightToLeft(); }
  const std::string& pick(const Text& t) const { return t.pick(rtl()); }

  // Ends the session after the current request; the browser reloads into a new session.
  void restart();
  bool restarting() const { return restarting_; }

  // Dialogs. None of them waits: the box appears when the answer to the current request
  // arrives, and `done` runs with the pressed button's modal result when the user answers.
  int messageBox(Dialog d, std::function<void(ModalResult)> done = {});
  void showError(const std::string& text, const std::string& title = {});
  void showInformation(const std::string& text, const std::string& title = {});
  // Yes/No (or Yes/No/Cancel) question; `done` gets Yes, No or Cancel.
  void ask(const std::string& text, std::function<void(ModalResult)> done, bool defaultYes = true,
           bool withCancel = false, const std::string& title = {});
  const std::map<int, Dialog>& openDialogs() const { return dialogs_; }

  // Opens a document (a URL of this server, such as a cache file) in a new browser tab.
  void openDocument(const std::string& url);

  // The session's own folder for generated files (PDF documents), made on first use and removed
  // with the session; its files are served at cacheUrl(name) to this session only.
  const std::string& cacheFolder();
  std::string cacheUrl(const std::string& fileName);
  const std::string& cacheKey() const { return cacheKey_; }

  // Runs one user action: takes the values, fires the event and answers with what changed.
  // Throws BadRequest (nothing changed) for an action the protocol refuses.
  std::string handle(const ClientRequest& req);
  // The whole state for a browser that (re)loads the page.
  std::string boot();
  // Runs `action` as a user action of this session (dialogs, abort and errors handled) without
  // building an answer; for the test driver and the framework itself.
  void run(const std::function<void()>& action);

  std::chrono::steady_clock::time_point lastActive() const { return lastActive_.load(); }
  void touch() { lastActive_ = std::chrono::steady_clock::now(); }

  // --- used by the controls ---
  // Ids are unique in the whole process, so an id of another session's control is unknown here.
  static int nextId();
  void registerControl(Control* c);
  void unregisterControl(Control* c);
  Control* control(int id) const;
  void markChanged(Control* c);
  void command(std::string json);
  void focus(Control* c);
  void formShown(Form* f);
  void formHidden(Form* f);
  void formFront(Form* f);
  void formDestroyed(Form* f);
  void scheduleFree(Form* f);
  // The form whose user action runs now (0: none). Dialogs and modal callbacks remember it, and
  // their callbacks are dropped when it is freed before the user answers.
  int actingForm() const { return actingForm_; }
  // Runs `f` as an action of the form `formId`.
  void actAs(int formId, const std::function<void()>& f);
  // The form's slot in the per-class table is emptied, so the next form<T>() makes a new one.
  void forgetForm(Form* f);

private:
  template <class T>
  friend struct FormFactory;
  void writeReply(JsonWriter& w);
  void writeForm(JsonWriter& w, Form* f);
  void freeScheduled();
  bool reachableForUser(Control* c, EventType t) const;
  void fireDialog(int id, int result);

  Application& app_;
  SessionOptions options_;
  std::string id_, token_, cacheKey_, cacheFolder_;
  std::mutex mutex_;
  std::atomic<std::chrono::steady_clock::time_point> lastActive_;
  SessionModule* module_ = nullptr;
  std::vector<std::pair<std::type_index, DataModule*>> dataModules_;
  std::unordered_map<std::type_index, Form*> forms_;
  std::vector<Form*> allForms_;  // creation order
  Form* mainForm_ = nullptr;
  std::vector<Form*> zOrder_;
  std::unordered_map<int, Control*> controls_;
  std::vector<int> changed_;
  struct Command {
    int showForm = 0;  // a form to show (written when the answer is built), else `json`
    std::string json;
  };
  std::vector<Command> commands_;
  std::map<int, Dialog> dialogs_;
  std::map<int, std::function<void(ModalResult)>> dialogDone_;
  std::map<int, std::string> dialogJson_;
  std::map<int, int> dialogOwner_;
  int actingForm_ = 0;
  std::vector<Form*> toFree_;
  bool restarting_ = false;
  bool ended_ = false;
  bool started_ = false;
};

// What the program registers at start-up: the session module class, the per-session data module
// classes and the main form class. Read-only once the server runs.
class Application {
public:
  using ModuleFactory = std::function<SessionModule*(Session&)>;
  using DataModuleFactory = std::function<DataModule*(Session&)>;
  using FormFactoryFn = std::function<Form*(Session&)>;

  template <class T>
  void setSessionModule() { module_ = [](Session& s) -> SessionModule* { return new T(s); }; }
  template <class T>
  void addDataModule() {
    dataModules_.push_back({std::type_index(typeid(T)), [](Session& s) -> DataModule* { return new T(s); }});
  }
  template <class T>
  void setMainForm() {
    mainForm_ = [](Session& s) -> Form* { return s.form<T>(); };
  }

  std::string title = "MorvanellWeb";
  // Texts the browser shows while it has lost the server and retries.
  std::string connectionErrorMessage = "Connection Error";
  std::string retryMessage = "Retrying...";

  const ModuleFactory& moduleFactory() const { return module_; }
  const std::vector<std::pair<std::type_index, DataModuleFactory>>& dataModuleFactories() const { return dataModules_; }
  const FormFactoryFn& mainFormFactory() const { return mainForm_; }

private:
  ModuleFactory module_;
  std::vector<std::pair<std::type_index, DataModuleFactory>> dataModules_;
  FormFactoryFn mainForm_;
};

// The program's registrations (the server uses this one unless told otherwise).
Application& application();

template <class T>
T* Session::dataModule() const {
  for (auto& [type, m] : dataModules_)
    if (type == std::type_index(typeid(T))) return static_cast<T*>(m);
  return nullptr;
}

template <class T>
T* Session::form() {
  auto key = std::type_index(typeid(T));
  if (auto it = forms_.find(key); it != forms_.end()) return static_cast<T*>(it->second);
  auto* f = new T(*this);
  forms_[key] = f;
  return f;
}

template <class T>
T* Session::findForm() const {
  auto it = forms_.find(std::type_index(typeid(T)));
  return it == forms_.end() ? nullptr : static_cast<T*>(it->second);
}

}  // namespace web

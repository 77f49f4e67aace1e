#pragma once
// Drives a session's forms in-process, as the browser would, without HTTP: type into an edit,
// press a button or a key, answer the dialog shown, and read the messages shown and the controls'
// state. Every action goes through the same path as a browser's event (the values typed since
// the last action, then the event), so a screen behaves here as it does in the browser.
#include "platform/web/Controls.h"
#include "platform/web/Session.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace web {

class TestDriver {
public:
  // A new session of `app`, started as a browser's first request starts it.
  explicit TestDriver(Application& app = application(), SessionOptions options = {});
  ~TestDriver();

  Session& session() { return *session_; }
  // The session's instance of T (nullptr when it has none).
  template <class T>
  T* find() const { return session_->findForm<T>(); }
  // The session's instance of T, created if needed, as screen code gets it.
  template <class T>
  T& form() {
    T* f = nullptr;
    session_->run([&] { f = session_->form<T>(); });
    return *f;
  }
  // Runs screen code inside the session (as an event handler would run).
  void run(const std::function<void()>& code);

  // User actions. Each refuses (throws std::logic_error) what a user cannot do: typing into a
  // hidden, disabled or read-only control, clicking a control under a modal window or dialog.
  void type(Edit& edit, const std::string& text);
  void check(CheckBox& box, bool checked);
  // Any control's value as the browser sends it (a picker's typed text), then its change event.
  void enter(Control& c, ClientValue value);
  void select(ItemsControl& list, int index);
  void click(Control& c);
  void dblClick(Control& c);
  void press(Form& f, Key k, unsigned shift = 0);  // shift: KeyShift bits
  // A control's own event as its browser part sends it (see the control's acceptsEvent).
  void event(Control& c, const std::string& name, EventArgs args = {});
  void closeWindow(Form& f);  // the window's close button
  void tick(Timer& t);        // the timer fires once
  // Answers the oldest open dialog with the button of result `r`.
  void answer(ModalResult r);

  // Open dialogs, oldest first.
  std::vector<Dialog> dialogs() const;
  // Every dialog text shown since the driver began (or since clearMessages), in order.
  const std::vector<std::string>& messages() const { return messages_; }
  std::string lastMessage() const { return messages_.empty() ? std::string() : messages_.back(); }
  void clearMessages() { messages_.clear(); }
  // Documents opened (URLs), in order.
  const std::vector<std::string>& documents() const { return documents_; }
  // The last answer as JSON, as the browser would get it.
  const std::string& lastAnswer() const { return answer_; }

  // The session asked to restart (log-off, language switch): the browser would now reload.
  bool restarted() const { return restarted_; }
  // Ends the old session and opens a new one, as the browser's reload does.
  void reload();

private:
  void send(ClientRequest req);
  void record(const std::string& answer);
  void requireUsable(Control& c, bool typing);

  Application& app_;
  SessionOptions options_;
  std::unique_ptr<Session> session_;
  std::vector<std::pair<int, ClientValue>> pending_;
  std::vector<std::string> messages_;
  std::vector<std::string> documents_;
  std::string answer_;
  bool restarted_ = false;
};

}  // namespace web

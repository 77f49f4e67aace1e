/*
 * Implements the in-process driver. Each user action first checks, against the session's shown
 * forms, its open dialogs and the control's own state, that a user could do it. It then queues the
 * control's new value in pending_ and sends a ClientRequest through Session::handle. Every answer
 * goes through record, which keeps the JSON, collects dialog texts and opened URLs, and notes a
 * reload command. Once a reload is seen, every action throws until reload() opens a new session.
 */
#include "platform/web/TestDriver.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace web {

TestDriver::TestDriver(Application& app, SessionOptions options) : app_(app), options_(std::move(options)) {
  reload();
  restarted_ = false;
}

TestDriver::~TestDriver() = default;

void TestDriver::reload() {
  if (session_) session_->end();
  session_ = std::make_unique<Session>(app_, options_);
  session_->start();
  // Values typed into the old session's controls carry ids the new session does not know, since
  // control ids are unique in the whole process, so they are dropped.
  pending_.clear();
  restarted_ = false;
  record(session_->boot());
}

void TestDriver::run(const std::function<void()>& code) {
  // Once an answer carried a reload, record has already ended the session, so further code would
  // run against an ended session.
  if (restarted_) throw std::logic_error("the session has restarted: reload() first");
  session_->run(code);
  // What the code changed or showed goes to the "browser" now, so messages() sees its dialogs.
  record(session_->handle(ClientRequest{{}, EventType::Click, false}));
}

// Messages and documents accumulate across requests and reloads; only answer_ is replaced each
// time.
void TestDriver::record(const std::string& answer) {
  answer_ = answer;
  auto j = nlohmann::json::parse(answer);
  for (auto& cmd : j["cmds"]) {
    if (cmd["c"] == "dialog") messages_.push_back(cmd["text"].get<std::string>());
    else if (cmd["c"] == "open") documents_.push_back(cmd["url"].get<std::string>());
    else if (cmd["c"] == "reload") restarted_ = true;
  }
  // The server ends a restarting session once the answer is out; so does the driver.
  if (restarted_) session_->end();
}

void TestDriver::send(ClientRequest req) {
  if (restarted_) throw std::logic_error("the session has restarted: reload() first");
  // Values queued by type() for edits without a change handler go first, in typing order, ahead of
  // this request's own values, as the browser sends changed values before the event.
  req.values.insert(req.values.begin(), pending_.begin(), pending_.end());
  pending_.clear();
  record(session_->handle(req));
}

void TestDriver::requireUsable(Control& c, bool typing) {
  Form* f = c.form();
  if (!f || !f->showing()) throw std::logic_error("control " + c.name() + ": its form is not shown");
  if (!c.reachable()) throw std::logic_error("control " + c.name() + " is hidden or disabled");
  if (typing && !c.editable()) throw std::logic_error("control " + c.name() + " is read-only");
  if (!session_->openDialogs().empty()) throw std::logic_error("a dialog is open: answer it first");
  // Walks the shown forms from the top down to the control's form; any modal form above it blocks
  // the action. With forms [Main, Dlg] and Dlg modal, a control on Main throws, while a control on
  // Dlg stops the loop at once.
  auto& z = session_->shownForms();
  for (auto it = z.rbegin(); it != z.rend() && *it != f; ++it)
    if ((*it)->modal()) throw std::logic_error("control " + c.name() + " is under a modal window");
}

void TestDriver::type(Edit& edit, const std::string& text) {
  requireUsable(edit, true);
  // Without a change handler, the value waits in pending_ and travels with the next action that is
  // sent.
  pending_.emplace_back(edit.id(), text);
  // The browser sends a change event when the edit loses focus; the driver sends it at once.
  if (edit.handles(EventType::Change)) send(ClientRequest{{}, EventType::Change, true, edit.id()});
}

void TestDriver::enter(Control& c, ClientValue value) {
  requireUsable(c, true);
  if (!c.acceptsValue(value)) throw std::logic_error("control " + c.name() + " takes no such value");
  pending_.emplace_back(c.id(), std::move(value));
  send(ClientRequest{{}, EventType::Change, true, c.id()});
}

void TestDriver::check(CheckBox& box, bool checked) {
  requireUsable(box, true);
  // Setting the state the box already has sends nothing, so no change event fires.
  if (box.checked() == checked) return;
  pending_.emplace_back(box.id(), checked);
  send(ClientRequest{{}, EventType::Change, true, box.id()});
}

void TestDriver::select(ItemsControl& list, int index) {
  requireUsable(list, true);
  // The index travels as a 64-bit integer ClientValue.
  pending_.emplace_back(list.id(), static_cast<int64_t>(index));
  send(ClientRequest{{}, EventType::Change, true, list.id()});
}

void TestDriver::click(Control& c) {
  requireUsable(c, false);
  // A click on a check box goes through check(): a radio button always turns on, any other box
  // toggles. check() repeats the test with typing set, so a read-only box refuses the click as
  // well.
  if (auto* box = dynamic_cast<CheckBox*>(&c)) return check(*box, dynamic_cast<RadioButton*>(box) ? true : !box->checked());
  send(ClientRequest{{}, EventType::Click, true, c.id()});
}

void TestDriver::dblClick(Control& c) {
  requireUsable(c, false);
  send(ClientRequest{{}, EventType::DblClick, true, c.id()});
}

void TestDriver::press(Form& f, Key k, unsigned shift) {
  requireUsable(f, false);
  ClientRequest req{{}, EventType::Key, true, f.id()};
  req.key = k;
  req.shift = shift;
  send(req);
}

void TestDriver::event(Control& c, const std::string& name, EventArgs args) {
  // A passive event skips the dialog, modal and reachability checks and only needs the control's
  // form to be shown.
  if (!c.passiveEvent(name)) requireUsable(c, false);
  else if (!c.form() || !c.form()->showing()) throw std::logic_error("control " + c.name() + ": its form is not shown");
  if (!c.acceptsEvent(name, args)) throw std::logic_error("control " + c.name() + " refuses the event " + name);
  ClientRequest req{{}, EventType::Custom, true, c.id()};
  req.name = name;
  req.args = std::move(args);
  send(std::move(req));
}

void TestDriver::closeWindow(Form& f) {
  requireUsable(f, false);
  send(ClientRequest{{}, EventType::Close, true, f.id()});
}

void TestDriver::tick(Timer& t) {
  Form* f = t.form();
  // A tick ignores open dialogs and modal forms; it needs only a shown form and an enabled timer.
  if (!f || !f->showing() || !t.enabled()) throw std::logic_error("timer " + t.name() + " is not running");
  send(ClientRequest{{}, EventType::Timer, true, t.id()});
}

void TestDriver::answer(ModalResult r) {
  auto& open = session_->openDialogs();
  if (open.empty()) throw std::logic_error("no dialog is open");
  // openDialogs is a map keyed by dialog id, so begin() is the dialog with the lowest id.
  ClientRequest req{{}, EventType::Dialog, true, open.begin()->first};
  req.result = static_cast<int>(r);
  send(req);
}

std::vector<Dialog> TestDriver::dialogs() const {
  std::vector<Dialog> out;
  for (auto& [id, d] : session_->openDialogs()) out.push_back(d);
  return out;
}

}  // namespace web

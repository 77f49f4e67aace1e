#include "platform/web/Form.h"

#include "platform/web/Json.h"
#include "platform/web/Session.h"

#include <algorithm>
#include <cctype>

namespace web {

Form::Form(Session& session, std::string name) : Control(session, std::move(name)) {
  // Registered again now that it is a form: the base's registration could not tell, so the
  // session would not free it when it ends.
  session.registerControl(this);
  form_ = this;
  rtl_ = session.rtl();
  setVisible(false);
}

Form::~Form() {
  destroying_ = true;
  destroyComponents();
  session().formDestroyed(this);
}

bool Form::isMainForm() const { return session().mainForm() == this; }

void Form::show() {
  if (showing_) {  // already on screen: only to the front
    bringToFront();
    return;
  }
  showing_ = true;
  Control::setVisible(true);
  session().formShown(this);
  if (onShow_) onShow_();
}

void Form::showModal(std::function<void(ModalResult)> done) {
  modal_ = !isMainForm();
  modalResult_ = ModalResult::None;
  modalDone_ = std::move(done);
  modalOpener_ = session().actingForm() == id() ? 0 : session().actingForm();
  if (showing_) {
    changed();  // the browser must learn it is modal now
    bringToFront();
    return;
  }
  show();
}

void Form::close() {
  if (!showing_) return;
  CloseAction action = closeAction_;
  if (onClose_) onClose_(action);
  if (action == CloseAction::None) {
    modalResult_ = ModalResult::None;
    return;
  }
  if (isMainForm()) return;  // the page stays; ending the session is a restart
  showing_ = false;
  Control::setVisible(false);
  session().formHidden(this);
  bool wasModal = modal_;
  modal_ = false;
  auto done = std::move(modalDone_);
  modalDone_ = nullptr;
  // The callback still finds this form (its values are read there); it is freed afterwards
  // unless the callback showed it again.
  // The opener's callback runs only while the opener still exists.
  if (wasModal && done && (!modalOpener_ || session().control(modalOpener_))) {
    ModalResult result = modalResult_ == ModalResult::None ? ModalResult::Cancel : modalResult_;
    session().actAs(modalOpener_, [&] { done(result); });
  }
  if (action == CloseAction::Free && !showing_) {
    session().forgetForm(this);
    session().scheduleFree(this);
  }
}

void Form::setModalResult(ModalResult r) {
  modalResult_ = r;
  if (r != ModalResult::None) close();
}

void Form::bringToFront() {
  if (showing_) session().formFront(this);
}

void Form::setRightToLeft(bool rtl) {
  if (rtl_ == rtl) return;
  rtl_ = rtl;
  changed();
}

void Form::setKeyPreview(bool on) {
  if (keyPreview_ == on) return;
  keyPreview_ = on;
  setEvent(EventType::Key, keyPreview_ && keyDown_);
}

void Form::onKeyDown(std::function<void(Key)> h) {
  if (!h) return onKeyDown(std::function<void(Key, unsigned)>());
  onKeyDown([h = std::move(h)](Key k, unsigned) { h(k); });
}

void Form::onKeyDown(std::function<void(Key, unsigned)> h) {
  keyDown_ = std::move(h);
  setEvent(EventType::Key, keyPreview_ && keyDown_);
}

void Form::onClose(std::function<void(CloseAction&)> h) { onClose_ = std::move(h); }

void Form::setActiveControl(Control* c) {
  activeControl_ = c ? c->id() : 0;
  if (c && showing_) c->setFocus();
}

Control* Form::activeControl() const {
  Control* c = activeControl_ ? session().control(activeControl_) : nullptr;
  return c && c->form() == this ? c : nullptr;
}

void Form::fire(EventType t) {
  if (t == EventType::Close) {
    if (modal_) modalResult_ = ModalResult::Cancel;
    close();
  } else {
    Control::fire(t);
  }
}

void Form::firePressed(Key k, unsigned shift) {
  if (keyPreview_ && keyDown_) keyDown_(k, shift);
}

Control* Form::findControl(std::string_view name) const {
  return dynamic_cast<Control*>(findComponent(name));
}

void Form::writeProps(JsonWriter& w) const {
  Control::writeProps(w);
  if (isMainForm()) w.field("main", true);
  if (modal_) w.field("modal", true);
  w.field("rtl", rtl_);
  if (Control* a = activeControl()) w.field("act", a->id());
}

}  // namespace web

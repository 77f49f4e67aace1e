#pragma once
// A form: a window of the session (or the page itself, for the main form). Forms are created on
// first use per session (Session::form<T>()), shown non-modally or modally with a callback that
// receives the modal result, and closed; by default a closed form is freed, so showing the screen
// again builds a new one.
#include "platform/web/Control.h"

namespace web {

// The values the original platform used (Yes is 6, as handlers compare it).
enum class ModalResult : int { None = 0, Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7, Close = 8 };

enum class CloseAction : uint8_t { None, Hide, Free };

class Form : public Control {
public:
  explicit Form(Session& session, std::string name = {});
  ~Form() override;
  const char* kind() const override { return "form"; }

  // Shows the form (a window over the page) and runs onShow; a form already shown only comes
  // to the front.
  void show();
  // Shows the form modally: the rest of the session cannot be used until it closes. The server
  // code does not wait: `done` runs with the modal result when the form closes.
  void showModal(std::function<void(ModalResult)> done = {});
  // Closes the form: onClose may change the close action; a modal form's callback gets its
  // modal result (Cancel when none was set); with CloseAction::Free the form is freed once the
  // current request is done.
  void close();
  // Sets the result; any result other than None closes the form.
  void setModalResult(ModalResult r);
  ModalResult modalResult() const { return modalResult_; }
  bool showing() const { return showing_; }
  bool modal() const { return modal_; }
  void bringToFront();

  CloseAction closeAction() const { return closeAction_; }
  void setCloseAction(CloseAction a) { closeAction_ = a; }

  // Right to left: set from the session's language when the form is created.
  bool rightToLeft() const { return rtl_; }
  void setRightToLeft(bool rtl);

  // Shown as the whole page rather than as a window.
  bool isMainForm() const;

  // With key preview, Enter and Esc pressed anywhere in the form reach onKeyDown.
  bool keyPreview() const { return keyPreview_; }
  void setKeyPreview(bool on);
  void onKeyDown(std::function<void(Key)> h);
  // The same with the modifier keys held (KeyShift bits).
  void onKeyDown(std::function<void(Key, unsigned shift)> h);
  void onShow(Handler h) { onShow_ = std::move(h); }
  void onClose(std::function<void(CloseAction&)> h);

  // The control that gets the focus when the form is shown.
  void setActiveControl(Control* c);
  Control* activeControl() const;

  void fire(EventType t) override;
  void firePressed(Key k, unsigned shift = 0);
  // A control of this form by name, letter case ignored.
  Control* findControl(std::string_view name) const;

protected:
  void writeProps(JsonWriter& w) const override;

private:
  friend class Session;
  friend class Control;

  std::function<void(Key, unsigned)> keyDown_;
  Handler onShow_;
  std::function<void(CloseAction&)> onClose_;
  std::function<void(ModalResult)> modalDone_;
  int modalOpener_ = 0;  // the form that showed this one modally
  int activeControl_ = 0;
  ModalResult modalResult_ = ModalResult::None;
  CloseAction closeAction_ = CloseAction::Free;
  bool showing_ = false;
  bool modal_ = false;
  bool rtl_ = false;
  bool keyPreview_ = false;
  bool clientHas_ = false;   // the browser has built this form
  bool destroying_ = false;
};

}  // namespace web

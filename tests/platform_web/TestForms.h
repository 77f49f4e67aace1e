/*
 * Defines a session module, a data module, a modal pick form and a main form whose controls each
 * exercise one behaviour of the web layer, plus one shared Application configured with them.
 * Constructors and destructors append to a process-wide trace, so tests can check the order of
 * creation and teardown across sessions. testApp builds that application once and returns the same
 * instance on every call.
 */
#pragma once
// Small forms and modules that the web layer's tests drive.
#include "platform/data/Abort.h"
#include "platform/web/Controls.h"
#include "platform/web/Session.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace webtest {

// A record of what happened, in order, across sessions of one test.
inline std::vector<std::string>& trace() {
  // One static vector for the whole process; nothing here clears it.
  static std::vector<std::string> t;
  return t;
}

class TestModule : public web::SessionModule {
public:
  explicit TestModule(web::Session& s) : SessionModule(s) {
    // The reading direction is chosen from the client's address: one fixed address gets
    // right-to-left, every other client left-to-right.
    arabic = s.clientAddress() == "10.0.0.7";
    trace().push_back("module+");
  }
  ~TestModule() override { trace().push_back("module-"); }
  bool rightToLeft() const override { return arabic; }
  // Counts each action and then runs it at once on the calling thread, so a test can tell how many
  // actions went through the module.
  void dispatch(const std::function<void()>& action) override {
    ++actions;
    action();
  }
  bool arabic = false;
  int actions = 0;
};

class TestData : public web::DataModule {
public:
  explicit TestData(web::Session& s) : DataModule(s, "TestData") {
    // The session module exists already.
    trace().push_back(s.module() ? "data+" : "data+ without module");
  }
  ~TestData() override { trace().push_back("data-"); }
};

class PickForm : public web::Form {
public:
  explicit PickForm(web::Session& s) : Form(s, "PickForm") {
    setCaption("Pick", "اختيار");
    list = new web::ListBox(this, "list");
    list->setItems({"1: One", "2: Two", "3: Three"});
    ok = new web::Button(this, "btnOk");
    ok->setCaption("OK", "موافق");
    ok->setModalResult(web::ModalResult::Ok);
    cancel = new web::Button(this, "btnCancel");
    cancel->setModalResult(web::ModalResult::Cancel);
    // alive counts the live instances, incremented here and decremented in the destructor, so a
    // test can see whether a closed modal form was destroyed.
    ++alive;
  }
  ~PickForm() override { --alive; }
  static inline int alive = 0;
  web::ListBox* list;
  web::Button* ok;
  web::Button* cancel;
};

class MainTestForm : public web::Form {
public:
  explicit MainTestForm(web::Session& s) : Form(s, "MainTestForm") {
    setCaption("Front desk", "الاستقبال");
    top = new web::Panel(this, "PFCaption");
    top->setAlign(web::Align::Top);
    top->setHeight(40);
    top->setCaption("Front desk", "الاستقبال");
    name = new web::Edit(this, "edtName");
    name->setMaxLength(10);
    phone = new web::Edit(this, "edtPhone");
    phone->setAllowedChars("0123456789");
    phone->onChange([this] { trace().push_back("phone changed to " + phone->text()); });
    greet = new web::Button(this, "btnGreet");
    greet->setCaption("Greet", "ترحيب");
    greet->onClick([this] {
      // Records whether Session::current() points at this form's session while the click runs.
      result->setCaption("Hello " + name->text());
      trace().push_back(std::string("current session ok: ") + (web::Session::current() == &session() ? "yes" : "no"));
    });
    result = new web::Label(this, "lblResult");
    pick = new web::Button(this, "btnPick");
    pick->onClick([this] {
      // form<PickForm>() supplies the form that is shown modally. Inside the callback, findForm
      // may return null, and then "?" stands in for the chosen item.
      session().form<PickForm>()->showModal([this](web::ModalResult r) {
        auto* f = session().findForm<PickForm>();
        result->setCaption("picked " + std::to_string(static_cast<int>(r)) + " " + (f ? f->list->text() : std::string("?")));
      });
    });
    remove = new web::Button(this, "btnDelete");
    remove->onClick([this] {
      // A non-Yes first answer ends without a second question; otherwise the caption depends only
      // on the answer to "Really?".
      session().ask("Delete the member?", [this](web::ModalResult r) {
        if (r != web::ModalResult::Yes) return;
        session().ask("Really?", [this](web::ModalResult r2) { result->setCaption(r2 == web::ModalResult::Yes ? "deleted" : "kept"); },
                      false);
      });
    });
    abortBtn = new web::Button(this, "btnAbort");
    abortBtn->onClick([this] {
      session().showError("Not allowed");
      data::abortAction();
      result->setCaption("after abort");  // never runs
    });
    failBtn = new web::Button(this, "btnFail");
    failBtn->onClick([] { throw std::runtime_error("disk full"); });
    hidden = new web::Button(this, "btnHidden");
    hidden->setVisible(false);
    hidden->onClick([] { trace().push_back("hidden clicked"); });
    restartBtn = new web::Button(this, "btnRestart");
    restartBtn->onClick([this] { session().restart(); });
    report = new web::Button(this, "btnReport");
    report->onClick([this] {
      // As the report viewer does: a PDF in the session's cache folder, opened in the browser.
      auto folder = std::filesystem::path(session().cacheFolder());
      // The caption is set to the cache folder's path, so a test can find the files written there.
      std::ofstream(folder / "report 1.pdf") << "%PDF-1.4 member list";
      std::filesystem::create_symlink("/etc/hostname", folder / "link.pdf");
      session().openDocument(session().cacheUrl("report 1.pdf"));
      result->setCaption(folder.string());
    });
    photo = new web::Image(this, "imgPhoto");
    photo->setData(std::string("\xFF\xD8\xFF\xE0 photo", 10));
    timer = new web::Timer(this, "Timer1");
    timer->setInterval(1000);
    // Only counts ticks; a test reads ticks to see how many times the timer fired.
    timer->onTimer([this] { ++ticks; });
    // With key preview on, the form's handler sees keys first; any key other than Enter sets the
    // caption to "escape".
    setKeyPreview(true);
    onKeyDown([this](web::Key k) { result->setCaption(k == web::Key::Enter ? "enter" : "escape"); });
    onShow([] { trace().push_back("main shown"); });
  }
  web::Panel* top;
  web::Edit* name;
  web::Edit* phone;
  web::Button* greet;
  web::Label* result;
  web::Button* pick;
  web::Button* remove;
  web::Button* abortBtn;
  web::Button* failBtn;
  web::Button* hidden;
  web::Button* restartBtn;
  web::Button* report;
  web::Image* photo;
  web::Timer* timer;
  int ticks = 0;
};

inline web::Application& testApp() {
  // A function-local static, initialized once by the lambda; every caller gets the same
  // application with the same module and form registrations.
  static web::Application app = [] {
    web::Application a;
    a.setSessionModule<TestModule>();
    a.addDataModule<TestData>();
    a.setMainForm<MainTestForm>();
    a.title = "Test club";
    return a;
  }();
  return app;
}

}  // namespace webtest

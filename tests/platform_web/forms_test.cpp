// Forms, controls, dialogs and sessions through the test driver (no HTTP).
#include "TestForms.h"

#include "platform/web/TestDriver.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

using namespace webtest;
using web::ModalResult;

namespace {

// Compares whole entries of the shared trace, so a line that only contains the text does not
// count.
bool traced(const std::string& line) {
  return std::find(trace().begin(), trace().end(), line) != trace().end();
}

class Forms : public ::testing::Test {
protected:
  // Members initialize in declaration order, so the trace is emptied before `ui` is built and the
  // first entries a test sees are the startup lines of its own session.
  bool cleared_ = (trace().clear(), true);
  // Each test gets a fresh driver over the test application; building it starts a session and
  // shows the main form, as the first test checks.
  web::TestDriver ui{testApp()};
  // Dereferences without a check, so it is valid only while the session still holds a main form.
  MainTestForm& main() { return *ui.find<MainTestForm>(); }
};

TEST_F(Forms, SessionStartsModulesThenMainFormAndEndsInReverse) {
  EXPECT_EQ(trace(), (std::vector<std::string>{"module+", "data+", "main shown"}));
  EXPECT_TRUE(main().showing());
  EXPECT_EQ(ui.session().mainForm(), &main());
  EXPECT_NE(ui.session().dataModule<TestData>(), nullptr);
  EXPECT_EQ(web::Session::current(), nullptr);  // only while a request runs
  // Cleared so that only the lines written by `end()` remain to compare.
  trace().clear();
  ui.session().end();
  EXPECT_EQ(trace(), (std::vector<std::string>{"data-", "module-"}));
}

TEST_F(Forms, TypedValuesReachTheHandlerAndChangesGoBack) {
  ui.type(*main().name, "Salma");
  ui.click(*main().greet);
  EXPECT_EQ(main().result->caption(), "Hello Salma");
  // The handler records whether `Session::current` was set while the click ran.
  EXPECT_TRUE(traced("current session ok: yes"));
  // The answer lists changed controls as objects with `id` and `cap`. The loop keeps the verdict
  // from the last entry for the label, so a stale caption after the right one would fail.
  auto answer = nlohmann::json::parse(ui.lastAnswer());
  bool sent = false;
  for (auto& c : answer["changes"])
    if (c["id"] == main().result->id()) sent = c["cap"] == "Hello Salma";
  EXPECT_TRUE(sent) << ui.lastAnswer();
}

TEST_F(Forms, EditKeepsOnlyAllowedCharactersAndMaxLength) {
  // Everything but digits is dropped: the dashes, spaces and letters in "05-12 abc 34" leave
  // "051234", and the change handler sees only the filtered text.
  ui.type(*main().phone, "05-12 abc 34");
  EXPECT_EQ(main().phone->text(), "051234");
  EXPECT_TRUE(traced("phone changed to 051234"));
  ui.type(*main().name, "محمد عبد الرحمن");  // 15 characters, 10 kept (not 10 bytes)
  ui.click(*main().greet);
  // Each Arabic letter is two bytes in UTF-8, so a byte limit would have kept far fewer letters
  // than the ten characters expected here.
  EXPECT_EQ(main().name->text(), "محمد عبد ا");
}

TEST_F(Forms, ModalFormAnswersItsCallbackAndIsFreedOnClose) {
  ui.click(*main().pick);
  auto* pick = ui.find<PickForm>();
  ASSERT_NE(pick, nullptr);
  EXPECT_TRUE(pick->modal());
  EXPECT_THROW(ui.click(*main().greet), std::logic_error);  // under the modal window
  ui.select(*pick->list, 1);
  ui.click(*pick->ok);
  // The caption holds a number that goes from 1 to 2 across the two showings, followed by the
  // chosen item's text. Items read "N: Word" with N being the index plus one.
  EXPECT_EQ(main().result->caption(), "picked 1 2: Two");
  EXPECT_EQ(ui.find<PickForm>(), nullptr);
  // A count of zero shows the closed form was deleted, not merely hidden.
  EXPECT_EQ(PickForm::alive, 0);
  // Shown again: a new instance, built afresh.
  ui.click(*main().pick);
  ASSERT_NE(ui.find<PickForm>(), nullptr);
  // An index of -1 means no selection, which proves the list is new and not left over from the
  // first instance.
  EXPECT_EQ(ui.find<PickForm>()->list->itemIndex(), -1);
  // Closing the window is handled as Cancel, so the callback still runs, with empty item text.
  ui.closeWindow(*ui.find<PickForm>());
  EXPECT_EQ(main().result->caption(), "picked 2 ");  // Cancel; nothing selected
}

TEST_F(Forms, HiddenFormKeepsItsInstance) {
  // Gets an instance without showing it.
  auto& pick = ui.form<PickForm>();
  // With Hide, closing only hides the form, so the same object and its selection stay in place.
  pick.setCloseAction(web::CloseAction::Hide);
  // Showing happens inside `run` so that it executes as it would during a request.
  ui.run([&] { pick.show(); });
  ui.select(*pick.list, 2);
  ui.click(*pick.ok);
  EXPECT_FALSE(pick.showing());
  EXPECT_EQ(ui.find<PickForm>(), &pick);
  // The selection made before OK survives the hide: index 2 reads "3: Three".
  EXPECT_EQ(pick.list->text(), "3: Three");
}

TEST_F(Forms, QuestionsChainThroughCallbacks) {
  ui.click(*main().remove);
  ASSERT_EQ(ui.dialogs().size(), 1u);
  EXPECT_EQ(ui.dialogs()[0].kind, web::DialogKind::Confirmation);
  EXPECT_EQ(ui.dialogs()[0].defaultButton, ModalResult::Yes);
  EXPECT_THROW(ui.click(*main().greet), std::logic_error);  // the dialog is modal
  // Yes leads the first callback to ask a second question, whose default button is No.
  ui.answer(ModalResult::Yes);
  ASSERT_EQ(ui.dialogs().size(), 1u);
  EXPECT_EQ(ui.dialogs()[0].text, "Really?");
  EXPECT_EQ(ui.dialogs()[0].defaultButton, ModalResult::No);
  ui.answer(ModalResult::No);
  EXPECT_EQ(main().result->caption(), "kept");
  // Answering No to the first question ends the chain without a second dialog.
  ui.click(*main().remove);
  ui.answer(ModalResult::No);
  EXPECT_TRUE(ui.dialogs().empty());
  EXPECT_EQ(main().result->caption(), "kept");
}

TEST_F(Forms, SilentAbortEndsTheActionAndErrorsBecomeAnErrorBox) {
  // The handler shows "Not allowed" and then aborts silently, so the result caption keeps its
  // empty value.
  ui.click(*main().abortBtn);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Not allowed"});
  EXPECT_EQ(main().result->caption(), "");
  // The message box is modal, so it must be answered before the next click can go through.
  ui.answer(ModalResult::Ok);
  // The exception's text becomes an Error dialog rather than ending the session.
  ui.click(*main().failBtn);
  ASSERT_EQ(ui.dialogs().size(), 1u);
  EXPECT_EQ(ui.dialogs()[0].kind, web::DialogKind::Error);
  EXPECT_EQ(ui.dialogs()[0].text, "disk full");
  ui.answer(ModalResult::Ok);
  ui.type(*main().name, "Ali");  // the session goes on
  ui.click(*main().greet);
  EXPECT_EQ(main().result->caption(), "Hello Ali");
}

TEST_F(Forms, CallbacksOfAFreedFormAreDropped) {
  // A question asked by a modal form that a timer of the main form closes meanwhile.
  ui.click(*main().pick);
  auto* pick = ui.find<PickForm>();
  bool answered = false;
  // `actAs` runs the block as if it came from the pick form, so the question belongs to that form.
  ui.session().actAs(pick->id(), [&] {
    // The test `>= -1` holds for any index, so `answered` records only whether the callback ran at
    // all, and running it would read the freed form.
    ui.session().ask("Use this type?", [&answered, pick](ModalResult) { answered = pick->list->itemIndex() >= -1; });
  });
  // The timer replaces its handler with one that closes the modal form. Under the default close
  // action this frees the form while its question is still open.
  main().timer->onTimer([this] { ui.session().findForm<PickForm>()->close(); });
  ui.tick(*main().timer);
  EXPECT_EQ(ui.find<PickForm>(), nullptr);
  ui.answer(ModalResult::Yes);  // the dialog closes; nothing reaches the freed form
  EXPECT_FALSE(answered);
}

TEST_F(Forms, KeyPreviewAndTimer) {
  // The form sees keys before its controls do, setting "escape" or "enter".
  ui.press(main(), web::Key::Escape);
  EXPECT_EQ(main().result->caption(), "escape");
  ui.press(main(), web::Key::Enter);
  EXPECT_EQ(main().result->caption(), "enter");
  ui.tick(*main().timer);
  ui.click(*main().remove);  // timers keep running under a dialog
  ui.tick(*main().timer);
  // One tick came before the dialog opened and one came while it was open.
  EXPECT_EQ(main().ticks, 2);
  ui.run([&] { main().timer->setEnabled(false); });
  // Ticking a disabled timer is refused by the driver.
  EXPECT_THROW(ui.tick(*main().timer), std::logic_error);
}

TEST_F(Forms, RefusedRequestsChangeNothing) {
  auto& s = ui.session();
  int before = main().ticks;
  // The first value is valid but the second names an unknown control. The whole request is refused
  // before anything applies, so the name stays empty.
  web::ClientRequest typedThenUnknown{{{main().name->id(), std::string("x")}, {999999999, std::string("y")}},
                                      web::EventType::Click, true, main().greet->id()};
  EXPECT_THROW(s.handle(typedThenUnknown), web::BadRequest);
  EXPECT_EQ(main().name->text(), "");
  // An edit control given a boolean instead of a string.
  web::ClientRequest wrongType{{{main().name->id(), true}}, web::EventType::Click, true, main().greet->id()};
  EXPECT_THROW(s.handle(wrongType), web::BadRequest);
  // Event types must suit their target: Key aimed at a button, Timer aimed at a form, and Dialog
  // aimed at an id with no open dialog are all refused.
  web::ClientRequest keyOnButton{{}, web::EventType::Key, true, main().greet->id()};
  EXPECT_THROW(s.handle(keyOnButton), web::BadRequest);
  web::ClientRequest timerOnForm{{}, web::EventType::Timer, true, main().id()};
  EXPECT_THROW(s.handle(timerOnForm), web::BadRequest);
  web::ClientRequest noDialog{{}, web::EventType::Dialog, true, 12345};
  EXPECT_THROW(s.handle(noDialog), web::BadRequest);
  ui.click(*main().remove);
  // Open dialogs are keyed by id; this picks the confirmation just opened.
  web::ClientRequest notAButton{{}, web::EventType::Dialog, true, s.openDialogs().begin()->first};
  notAButton.result = static_cast<int>(ModalResult::Ok);  // a Yes/No question has no OK
  EXPECT_THROW(s.handle(notAButton), web::BadRequest);
  // None of the refusals changed the state: the dialog is still open, no tick ran and the caption
  // is unchanged.
  EXPECT_EQ(s.openDialogs().size(), 1u);
  EXPECT_EQ(main().ticks, before);
  EXPECT_EQ(main().result->caption(), "");
}

TEST_F(Forms, EventsAUserCannotMakeAreIgnored) {
  auto& s = ui.session();
  // Unlike refused requests, events a user could not produce are dropped without an exception.
  s.handle({{}, web::EventType::Click, true, main().hidden->id()});
  EXPECT_FALSE(traced("hidden clicked"));
  ui.run([&] { main().greet->setEnabled(false); });
  // The typed value applies to the enabled edit, but the click on the disabled button is dropped.
  s.handle({{{main().name->id(), std::string("Omar")}}, web::EventType::Click, true, main().greet->id()});
  EXPECT_EQ(main().result->caption(), "");
  EXPECT_EQ(main().name->text(), "Omar");  // typing was possible; the click was not
  ui.run([&] { main().name->setReadOnly(true); });
  // A value sent for a read-only edit is ignored rather than refused.
  s.handle({{{main().name->id(), std::string("Hacked")}}, web::EventType::Click, false});
  EXPECT_EQ(main().name->text(), "Omar");
}

TEST_F(Forms, RestartEndsTheSessionAndTheReloadStartsANewOne) {
  // The modal window must be closed first, because clicks under a modal window throw.
  ui.click(*main().pick);
  auto* old = &ui.session();
  std::string oldId = old->id();
  ui.closeWindow(*ui.find<PickForm>());
  ui.click(*main().restartBtn);
  // Restart ends the session at once, so the module destructor has already run before any reload.
  EXPECT_TRUE(ui.restarted());
  EXPECT_TRUE(ui.session().ended());
  EXPECT_TRUE(traced("module-"));
  // The reload opens a new session with a new id and shows the main form again.
  ui.reload();
  EXPECT_NE(ui.session().id(), oldId);
  EXPECT_TRUE(main().showing());
}

TEST_F(Forms, LanguageFollowsTheSessionModule) {
  // A second, separate driver whose session options carry a different client address. Under these
  // options the test application's session runs right to left with Arabic captions.
  web::TestDriver arabic(testApp(), web::SessionOptions{"10.0.0.7", {}});
  auto& m = *arabic.find<MainTestForm>();
  EXPECT_TRUE(arabic.session().rtl());
  EXPECT_TRUE(m.rightToLeft());
  EXPECT_EQ(m.greet->caption(), "ترحيب");
  arabic.click(*m.remove);
  auto boot = nlohmann::json::parse(arabic.lastAnswer());
  // The dialog command must carry the Arabic button caption first, the rtl flag and the Arabic
  // title.
  bool yesFirst = false;
  for (auto& c : boot["cmds"])
    if (c["c"] == "dialog") yesFirst = c["buttons"][0]["cap"] == "نعم" && c["rtl"] == true && c["title"] == "تأكيد";
  EXPECT_TRUE(yesFirst) << arabic.lastAnswer();
  // The first driver's session is unaffected: language is chosen per session.
  EXPECT_EQ(main().greet->caption(), "Greet");
}

TEST_F(Forms, BootSendsTheWholeStateAgain) {
  ui.click(*main().pick);
  auto& s = ui.session();
  ui.run([&] { s.showInformation("Saved"); });
  // `boot()` rebuilds the whole screen: a show command for the main form, one for the modal pick
  // form, then the open information dialog.
  auto j = nlohmann::json::parse(s.boot());
  std::vector<std::string> kinds;
  // A "+" marks commands that carry a form tree.
  for (auto& c : j["cmds"]) kinds.push_back(c["c"].get<std::string>() + (c.contains("form") ? "+" : ""));
  EXPECT_EQ(kinds, (std::vector<std::string>{"show+", "show+", "dialog"}));
  EXPECT_EQ(j["cmds"][1]["form"]["modal"], true);
  // The token is sent again so that a reloaded page can keep posting events.
  EXPECT_EQ(j["token"], s.token());
}

TEST_F(Forms, ControlsMadeAfterShowAreSentWithTheirParent) {
  web::Panel* box = nullptr;
  // Controls created after the form is shown go out in the same answer.
  ui.run([&] {
    box = new web::Panel(&main(), "pnlExtra");
    new web::Label(box, "lblExtra");
  });
  auto j = nlohmann::json::parse(ui.lastAnswer());
  int panels = 0, labels = 0;
  for (auto& c : j["changes"]) {
    if (c["n"] == "pnlExtra") {
      ++panels;
      // The panel's single change carries its child label in `ch`, so the label comes nested in
      // its parent.
      EXPECT_EQ(c["ch"].size(), 1u);
    }
    if (c["n"] == "lblExtra") ++labels;
  }
  EXPECT_EQ(panels, 1);
  // Deleting the panel also removes its label. The answer holds a single remove command, for the
  // panel only.
  ui.run([&] { delete box; });
  j = nlohmann::json::parse(ui.lastAnswer());
  ASSERT_EQ(j["cmds"].size(), 1u);
  EXPECT_EQ(j["cmds"][0]["c"], "remove");
  EXPECT_EQ(main().findControl("lblExtra"), nullptr);
}

}  // namespace

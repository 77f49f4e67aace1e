/*
 * Builds a modal value prompt that each browser session keeps and reuses. AskForValue fills in the
 * caption, prompt, default text and AllowEmpty flag, then shows the window modally; Button_Click
 * checks the text on Ok and sets the modal result that the callback receives. The range checks
 * read MinValue, MaxValue and the Check flags set on the window, and messages come from the Fx
 * holder. A window shown while nobody is logged in closes itself at once.
 */
#include "core/UniFormAskFor.h"

#include "core/CoreSession.h"
#include "core/FieldReaders.h"
#include "core/LangMessages.h"
#include "core/SQLBuilders.h"
#include "library/T11.h"
#include "library/T11Text.h"
#include "platform/data/FormatSettings.h"
#include "platform/web/Session.h"

namespace {

// Item 2 carries @1 and @2, which Button_Click replaces with the range ends.
const MsgHolderItemRec FxItems[] = {
    {1, "من فضلك أدخل البيانات المطلوبة أو إضغط مفتاح [إهمال].", "Please enter specified data or press [Cancel] button."},
    {2, "القيمة المدخلة غير صحيحة. من فضلك أدخل رقم بين @1 و @2.", "Incorrect number. Please enter number between @1 and @2."},
};

std::string ReplaceAll(std::string S, const std::string& From, const std::string& To) {
  // Searching again just past the inserted text keeps a replacement that contains From from being
  // replaced again; "@1" to "@1@1" yields "@1@1", not an endless loop.
  for (size_t At = S.find(From); At != std::string::npos; At = S.find(From, At + To.size())) S.replace(At, From.size(), To);
  return S;
}

bool NobodyLoggedIn() {
  const TCoreSession* Core = FindCoreSession();
  // Either no core session at all or user id 0 counts as nobody logged in.
  return !Core || Core->UserInfo.User_id == 0;
}

}  // namespace

TUniFormAskFor::TUniFormAskFor(web::Session& Session) : Form(Session, "UniFormAskFor") {
  setCaption("English caption");
  setBounds(0, 0, 340, 150);
  setKeyPreview(true);
  // One window per session, kept between uses.
  setCloseAction(web::CloseAction::Hide);

  Prompt_1 = new web::Label(this, "Prompt_1");
  Prompt_1->setBounds(16, 12, 308, 24);
  F1 = new web::Edit(this, "F1");
  F1->setBounds(16, 40, 308, 34);
  F1->setColor(web::Color::fromRgb(0xFFFFFF));
  Toolbar = MakeButtonBar(*this, "Toolbar");
  btnOk = MakeBarButton(*Toolbar, "btnOk", web::Text("Ok", "موافق"), web::Text("موافق"), 124);
  btnCancel = MakeBarButton(*Toolbar, "btnCancel", web::Text("Cancel", "إهمال"), web::Text("إهمال"), 228);
  btnOk->onClick([this] { Button_Click(*btnOk); });
  btnCancel->onClick([this] { Button_Click(*btnCancel); });
  // Enter acts as Ok; any other key the form sees acts as Cancel.
  onKeyDown([this](web::Key K) { Button_Click(K == web::Key::Enter ? *btnOk : *btnCancel); });
  Fx = new TMsgHolderComponent(*this, "Fx");
  Fx->LoadItems(FxItems);
  setActiveControl(F1);

  PrepareForm(*this);
  // Nobody logged in: the window goes away as soon as it is shown (its caller hears Cancel).
  onShow([this] {
    if (NobodyLoggedIn()) close();
  });
}

void TUniFormAskFor::Button_Click(web::Button& Sender) {
  if (&Sender == btnCancel) {
    setModalResult(web::ModalResult::Cancel);
    return;
  }
  // Focus returns to the edit before any check, so an aborting message leaves the user in F1.
  F1->setFocus();
  const std::string Text = F1->text();
  // An abort here ends the click before setModalResult, so the window stays open.
  if (!AllowEmpty && IsBlank(Text)) ShowMsgAbort(Fx->GetItem(1), this);
  auto outOfRange = [&](const std::string& Low, const std::string& High) {
    ShowTranslatedMsgAbort(ReplaceAll(ReplaceAll(Fx->GetItem(2), "@1", Low), "@2", High), this);
  };
  // Only the first set flag is checked, in the order integer, number, date.
  if (CheckInteger) {
    int V = VarAsInt(data::Value(Text));
    // Integer bounds are printed through the currency formatter.
    if (V < MinValue || V > MaxValue) outOfRange(VarCurrToStr(data::Value(MinValue)), VarCurrToStr(data::Value(MaxValue)));
  } else if (CheckFloat) {
    double V = VarAsCurr(data::Value(Text)).toDouble();
    if (V < MinValue || V > MaxValue) outOfRange(t11text::FloatToText(MinValue), t11text::FloatToText(MaxValue));
  } else if (CheckDate) {
    // The text is read as day-month-year and compared with the bounds held as doubles.
    data::DateTime V = YMDToDate(DMYTextToYMD(Text));
    if (V < MinValue || V > MaxValue) {
      const auto& Fs = CoreSession().AppFormatSettings;
      outOfRange(data::dateToStr(MinValue, Fs), data::dateToStr(MaxValue, Fs));
    }
  }
  setModalResult(web::ModalResult::Ok);
}

void AskForValue(TAskForCallback Callback, const TAskForValueArgs& Args) {
  web::Session* S = web::Session::current();
  if (!S) throw std::logic_error("the value prompt needs a browser session");
  // The same window object serves each call in a session, so the fields set here overwrite the
  // last use.
  TUniFormAskFor* W = S->form<TUniFormAskFor>();
  W->setCaption(Args.Caption);
  W->Prompt_1->setCaption(Args.Prompt);
  W->AllowEmpty = Args.AllowEmpty;
  W->F1->setText(Args.Default);
  // The callback is moved into the closure and called with the window and the modal result once
  // the modal ends.
  W->showModal([W, Callback = std::move(Callback)](web::ModalResult R) {
    if (Callback) Callback(*W, R);
  });
}

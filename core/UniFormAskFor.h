#pragma once
// The value prompt: a caption, a prompt over one edit pre-filled with a default, Ok and Cancel.
// AskForValue opens the session's window (kept between uses) modally; the caller's callback gets
// the window and the modal result and reads the text of F1 after Ok. Ok refuses a blank text
// unless the caller allows it, and can check the text against a range (integer, number, date).
#include <functional>
#include <string>

#include "core/FormSetup.h"
#include "platform/web/Controls.h"
#include "platform/web/Form.h"

class TUniFormAskFor : public web::Form {
public:
  explicit TUniFormAskFor(web::Session& Session);

  web::Label* Prompt_1;
  web::Edit* F1;
  web::Panel* Toolbar;
  web::SpeedButton* btnOk;
  web::SpeedButton* btnCancel;
  TMsgHolderComponent* Fx;

  double MinValue = 0;
  double MaxValue = 0;
  bool AllowEmpty = false;
  bool CheckInteger = false;
  bool CheckFloat = false;
  bool CheckDate = false;

  void Button_Click(web::Button& Sender);

private:
  // Made while nobody was logged in: the window closes as soon as it is shown.
  bool FNobodyLoggedIn = false;
};

// What the prompt shows; the record keeps the texts from being passed in the wrong order.
struct TAskForValueArgs {
  std::string Caption{};
  std::string Prompt{};
  std::string Default{};
  bool AllowEmpty = false;
};

using TAskForCallback = std::function<void(TUniFormAskFor& Sender, web::ModalResult Result)>;
void AskForValue(TAskForCallback Callback, const TAskForValueArgs& Args);

#pragma once
// The about box: the program's name and version. Ok, or Esc without Shift, Ctrl or Alt, closes it.
#include "core/FormSetup.h"
#include "platform/web/Controls.h"
#include "platform/web/Form.h"

class TAppAbout : public web::Form {
public:
  explicit TAppAbout(web::Session& Session);

  web::Panel* FormCap;
  web::Image* Logo;
  web::Label* xappName;
  web::Label* LVer;
  web::Label* Info1;
  web::Label* Info2;
  web::Label* Info3;
  web::Label* Info4;
  web::Label* Info5;
  web::Label* Info6;
  web::Panel* Toolbar;
  web::SpeedButton* btnOk;
  TMsgHolderComponent* Fx;

  void FormKeyDown(web::Key Key, unsigned Shift);
};

// The session's about box (made on first use).
TAppAbout* AppAbout();

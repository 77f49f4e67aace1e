#pragma once
// The report viewer: a window with a close button on top and a frame below that shows a document
// of the session's cache folder (the PDF that MyFrxShow wrote).
#include "platform/web/Controls.h"
#include "platform/web/Form.h"
#include "platform/web/UrlFrame.h"

class TFormUrlView : public web::Form {
public:
  explicit TFormUrlView(web::Session& Session);

  web::Panel* UniPanel1;
  web::Button* btnClose;
  web::UrlFrame* URLFrame;

private:
  void FormShow();
  // Nobody was logged in when the window was made: it closes as soon as it is shown.
  bool FNobodyLoggedIn = false;
};

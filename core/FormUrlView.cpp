/*
 * Shows a report page in a frame that fills the window below a bar with a Close button, and Esc
 * also closes it. When nobody is logged in, the window closes as it is shown, and otherwise it is
 * shrunk to fit within the main form.
 */
#include "core/FormUrlView.h"

#include "core/CoreSession.h"
#include "platform/web/Session.h"

TFormUrlView::TFormUrlView(web::Session& Session) : Form(Session, "FormUrlView") {
  setCaption("Report", "تقرير");
  setBounds(0, 0, 1086, 558);
  setKeyPreview(true);

  UniPanel1 = new web::Panel(this, "UniPanel1");
  UniPanel1->setAlign(web::Align::Top);
  UniPanel1->setHeight(40);

  btnClose = new web::Button(UniPanel1, "btnClose");
  btnClose->setAlign(web::Align::Right);
  btnClose->setWidth(96);
  btnClose->setCaption("Close", "خروج");
  btnClose->setHint("Exit [ESC]", "خروج [ESC]");
  btnClose->onClick([this] { close(); });

  URLFrame = new web::UrlFrame(this, "URLFrame");
  URLFrame->setAlign(web::Align::Client);

  onKeyDown([this](web::Key k) {
    if (k == web::Key::Escape) close();
  });
  onShow([this] { FormShow(); });

  const TCoreSession* core = FindCoreSession();
  // Read once at construction; no session, or a user id of 0, counts as nobody logged in.
  FNobodyLoggedIn = !core || core->UserInfo.User_id == 0;
}

void TFormUrlView::FormShow() {
  if (FNobodyLoggedIn) {
    close();
    return;
  }
  // The viewer never comes out larger than the main form.
  const web::Form* main = session().mainForm();
  if (!main || main == this) return;
  // A dimension is reduced only when the main form reports a positive size smaller than the
  // viewer's, and the viewer then moves to the edge at 0.
  if (main->height() > 0 && main->height() < height()) {
    setHeight(main->height());
    setTop(0);
  }
  if (main->width() > 0 && main->width() < width()) {
    setWidth(main->width());
    setLeft(0);
  }
}

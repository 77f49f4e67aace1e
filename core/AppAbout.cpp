/*
 * Builds the about box as a fixed-size web form: a caption strip, an embedded SVG logo, a title,
 * the version, six info labels and a button bar whose Ok button closes the form. The constructor
 * creates every control against this form, calls PrepareForm, and only then writes the product
 * name and version captions. FormKeyDown gives the keyboard a second way to close. AppAbout()
 * returns the current browser session's instance and throws when no session is active.
 */
#include "core/AppAbout.h"

#include "platform/web/Session.h"

#include <stdexcept>

namespace {

// The program's mark: a running figure in a ring, drawn in the club's blue.
const char* const LogoSvg =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 132 132">)svg"
    R"svg(<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#2b74d6"/>)svg"
    R"svg(<stop offset="1" stop-color="#133f7d"/></linearGradient></defs>)svg"
    R"svg(<circle cx="66" cy="66" r="62" fill="url(#g)"/><circle cx="66" cy="66" r="52" fill="none" stroke="#ffffff" stroke-opacity=".35" stroke-width="3"/>)svg"
    R"svg(<circle cx="76" cy="34" r="9" fill="#fff"/>)svg"
    R"svg(<path d="M52 58 L70 48 L84 62 L98 60 M70 48 L62 76 L78 88 L74 106 M62 76 L48 96 L34 94" fill="none" stroke="#fff" )svg"
    R"svg(stroke-width="8" stroke-linecap="round" stroke-linejoin="round"/></svg>)svg";

}  // namespace

TAppAbout::TAppAbout(web::Session& Session) : Form(Session, "AppAbout") {
  setCaption("About", "معلومات");
  setBounds(0, 0, 620, 330);
  setColor(web::Color::fromBgr(15790320));
  setKeyPreview(true);

  FormCap = new web::Panel(this, "FormCap");
  FormCap->setAlign(web::Align::Top);
  FormCap->setHeight(40);
  FormCap->setCaption("About", "معلومات");
  FormCap->setHint("معلومات");
  Logo = new web::Image(this, "Logo");
  Logo->setBounds(16, 56, 137, 132);
  Logo->setStretch(true);
  Logo->setProportional(true);
  Logo->setData(LogoSvg, "image/svg+xml");
  // Every label gets the same height of 26 and is created with this form as its parent. The lambda
  // returns the raw pointer so each result can be kept in its member field.
  auto label = [&](const char* Name, int Left, int Top, int Width, web::TextAlign Align) {
    auto* L = new web::Label(this, Name);
    L->setBounds(Left, Top, Width, 26);
    L->setAlignment(Align);
    return L;
  };
  xappName = label("xappName", 190, 64, 380, web::TextAlign::Center);
  web::Font Title;
  Title.size = 22;
  Title.bold = true;
  Title.color = web::Color::fromRgb(0x133f7d);
  // The larger bold title font is why the height is raised from the lambda's 26 to 34 on the next
  // line.
  xappName->setFont(Title);
  xappName->setHeight(34);
  LVer = label("LVer", 470, 104, 130, web::TextAlign::Center);
  Info1 = label("Info1", 170, 138, 431, web::TextAlign::Left);
  Info2 = label("Info2", 170, 166, 436, web::TextAlign::Left);
  Info2->setCaption("Members, agreements, front desk, cash box and reports.",
                    "الأعضاء والعقود والاستقبال والصندوق والتقارير.");
  Info3 = label("Info3", 16, 210, 294, web::TextAlign::Left);
  Info3->setCaption("In the browser, in Arabic and English.", "يعمل في المتصفح باللغتين العربية والإنجليزية.");
  Info4 = label("Info4", 316, 210, 290, web::TextAlign::Left);
  Info4->setCaption("Database: SQLite or PostgreSQL.", "قاعدة البيانات: SQLite أو PostgreSQL.");
  Info5 = label("Info5", 16, 236, 294, web::TextAlign::Left);
  Info5->setCaption("Reports as PDF documents.", "التقارير بصيغة PDF.");
  Info6 = label("Info6", 316, 236, 290, web::TextAlign::Left);
  Info6->setCaption("Users and per-screen rights.", "المستخدمون وصلاحيات الشاشات.");
  // Each of the four feature labels gets its own default font, with only the colour changed to the
  // same grey.
  for (web::Label* L : {Info3, Info4, Info5, Info6}) {
    web::Font F;
    F.color = web::Color::fromRgb(0x4b5563);
    L->setFont(F);
  }
  Toolbar = MakeButtonBar(*this, "Toolbar");
  btnOk = MakeBarButton(*Toolbar, "btnOk", web::Text("Ok", "موافق"), web::Text("موافق"), 508);
  // Ok closes the form, and Escape does the same through FormKeyDown.
  btnOk->onClick([this] { close(); });
  Fx = new TMsgHolderComponent(*this, "Fx");
  onKeyDown([this](web::Key K, unsigned Shift) { FormKeyDown(K, Shift); });
  setActiveControl(btnOk);

  PrepareForm(*this);
  // These captions are written after PrepareForm, so they are the last texts given to these labels
  // in the constructor. The version text equals kSettingsVersion in AppSettings.h but is written
  // out literally, so a version change has to edit both.
  LVer->setCaption("Ver: 2.0.48");
  LVer->setHint("الإصدار: 2.0.48");
  xappName->setCaption("Morvanell Management System");
  xappName->setHint("  نظام إدارة النادي");
  Info1->setCaption("Morvanell Management System");
  Info1->setHint("  نظام إدارة النادي");
}

void TAppAbout::FormKeyDown(web::Key Key, unsigned Shift) {
  // Any nonzero Shift value, meaning a modifier is held, leaves the form open.
  if (Key == web::Key::Escape && Shift == 0) close();
}

TAppAbout* AppAbout() {
  web::Session* S = web::Session::current();
  // A caller outside a browser session gets an exception, never a null pointer.
  if (!S) throw std::logic_error("the about box needs a browser session");
  return S->form<TAppAbout>();
}

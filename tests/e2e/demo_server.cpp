// A server with a test form, for the browser tests and for looking at the client: a member card
// with the common controls, a modal pick list, questions, an error, a timer and the language
// switch (the session module's: it remembers the language per client address in the ini file of
// the start folder and restarts the session).
// Usage: demo_server --start DIR [--port N] [--assets DIR] [--arabic]; prints "LISTENING <port>".
#include "library/T11.h"
#include "library/T11FormMsg.h"
#include "platform/data/Abort.h"
#include "platform/web/Controls.h"
#include "platform/web/Server.h"
#include "tests/e2e/ServeUntilSignal.h"
#include "platform/web/Session.h"
#include "shell/MainModule.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Writes a 16x16 24-bit BMP with a coloured square on white to the temp folder and returns its
// path. An existing file of that name is reused unchanged, so a new colour under the same name
// needs the old file removed.
std::string glyphFile(const char* name, uint32_t rgb) {
  // A small 16x16 bitmap, as the imgs folder holds.
  auto path = std::filesystem::temp_directory_path() / (std::string("mw-demo-") + name + ".bmp");
  if (std::filesystem::exists(path)) return path.string();
  // Each row is 48 bytes, already a multiple of 4, so no padding is needed; with the 54 header
  // bytes the file is 54 + 48*16 = 822 bytes.
  const int w = 16, h = 16, row = w * 3, size = 54 + row * h;
  std::string b(size, '\0');
  auto put32 = [&](int at, uint32_t v) { for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i)); };
  b[0] = 'B'; b[1] = 'M'; put32(2, size); put32(10, 54); put32(14, 40); put32(18, w); put32(22, h);
  b[26] = 1; b[28] = 24; put32(34, row * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Pixels 3 to 12 on both axes are coloured, giving a 10x10 square inside a 3-pixel white
      // margin.
      bool on = (x > 2 && x < 13 && y > 2 && y < 13);
      uint32_t c = on ? rgb : 0xFFFFFF;
      int at = 54 + y * row + x * 3;
      // BMP stores each pixel as blue, green, red, so the low byte of rgb is written first.
      b[at] = static_cast<char>(c & 0xFF); b[at + 1] = static_cast<char>((c >> 8) & 0xFF); b[at + 2] = static_cast<char>(c >> 16);
    }
  std::ofstream(path, std::ios::binary) << b;
  return path.string();
}

// A modal list of membership types opened from the member card; its buttons set the modal result
// that closes it, and a double click counts as OK.
class PickForm : public web::Form {
public:
  explicit PickForm(web::Session& s) : Form(s, "PickForm") {
    setCaption("Membership types", "أنواع العضوية");
    setBounds(0, 0, 360, 300);
    list = new web::ListBox(this, "lstTypes");
    list->setAlign(web::Align::Client);
    list->setItems({"1: Monthly", "2: Quarterly", "3: Annual", "4: Family"});
    auto* bar = new web::Panel(this, "pnlButtons");
    bar->setAlign(web::Align::Bottom);
    bar->setHeight(52);
    auto* ok = new web::Button(bar, "btnOk");
    ok->setCaption("OK", "موافق");
    ok->setBounds(150, 10, 90, 32);
    ok->setModalResult(web::ModalResult::Ok);
    auto* cancel = new web::Button(bar, "btnCancel");
    cancel->setCaption("Cancel", "إلغاء");
    cancel->setBounds(250, 10, 90, 32);
    cancel->setModalResult(web::ModalResult::Cancel);
    list->onDblClick([this] { setModalResult(web::ModalResult::Ok); });
  }
  web::ListBox* list;
};

class MemberForm : public web::Form {
public:
  explicit MemberForm(web::Session& s) : Form(s, "MemberForm") {
    setCaption("Member card", "بطاقة العضو");
    auto* cap = new web::Panel(this, "FormCap");
    cap->setAlign(web::Align::Top);
    cap->setCaptionBar(true);
    cap->setCaption("Member card", "بطاقة العضو");

    auto* tools = new web::Panel(this, "pnlTools");
    tools->setAlign(web::Align::Top);
    tools->setHeight(48);
    // Builds a 96x32 toolbar button with a generated glyph; it captures tools by reference and is
    // used only while the constructor runs.
    auto tool = [&](const char* name, web::Text caption, int x, const char* glyph, uint32_t rgb) {
      auto* b = new web::SpeedButton(tools, name);
      b->setCaption(std::move(caption));
      b->setBounds(x, 8, 96, 32);
      b->loadGlyph(glyphFile(glyph, rgb));
      return b;
    };
    auto* add = tool("btn_Add_db", {"Add", "إضافة"}, 16, "add", 0x2E8B57);
    auto* save = tool("btn_Save_db", {"Save", "حفظ"}, 120, "save", 0x1D5FB8);
    auto* del = tool("btn_Del_db", {"Delete", "حذف"}, 224, "delete", 0xC0392B);
    // Each caption names the other language, the one a click switches to.
    langBtn = tool("btnLang", {"عربى", "English"}, 328, "lang", 0x6B7280);
    // Left disabled so the disabled look of a speed button appears on the form.
    add->setEnabled(false);

    auto* status = new web::Panel(this, "pnlStatus");
    status->setAlign(web::Align::Bottom);
    status->setHeight(36);
    status->setBorder(true);
    lblStatus = new web::Label(status, "lblStatus");
    lblStatus->setBounds(16, 8, 520, 20);
    lblStatus->setCaption("Ready", "جاهز");
    progress = new web::ProgressBar(status, "Bar");
    progress->setBounds(560, 11, 180, 14);

    auto* box = new web::GroupBox(this, "grpMember");
    box->setCaption("Member", "العضو");
    box->setBounds(16, 108, 420, 300);
    auto field = [&](const char* lbl, web::Text caption, int y) {
      auto* l = new web::Label(box, lbl);
      l->setCaption(std::move(caption));
      l->setBounds(16, y + 6, 110, 20);
    };
    field("lblName", {"Name", "الاسم"}, 16);
    edtName = new web::Edit(box, "edtName");
    edtName->setBounds(130, 16, 270, 32);
    edtName->setMaxLength(40);
    field("lblPhone", {"Phone", "الهاتف"}, 56);
    edtPhone = new web::Edit(box, "edtPhone");
    edtPhone->setBounds(130, 56, 270, 32);
    // Only digits and + can be typed, which the hint explains to the user.
    edtPhone->setAllowedChars("0123456789+");
    edtPhone->setHint("Digits only", "أرقام فقط");
    field("lblPassword", {"Password", "كلمة المرور"}, 96);
    auto* pwd = new web::Edit(box, "edtPassword");
    pwd->setBounds(130, 96, 270, 32);
    pwd->setPasswordMask(true);
    field("lblType", {"Membership", "العضوية"}, 136);
    cboType = new web::ComboBox(box, "cboType");
    cboType->setBounds(130, 136, 230, 32);
    cboType->setItems({"1: Monthly", "2: Quarterly", "3: Annual", "4: Family"});
    cboType->setItemIndex(0);
    auto* pick = new web::SpeedButton(box, "btnFind");
    pick->setCaption("…");
    pick->setBounds(366, 136, 34, 32);
    // The pick list opens on the combo's current item, and its choice is copied back only on OK
    // and only when an item is selected.
    pick->onClick([this] {
      auto* f = session().form<PickForm>();
      f->list->setItemIndex(cboType->itemIndex());
      f->showModal([this, f](web::ModalResult r) {
        if (r == web::ModalResult::Ok && f->list->itemIndex() >= 0) cboType->setItemIndex(f->list->itemIndex());
      });
    });
    field("lblCode", {"Badge", "رقم البطاقة"}, 176);
    auto* badge = new web::Edit(box, "edtBadge");
    badge->setBounds(130, 176, 120, 32);
    badge->setText("000154");
    badge->setReadOnly(true);
    chkActive = new web::CheckBox(box, "chkActive");
    chkActive->setCaption("Active member", "عضو فعال");
    chkActive->setBounds(130, 220, 200, 28);
    chkActive->setChecked(true);
    auto* frozen = new web::CheckBox(box, "chkFrozen");
    frozen->setCaption("Frozen", "مجمد");
    frozen->setBounds(130, 252, 200, 28);
    frozen->setEnabled(false);

    auto* side = new web::GroupBox(this, "grpSide");
    side->setCaption("Payment", "الدفع");
    side->setBounds(456, 108, 300, 300);
    rgPay = new web::RadioGroup(side, "rgPay");
    rgPay->setBounds(16, 12, 268, 116);
    rgPay->setCaption("Pay method", "طريقة الدفع");
    rgPay->setItems({{"Cash", "نقدي"}, {"Cheque", "شيك"}, {"Credit card", "بطاقة ائتمان"}});
    rgPay->setItemIndex(0);
    memo = new web::Memo(side, "memNotes");
    memo->setBounds(16, 134, 268, 110);
    memo->setText("Prefers morning sessions.");
    btnGreet = new web::Button(side, "btnGreet");
    btnGreet->setCaption("Greet", "ترحيب");
    btnGreet->setBounds(16, 254, 120, 32);

    btnGreet->onClick([this] {
      // The greeting's language follows the session's right-to-left setting.
      lblStatus->setCaption(session().rtl() ? "مرحبا " + edtName->text() : "Hello " + edtName->text());
    });
    save->onClick([this] {
      // An empty name shows the error and data::abortAction ends the handler, so the Saved message
      // is not shown.
      if (edtName->text().empty()) {
        session().showError(session().rtl() ? "يجب إدخال الاسم" : "The name must be entered");
        data::abortAction();
      }
      session().showInformation(session().rtl() ? "تم الحفظ" : "Saved");
    });
    del->onClick([this] {
      // Sure asks the question and calls back with the answer, and the status label shows which
      // way it went.
      Sure(session().rtl() ? "حذف العضو." : "Delete this member.", false, [this](bool yes) {
        lblStatus->setCaption(yes ? (session().rtl() ? "تم الحذف" : "Deleted") : (session().rtl() ? "لم يحذف" : "Kept"));
      });
    });
    // Flips the stored language; what follows is up to the main module's SaveLanguage.
    langBtn->onClick([] { UniMainModule()->SaveLanguage(!UniMainModule()->RTL); });

    auto* timer = new web::Timer(this, "Timer1");
    timer->setInterval(500);
    // Each tick adds 10, every 500 ms, so the bar fills in ten ticks, about five seconds, and the
    // timer then turns itself off.
    timer->onTimer([this, timer] {
      progress->setPosition(progress->position() + 10);
      if (progress->position() >= 100) timer->setEnabled(false);
    });
    setKeyPreview(true);
    // With key preview on, the form sees Enter before the focused control does and presses Greet.
    onKeyDown([this](web::Key k) {
      if (k == web::Key::Enter) btnGreet->click();
    });
    setActiveControl(edtName);
  }
  web::SpeedButton* langBtn;
  web::Label* lblStatus;
  web::ProgressBar* progress;
  web::Edit* edtName;
  web::Edit* edtPhone;
  web::ComboBox* cboType;
  web::CheckBox* chkActive;
  web::RadioGroup* rgPay;
  web::Memo* memo;
  web::Button* btnGreet;
};

}  // namespace

int main(int argc, char** argv) {
  web::ServerConfig config;
  // Port 0 is used unless --port is given; ServeUntilSignal prints the port actually bound.
  config.port = 0;
  // Only the loopback address is served.
  config.bindAddress = "127.0.0.1";
  std::string start = (std::filesystem::temp_directory_path() / "mw-demo").string();
  bool arabic = false;
  // Unknown arguments and options missing their value are ignored; a non-numeric port reads as 0.
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--port") && i + 1 < argc) config.port = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--assets") && i + 1 < argc) config.assetsDir = argv[++i];
    else if (!std::strcmp(argv[i], "--start") && i + 1 < argc) start = argv[++i];
    else if (!std::strcmp(argv[i], "--arabic")) arabic = true;
  }
  std::filesystem::create_directories(start);
  // The ini paths must be set up before the language key is written and before the session timeout
  // is read from the ini.
  InitT11Paths(start + "/MorvanellWeb");
  SetSessionPathGlobals(start);
  // The key names the loopback client, so a browser on this machine starts in Arabic.
  if (arabic) WriteIni("Lang", "RTL_127.0.0.1_0_0_0", true);
  config.sessionTimeout = SessionTimeoutFromIni();
  auto& app = web::application();
  app.title = "MorvanellWeb test form";
  // The main module is registered before MemberForm is set as the main form.
  RegisterMainModule(app);
  app.setMainForm<MemberForm>();
  return ServeUntilSignal(config);
}

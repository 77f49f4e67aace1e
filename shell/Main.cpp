/*
 * Builds and drives the session's main form: a header with the login and language buttons, a
 * category bar and five boxes of action buttons, a footer with firm details, and three timers. The
 * boxes' buttons come from the static BoxButtons table. Each button either calls a registered
 * procedure by name or runs a direct opener through the process-wide hooks. The first show
 * connects the session and loads settings. A successful login reveals the bar and may start the
 * disabling worker, whose progress TimeAutoDiableTimer polls each second. CheckAutoMail uses
 * ClaimAutoMailDay so that only one session in the database sends the day's mail.
 */
#include "shell/Main.h"

#include <map>
#include <mutex>

#include "core/AppSettings.h"
#include "core/CommonRoutines.h"
#include "core/CoreSession.h"
#include "core/LangMessages.h"
#include "core/Privileges.h"
#include "library/T11.h"
#include "library/Tx11AdoConnection.h"
#include "platform/data/Error.h"
#include "platform/data/SwallowedErrors.h"
#include "platform/web/Session.h"
#include "shell/DBConnectionModule.h"
#include "shell/MainModule.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Hooks installed at start-up by the units the main form opens or starts.

struct THooks {
    // Direct openers keyed by name, looked up by Open; installing the same name again replaces the
    // earlier opener.
    std::map<std::string, std::function<void()>> Openers;
    std::function<void(std::function<void(int)>)> Login;
    std::function<void()> AutoMail;
    TAutoDisableFactory AutoDisable;
};

// A function-local static, so every session shares the one set of hooks installed at start-up.
THooks& Hooks()
{
    static THooks hooks;
    return hooks;
}

// Runs a direct opener; one that no unit installed answers as an unregistered procedure.
void Open(const std::string& Name)
{
    // An entry holding an empty function falls back to CallProc as well, just as a missing name
    // does.
    const auto it = Hooks().Openers.find(Name);
    if (it != Hooks().Openers.end() && it->second)
        it->second();
    else
        CallProc(Name);
}

// ---------------------------------------------------------------------------------------------
// The form's resources.

// Item 1 (English side): the agreements query of the automatic disabling.
const MsgHolderItemRec Msg1Items[] = {
    {1, "",
     "Select Agr.Agr_id, Agr.Badge, Agr.Join_id, Agr.Cust_id, Agr.Date_start, Agr.Date_end, "
     "Join_types.Name_a As JoinNameA, Join_types.Name_e As JoinNameE, Cust.Cust_name, "
     "Net_cost - Agr.Credits As Balance "
     "From ( Agr INNER JOIN Join_types ON Agr.Join_id = Join_types.Join_id ) "
     "INNER JOIN Cust ON Agr.Cust_id = Cust.Cust_id"},
};

// How a box button acts: Proc calls a registered procedure, Direct runs an opener hook, Language
// toggles the language, and FixArabic asks for confirmation before running its opener.
enum class TAction { Proc, Direct, Language, FixArabic };

struct TBoxButton {
    int Box;  // 2..6: scr2..scr6
    const char* Name;
    const char* English;
    const char* Arabic;
    TAction Action;
    const char* Target;  // the procedure's or the opener's name
    // When true, the button's box is hidden before the action runs.
    bool HidesBox;
};

// The buttons of the category boxes, in their order on the form.
const TBoxButton BoxButtons[] = {
    {2, "btnProgramList", "Program lists", "قوائم البرنامج", TAction::Direct, "ShowSetupList", true},
    {2, "btncOptions", "Options", "الاعدادات", TAction::Direct, "OpenGeneralSettings", true},
    {2, "btnc_SetupClock", "Clocks setup", "خيارات الآلات ", TAction::Direct, "ShowSetupClock", true},
    {2, "btncUsers", "Users and security", "المستخدمين والصلاحيات", TAction::Direct, "ShowGroupsUsersSec", true},
    {2, "btnc_Departments", "Services", "الخدمات", TAction::Proc, "SvcList", false},
    {2, "btnMemberTimes", "Member times", "أوقات العضوية", TAction::Proc, "MemberTimes", false},
    {2, "btnc_joinList", "Membership types", "انواع العضوية", TAction::Proc, "JoinList", false},
    {2, "btnc_Schedules", "Saudi list", "قائمة السعوديين ", TAction::Proc, "SaudiList", false},
    {2, "btnc_Employees", "Customers list", "قائمة العملاء", TAction::Proc, "CustList", false},
    {2, "x60ColorButton6", "Banks", "البنوك", TAction::Proc, "ShowBanksList", false},
    {3, "btnc_Sender", "Mail Sender ", "مرسل البريد", TAction::Direct, "OpenMailSender", false},
    {3, "btnc_GeneralRead", "Machine Read", "قراءة بيانات الآلة", TAction::Proc, "GenTransRead", false},
    {3, "btnMemExtend", "MemberShip Extend", "  تمديد العضوية", TAction::Proc, "ExtendMembers", false},
    {3, "btnTransferVoucher", " Transfer Vouchers", "تحويلات مالية", TAction::Proc, "CashTransfer", false},
    {3, "btnCashBook", "Cash  book", "يومية صندوق ", TAction::Proc, "CashBook", false},
    {3, "btnAgrMeasure", "Member measures", "قياسات العضو", TAction::Proc, "AgrMeasure", false},
    {3, "btnGuestService", "Guest service", "خدمات الضيوف", TAction::Proc, "SvcGuests", false},
    {3, "btnSvcVisitor", "Visitor service", "خدمات الزائرين", TAction::Proc, "SvcVisitor", false},
    {3, "btnCheckinList", "Checkin list", "حركات الدخول اليومي", TAction::Proc, "CheckinList", false},
    {3, "btnCheckin", "Check-in", "تسجيل الدخول", TAction::Proc, "Checkin", false},
    {3, "btnc_Browsetransactions", "Machine transactions", "حركات الماكينة", TAction::Proc, "openTransList", false},
    {3, "btnAgrList", "Members list", "قائمة الأعضاء", TAction::Proc, "AgrList", false},
    {3, "btnc_MEMinfo", "Front Desk", "شاشة الاستقبال", TAction::Proc, "SelectViewMemberinfo", false},
    {4, "btncAbout", "About Program", "عن البرنامج", TAction::Direct, "ShowAbout", true},
    {4, "btncLang", "عربى", "English", TAction::Language, "", true},
    {5, "btnZKEMmanager", "Zkem Manager", "مدير ZKEM", TAction::Direct, "ShowZKemManager", true},
    {5, "BtnFixAranic", "Fix arabic in db", "ضبط العربى فى الداتا", TAction::FixArabic, "ResetReferenceData", true},
    {6, "btnPrintRep481", "Visitors Transactions", "حركات الزائرين ", TAction::Proc, "PrintRep481", false},
    {6, "btnPrintRep431", "Customer Balance", "ارصدة العملاء", TAction::Proc, "PrintRep431", false},
    {6, "btnPrintRep480", "Membership Report", "تقرير العضوية", TAction::Proc, "PrintRep480", false},
    {6, "btnPrintRep436", "Money transactions", "يومية  الصندوق", TAction::Proc, "PrintRep436", false},
    {6, "btnPrintRep482", "Customer meesuremts", "قياسات الاعضاء", TAction::Proc, "PrintRep482", false},
    {6, "btnPrintTaxVisiTor", "Visitor Tax", "ضريبةالزائرين ", TAction::Proc, "PrintTaxVisiTor", false},
    {6, "btnPrintRepTax", "Membership Tax ", "ضريبة الاعضاء", TAction::Proc, "PrintRepTax", false},
};

// The club's emblem, shown when the start folder has no "Imgs/LOGO.GIF".
constexpr const char* EmblemSvg =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64">)svg"
    R"svg(<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1">)svg"
    R"svg(<stop offset="0" stop-color="#2f7be0"/><stop offset="1" stop-color="#123f86"/></linearGradient></defs>)svg"
    R"svg(<rect x="2" y="2" width="60" height="60" rx="14" fill="url(#g)"/>)svg"
    R"svg(<rect x="10" y="27" width="6" height="10" rx="2" fill="#fff"/><rect x="48" y="27" width="6" height="10" rx="2" fill="#fff"/>)svg"
    R"svg(<rect x="16" y="22" width="7" height="20" rx="2" fill="#fff"/><rect x="41" y="22" width="7" height="20" rx="2" fill="#fff"/>)svg"
    R"svg(<rect x="23" y="30" width="18" height="4" rx="2" fill="#fff"/></svg>)svg";

// The log-off picture.
constexpr const char* LogOffSvg =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32">)svg"
    R"svg(<circle cx="16" cy="16" r="15" fill="#fff" stroke="#c0392b" stroke-width="2"/>)svg"
    R"svg(<path d="M11.5 10.8a8 8 0 1 0 9 0" fill="none" stroke="#c0392b" stroke-width="2.6" stroke-linecap="round"/>)svg"
    R"svg(<line x1="16" y1="7.5" x2="16" y2="16" stroke="#c0392b" stroke-width="2.6" stroke-linecap="round"/></svg>)svg";

const web::Color Navy = web::Color::fromRgb(0x0f2f63);
const web::Color Maroon = web::Color::fromRgb(0x800000);
const web::Color Muted = web::Color::fromRgb(0x5b6472);

web::Font FontOf(int Size, bool Bold, web::Color Color)
{
    web::Font f;
    f.size = Size;
    f.bold = Bold;
    f.color = Color;
    return f;
}

web::Label* NewLabel(web::Control* Parent, const char* Name, int X, int Y, int W, int H)
{
    auto* l = new web::Label(Parent, Name);
    l->setBounds(X, Y, W, H);
    return l;
}

// Throws ENoCoreSession when there is no main module, so callers may use the reference without
// checking.
TUniMainModule& Module()
{
    auto* m = UniMainModule();
    if (!m)
        throw ENoCoreSession();
    return *m;
}

// Sets a busy flag for its scope.
class TBusy {
public:
    // The destructor clears the flag on every way out of the scope, exceptions included; this is
    // what makes FMailBusy and FPollBusy work as re-entry guards.
    explicit TBusy(bool& Flag) : FFlag(Flag) { FFlag = true; }
    ~TBusy() { FFlag = false; }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

private:
    bool& FFlag;
};

// "08:00", "8:00 AM", "20:15:30": the time of day as HHMM; -1 when the text is no time.
int TimeTextToHHMM(const std::string& Text)
{
    // Upper-casing lets "am" and "pm" match. For example, "8:00 pm" gives hour 8, minute 0 and
    // half "PM", so 20*100+0 = 2000; "12:30 AM" gives 30.
    std::string t = Text;
    for (auto& c : t)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    int hour = 0, minute = 0;
    size_t i = 0;
    auto number = [&](int& out) {
        const size_t start = i;
        out = 0;
        // Reads at most two digits, so "123:00" reads 12, then finds '3' instead of ':' and
        // returns -1.
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])) && i - start < 2)
            out = out * 10 + (t[i++] - '0');
        return i > start;
    };
    while (i < t.size() && t[i] == ' ')
        ++i;
    if (!number(hour) || i >= t.size() || t[i] != ':')
        return -1;
    ++i;
    if (!number(minute))
        return -1;
    if (i < t.size() && t[i] == ':') {
        int seconds = 0;
        ++i;
        // Seconds are checked for digits but then discarded, so "20:15:30" gives 2015.
        if (!number(seconds))
            return -1;
    }
    while (i < t.size() && t[i] == ' ')
        ++i;
    const std::string half = t.substr(i);
    if (half == "PM" && hour < 12)
        hour += 12;
    else if (half == "AM" && hour == 12)
        hour = 0;
    else if (!half.empty() && half != "AM" && half != "PM")
        return -1;
    // The range check comes after the AM/PM adjustment, so it applies to the final 24-hour value.
    if (hour > 23 || minute > 59)
        return -1;
    return hour * 100 + minute;
}

} // namespace

void SetMainFormOpener(const std::string& Name, std::function<void()> Open) { Hooks().Openers[Name] = std::move(Open); }
void SetLoginDialog(std::function<void(std::function<void(int)>)> ShowLogin) { Hooks().Login = std::move(ShowLogin); }
void SetAutoMailSender(std::function<void()> RunAutoMailSender) { Hooks().AutoMail = std::move(RunAutoMailSender); }
void SetAutoDisableWorker(TAutoDisableFactory Factory) { Hooks().AutoDisable = std::move(Factory); }

// Null outside a request that has a current session.
TMainForm* MainForm()
{
    web::Session* s = web::Session::current();
    return s ? s->form<TMainForm>() : nullptr;
}

void RegisterMainForm(web::Application& App) { App.setMainForm<TMainForm>(); }

bool ClaimAutoMailDay(Tx11AdoConnection& Conn, int Today)
{
    // Without a driver it returns false without touching the database, so the caller does not
    // send.
    auto* db = Conn.Driver();
    if (!db)
        return false;
    const std::string today = std::to_string(Today);
    try {
        // The conditional UPDATE changes the row only while its stored value is older, so among
        // sessions racing on the same day only one sees one row changed. For eight-digit YYYYMMDD
        // values, text order matches numeric order; an empty, null or shorter value counts as
        // older.
        return db->execute("UPDATE Settings SET Setting_value = ? WHERE User_ID = 0 AND Dept_ID = 0"
                           " AND upper(Setting_name) = 'AUTOMAILSENDLASTDATE'"
                           " AND (Setting_value IS NULL OR length(Setting_value) < 8 OR Setting_value < ?)",
                           {today, today})
               == 1;
    } catch (const data::Error& e) {
        // The error is reported and logged rather than rethrown, so the timer tick that called
        // this is not aborted.
        data::reportSwallowedError("ClaimAutoMailDay", e.what());
        WriteLog(std::string("ClaimAutoMailDay:") + e.what());
        return false;
    }
}

TMainForm::TMainForm(web::Session& Session) : web::Form(Session, "MainForm")
{
    // The default clock; tests replace it before the timers fire.
    Now = [] { return data::now(); };
    setCaption("Morvanell managment web");
    // Item 1 must be loaded before StartAutoDisable builds its query from it.
    Msg1.LoadItems(Msg1Items);

    // Header: the logo, the firm's and the application's names, and at its end the logged-in
    // user, the language button and the login.
    pnlHeader = new web::Panel(this, "pnlHeader");
    pnlHeader->setAlign(web::Align::Top);
    pnlHeader->setHeight(76);
    pnlHeader->setColor(web::Color::fromRgb(0xffffff));
    imgLogo = new web::Image(pnlHeader, "imgLogo");
    imgLogo->setBounds(18, 10, 56, 56);
    imgLogo->setStretch(true);
    imgLogo->setProportional(true);
    xFirmName = NewLabel(pnlHeader, "xFirmName", 90, 12, 520, 30);
    xFirmName->setFont(FontOf(20, true, Navy));
    xappName = NewLabel(pnlHeader, "xappName", 90, 42, 520, 24);
    xappName->setCaption("  Club Management System", "  نظام إدارة النادي");
    xappName->setFont(FontOf(14, false, Muted));
    auto* headerEnd = new web::Panel(pnlHeader, "pnlHeaderEnd");
    headerEnd->setAlign(web::Align::Right);
    headerEnd->setWidth(520);
    xLogedin = NewLabel(headerEnd, "xLogedin", 10, 26, 290, 24);
    xLogedin->setAlignment(web::TextAlign::Right);
    xLogedin->setFont(FontOf(14, true, Navy));
    UniSpeedButton1 = new web::SpeedButton(headerEnd, "UniSpeedButton1");
    UniSpeedButton1->setCaption("عربى", "English");
    UniSpeedButton1->setBounds(310, 20, 92, 36);
    UniSpeedButton1->onClick([this] { SwitchLanguage(); });
    btnLogin = new web::Button(headerEnd, "btnLogin");
    btnLogin->setCaption("Log  in ", "دخول ");
    btnLogin->setBounds(410, 20, 96, 36);
    btnLogin->onClick([this] { MakeLoginHR(); });

    // Category bar.
    PF1 = new web::Panel(this, "PF1");
    PF1->setAlign(web::Align::Top);
    PF1->setHeight(58);
    PF1->setColor(web::Color::fromRgb(0xe6eefa));
    // Hidden until LoginDone gets a successful result.
    PF1->setVisible(false);
    struct TCategory {
        web::SpeedButton** Button;
        const char* Name;
        const char* English;
        const char* Arabic;
    };
    const TCategory categories[] = {
        {&btnc_Setupdata, "btnc_Setupdata", "Setup data", "التجهيز"},
        {&btnc_Systemcontrol, "btnc_Systemcontrol", "System control", "اعدادت عامة"},
        {&btnc_Reports, "btnc_Reports", "Reports", "تقارير"},
        {&btnc_Transactions, "btnc_Transactions", "Transactions", "الاجراءات"},
        {&btnc_Utils, "btnc_Utils", "Utils", "وظائف اخرى"},
    };
    // Each button is 156 wide with a 12 gap, so the five buttons start at x = 18, 186, 354, 522
    // and 690.
    int x = 18;
    for (const auto& c : categories) {
        *c.Button = new web::SpeedButton(PF1, c.Name);
        (*c.Button)->setCaption(c.English, c.Arabic);
        (*c.Button)->setBounds(x, 10, 156, 38);
        (*c.Button)->setFont(FontOf(15, true, Navy));
        x += 168;
    }
    auto* barEnd = new web::Panel(PF1, "pnlLogOff");
    barEnd->setAlign(web::Align::Right);
    barEnd->setWidth(70);
    UniImage1 = new web::Image(barEnd, "UniImage1");
    UniImage1->setBounds(16, 11, 36, 36);
    UniImage1->setStretch(true);
    UniImage1->setData(LogOffSvg, "image/svg+xml");
    UniImage1->setHint("Log off", "خروج");
    // Log-off restarts the whole session rather than only clearing the user.
    UniImage1->onClick([] { Module().RestartSession(); });

    // Footer.
    auto* footer = new web::Panel(this, "pnlFooter");
    footer->setAlign(web::Align::Bottom);
    footer->setHeight(36);
    footer->setColor(web::Color::fromRgb(0xffffff));
    xFirmName2 = NewLabel(footer, "xFirmName2", 18, 7, 330, 22);
    Adress = NewLabel(footer, "Adress", 360, 7, 400, 22);
    Phone = NewLabel(footer, "Phone", 770, 7, 220, 22);
    Fax = NewLabel(footer, "Fax", 1000, 7, 220, 22);
    for (auto* l : {xFirmName2, Adress, Phone, Fax})
        l->setFont(FontOf(13, false, Muted));

    // The warning of memberships close to their end, and the progress of the disabling.
    Bar = new web::ProgressBar(this, "Bar");
    Bar->setAlign(web::Align::Bottom);
    Bar->setHeight(12);
    Bar->setVisible(false);
    xshowwarning = new web::Label(this, "xshowwarning");
    xshowwarning->setAlign(web::Align::Bottom);
    xshowwarning->setHeight(34);
    xshowwarning->setCaption(" تواريخ العضوية شرفت على الانتهاء");
    xshowwarning->setAlignment(web::TextAlign::Center);
    xshowwarning->setFont(FontOf(16, true, Maroon));
    // Clicking the warning opens the same report that a login opens.
    xshowwarning->onClick([] { CallProc("PrintRep402"); });

    // Category boxes and their buttons, four to a row.
    auto* center = new web::Panel(this, "pnlCenter");
    center->setAlign(web::Align::Client);
    struct TBox {
        web::GroupBox** Box;
        int Number;
        web::SpeedButton* Category;
    };
    // Pairs each box number with its category button; the box takes its caption from that button,
    // so the category buttons must already exist.
    const TBox boxes[] = {{&scr2, 2, btnc_Setupdata},
                          {&scr3, 3, btnc_Transactions},
                          {&scr4, 4, btnc_Systemcontrol},
                          {&scr5, 5, btnc_Utils},
                          {&scr6, 6, btnc_Reports}};
    for (const auto& b : boxes) {
        auto* box = new web::GroupBox(center, "scr" + std::to_string(b.Number));
        box->setCaption(b.Category->captionText());
        box->setVisible(false);
        int count = 0;
        for (const auto& def : BoxButtons) {
            if (def.Box != b.Number)
                continue;
            auto* button = new web::SpeedButton(box, def.Name);
            button->setCaption(def.English, def.Arabic);
            // Four per row: the 6th button (count 5) is in column 1, row 1, at x = 256, y = 80.
            button->setBounds(20 + (count % 4) * 236, 26 + (count / 4) * 54, 224, 44);
            button->setFont(FontOf(14, false, web::Color::none()));
            // Points into the static BoxButtons table, which outlives the lambda that captures it.
            const TBoxButton* action = &def;
            button->onClick([this, action, box] {
                if (action->HidesBox)
                    box->setVisible(false);
                switch (action->Action) {
                case TAction::Proc:
                    CallProc(action->Target);
                    break;
                case TAction::Direct:
                    Open(action->Target);
                    break;
                case TAction::Language:
                    SwitchLanguage();
                    break;
                case TAction::FixArabic:
                    session().ask(LangText("سيتم اعادة ضبط اللغة فى قاعدة البيانات ", "Fix arbic in database"),
                                  [](web::ModalResult r) {
                                      // Only a Yes answer runs the reset; any other answer does
                                      // nothing.
                                      if (r == web::ModalResult::Yes)
                                          Open("ResetReferenceData");
                                  });
                    break;
                }
            });
            ++count;
        }
        // Rounds up: 10 buttons give 3 rows, a height of 26+162+14 = 202 and a width of 972.
        const int rows = (count + 3) / 4;
        box->setBounds(24, 24, 20 + 4 * 236 + 8, 26 + rows * 54 + 14);
        *b.Box = box;
        // The category click hides all five boxes first, so at most one box is visible at a time.
        b.Category->onClick([this, box] { ShowBox(box); });
    }

    Timer1 = new web::Timer(this, "Timer1");
    Timer1->setInterval(1000);
    // CheckAutoMail itself returns early when no user is logged in, and LoginDone enables this
    // timer.
    Timer1->onTimer([this] { CheckAutoMail(); });
    TimeAutoDiable = new web::Timer(this, "TimeAutoDiable");
    TimeAutoDiable->setInterval(1000);
    // Stays off until StartAutoDisable has obtained a worker.
    TimeAutoDiable->setEnabled(false);
    TimeAutoDiable->onTimer([this] { TimeAutoDiableTimer(); });
    AutoPollT = new web::Timer(this, "AutoPollT");
    // Checks once a minute; it starts disabled.
    AutoPollT->setInterval(60000);
    AutoPollT->setEnabled(false);
    AutoPollT->onTimer([this] { AutoPollTTimer(); });

    onShow([this] { UniFormShow(); });
    // Runs at construction, before any show; the connection and settings wait for UniFormShow.
    UniFormCreate();
}

TMainForm::~TMainForm()
{
    // The session ends: its worker stops before the connection it read from goes.
    if (FWorker) {
        FWorker->Terminate();
        FWorker.reset();
    }
}

void TMainForm::UniFormCreate()
{
    // The session's stored direction decides the form's direction, and both message holders follow
    // it.
    setRightToLeft(Module().RTL);
    Fx.ISintraweb = true;
    Fx.IsArabic = rightToLeft();
    Msg1.ISintraweb = true;
    Msg1.IsArabic = rightToLeft();
    // The logo of the installation, or the program's emblem when there is none.
    if (!imgLogo->loadFromFile(ResolvePathCase(Module().AppPath + "Imgs/LOGO.GIF")))
        imgLogo->setData(EmblemSvg, "image/svg+xml");
}

void TMainForm::ApplyLanguage()
{
    auto& module = Module();
    // Index 1 of LangNames is chosen for right-to-left and index 0 otherwise.
    module.siLangDispatcher1.Language = module.siLangDispatcher1.LangNames[rightToLeft() ? 1 : 0];
    setRightToLeft(rightToLeft());
}

bool ConnectSessionIfClosed(bool RightToLeft)
{
    auto& module = Module();
    // Returns false when the connection is already open, so a later show of the form does not
    // reload settings.
    if (module.Conn.Connected())
        return false;
    module.DBConnection = std::make_unique<TZEMAdoConnection>(&module.Conn);
    module.DBConnection->BiDiMode = RightToLeft ? bdRightToLeft : bdLeftToRight;
    module.DBConnection->DoConnectDB();
    // An upgrade failure is logged and shown, but the connection stays open and the result is
    // still true.
    try {
        module.UpgradeDB();
    } catch (const std::exception& e) {
        WriteLog(std::string("UpgradeDB: ") + e.what());
        ShowMsg(nullptr, e.what());
    }
    return true;
}

void TMainForm::UniFormShow()
{
    ApplyLanguage();
    // Settings and firm labels load only on the show that opened the connection.
    if (!ConnectSessionIfClosed(rightToLeft()))
        return;
    LoadSettings(0, 0);
    FillFirmLabels();
}

void TMainForm::FillFirmLabels()
{
    const auto& module = Module();
    const auto& setup = module.AppSetup;
    std::string text;
    xFirmName->setCaption(setup.FirmName);
    // LangStr writes the current language's text into text, which is reused for each label in
    // turn.
    module.LangStr("اسم الشركة :", "Firm name :", text);
    xFirmName2->setCaption(text + setup.FirmName);
    module.LangStr("العنوان :", "Adress :", text);
    Adress->setCaption(text + setup.FirmInfo_Address);
    module.LangStr("الهاتف :", "Phone :", text);
    Phone->setCaption(text + setup.FirmInfo_Phone);
    module.LangStr("الفاكس :", "Fax :", text);
    Fax->setCaption(text + setup.FirmInfo_Fax);
}

void TMainForm::HideBoxes()
{
    // Relies on all five boxes, which the constructor always creates.
    for (auto* box : {scr2, scr3, scr4, scr5, scr6})
        box->setVisible(false);
}

void TMainForm::ShowBox(web::GroupBox* Box)
{
    HideBoxes();
    Box->setVisible(true);
}

web::SpeedButton* TMainForm::Button(const std::string& Name) { return find<web::SpeedButton>(Name); }

void TMainForm::SwitchLanguage()
{
    // Flips the direction, then stores it in the module and persists it so later sessions start in
    // it.
    const bool arabic = !rightToLeft();
    setRightToLeft(arabic);
    ApplyLanguage();
    auto& module = Module();
    module.RTL = arabic;
    module.SaveLanguage(arabic);
}

void TMainForm::MakeLoginHR()
{
    // With no login hook installed, the registered "SecLogin" procedure is called instead.
    if (!Hooks().Login) {
        CallProc("SecLogin");
        return;
    }
    Hooks().Login([this](int result) { LoginDone(result); });
}

void TMainForm::LoginDone(int ModalResult)
{
    auto& module = Module();
    // Any result other than 1 clears the user label and leaves the category bar hidden.
    if (ModalResult != 1) {
        xLogedin->setCaption("");
        return;
    }
    PF1->setVisible(true);
    std::string text;
    module.LangStr("تم دخول المستخدم :", "User logged in :", text);
    xLogedin->setCaption(text + " " + module.UserInfo.User_name);
    // Format settings are applied before the worker starts and the mail timer is enabled; the
    // front desk and the expiry report open last.
    InitFormatSettings();
    if (module.AppSetup.automaicDisableExpiredMember)
        StartAutoDisable();
    Timer1->setEnabled(true);
    CallProc("SelectViewMemberinfo");
    CallProc("PrintRep402");
    PF1->setVisible(true);
}

void TMainForm::CheckAutoMail()
{
    // A tick that arrives while an earlier check is still running returns at once.
    if (FMailBusy)
        return;
    const TBusy busy(FMailBusy);

    auto& module = Module();
    auto& setup = module.AppSetup;
    // The daily run is on when the sender is allowed and set to run by itself.
    if (!setup.AllowMailSender || !setup.Mail.Automatic || !Hooks().AutoMail)
        return;
    // The sender's run does nothing for a session without a user who may open it: such a
    // session does not take the day.
    if (module.UserInfo.User_id == 0 || !CheckPermission("Mail_Sender", "Open"))
        return;
    // An unreadable send time is logged once for the life of the form, through FSendTimeLogged,
    // rather than every second.
    const int sendAt = TimeTextToHHMM(setup.Mail.sendTime);
    if (sendAt < 0) {
        if (!FSendTimeLogged)
            WriteLog("CheckAutoMail: the send time \"" + setup.Mail.sendTime + "\" is no time of day");
        FSendTimeLogged = true;
        return;
    }
    const data::DateTime now = Now();
    const int today = DateToYMD(now);
    // The date is compared as a YYYYMMDD number with the cached last date; for example, a send
    // time of 830 with the clock at 0815 returns.
    if (TimeToHHMM(now) < sendAt || today <= static_cast<int>(setup.AutoMailSendLastDate))
        return;
    // One run a day for the whole database: the session that changes the stored date runs it.
    const bool claimed = ClaimAutoMailDay(module.Conn, today);
    // The cached date moves to today even when the claim fails, so this session stops querying the
    // database for the rest of the day.
    setup.AutoMailSendLastDate = today;
    if (!claimed)
        return;
    setup.Mail.IsSentEmail = true;
    Hooks().AutoMail();
}

void TMainForm::StartAutoDisable()
{
    // Only one worker runs at a time, and nothing starts without a factory.
    if (FWorker || !Hooks().AutoDisable)
        return;
    auto& module = Module();
    TAutoDisableRequest request;
    // Treats agreements that are active with an end date up to today's YYYYMMDD, plus any frozen
    // ones, appended to the item-1 query.
    request.AllCri = Msg1.GetStrE(1) + " Where ((Agr.Is_active=1) AND (Date_end <="
                     + std::to_string(DateToYMD(Now())) + ")) or (IsFreeze=1)";
    request.SetupOptions = module.AppSetup;
    request.RTL = rightToLeft();
    request.ConnectionString = module.Conn.ConnectionString;
    request.StartPath = AppPath;
    FWorker = Hooks().AutoDisable(request);
    // The factory may return null; the bar and the polling timer start only for a real worker.
    if (FWorker) {
        Bar->setPosition(0);
        Bar->setVisible(true);
        TimeAutoDiable->setEnabled(true);
    }
}

void TMainForm::TimeAutoDiableTimer()
{
    // The timer turns itself off once there is no worker.
    if (!FWorker) {
        TimeAutoDiable->setEnabled(false);
        return;
    }
    try {
        // If reading Max throws, polling stops but the worker is kept.
        Bar->setMax(FWorker->Max());
    } catch (const std::exception&) {
        TimeAutoDiable->setEnabled(false);
        return;
    }
    // When the work is done, the timer stops, the worker is terminated and released, the bar is
    // hidden and a completion message is shown.
    if (FWorker->ProcessDone()) {
        TimeAutoDiable->setEnabled(false);
        FWorker->Terminate();
        FWorker.reset();
        Bar->setVisible(false);
        ShowInfoAbort("تمت العمليةProcess finished", this);
    }
    const std::string error = FWorker->ErrorMessage();
    // On an error, polling stops, the message is shown and the worker is terminated and released.
    if (!error.empty()) {
        TimeAutoDiable->setEnabled(false);
        ShowMsg(this, error);
        FWorker->Terminate();
        FWorker.reset();
        Bar->setVisible(false);
        return;
    }
    Bar->setPosition(FWorker->Position());
}

void TMainForm::AutoPollTTimer()
{
    auto& module = Module();
    auto& setup = module.AppSetup;
    const data::DateTime now = Now();
    const int today = DateToYMD(now);
    // Runs at most once a day, only when auto-poll is on and no earlier run is still in progress.
    if (!setup.AutoPoll || today <= static_cast<int>(setup.AutoPollLastDate) || FPollBusy)
        return;
    // Position 1 of AutPDays stands for Saturday, 2 for Sunday ... 7 for Friday.
    int day = CalendarDayOfWeek(now) + 1;
    if (day == 8)
        day = 1;
    // AutPDays holds one flag per day; a string that is too short or a flag other than '1' skips
    // the day. For example, "0111110" with day 1 skips.
    if (static_cast<int>(setup.AutPDays.size()) < day || setup.AutPDays[day - 1] != '1')
        return;
    const int from = TimeTextToHHMM(setup.AutoPExecT);
    if (from < 0)
        return;
    const int nowMinutes = HHMMToMinutes(TimeToHHMM(now));
    const int fromMinutes = HHMMToMinutes(from);
    // Compares minutes since midnight: a start time of 2200 is 1320 minutes, so with AutoPExecM 30
    // the run happens between 1320 and 1350.
    if (nowMinutes < fromMinutes || nowMinutes > fromMinutes + setup.AutoPExecM)
        return;
    const TBusy busy(FPollBusy);
    // The date is recorded and saved before the screen opens, so later ticks that day return
    // early.
    setup.AutoPollLastDate = today;
    SaveSettings(module.UserInfo.User_id, 0);
    Open("ShowFullAutoPull");
}

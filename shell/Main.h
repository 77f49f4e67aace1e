#pragma once
// TMainForm: the session's main form, filling the browser page. On its first show it connects the
// session to the club database, upgrades it and loads the settings; it offers the login and the
// language switch and, once a user is logged in, five categories of buttons that open the screens
// of every subsystem, most by calling a registered procedure by name. After a login it opens the
// front desk and the report of memberships close to their end, and it may start the worker that
// disables expired members on the attendance terminals. Its one-second timer runs the day's
// automatic e-mail.
//
// What the form starts of screens and workers built elsewhere goes through hooks that their units
// install at start-up (SetMainFormOpener, SetLoginDialog, SetAutoMailSender,
// SetAutoDisableWorker). A hook that nothing installed answers as an unregistered procedure does,
// or does nothing where the form only starts background work.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "core/Common_Types.h"
#include "library/Tx60MsgHolder.h"
#include "platform/data/DateTime.h"
#include "platform/web/Controls.h"
#include "platform/web/Form.h"

namespace web {
class Application;
}

// The worker that disables expired members on the terminals, as the main form watches it: its
// progress fields may be read from the request thread while the worker writes them. Destroying it
// stops the worker and waits for it.
class IAutoDisableWorker {
public:
    virtual ~IAutoDisableWorker() = default;
    virtual int Max() const = 0;
    virtual int Position() const = 0;
    virtual bool ProcessDone() const = 0;
    // Not empty after a failure.
    virtual std::string ErrorMessage() const = 0;
    virtual void Terminate() = 0;
};

// What the main form hands the disabling worker: the agreements to treat, a copy of the session's
// settings, its language and the connection string of the session's database (the worker opens a
// connection of its own).
struct TAutoDisableRequest {
    std::string AllCri;
    TAppSetupDataRec SetupOptions;
    bool RTL = false;
    std::string ConnectionString;
    std::string StartPath;
};

using TAutoDisableFactory = std::function<std::unique_ptr<IAutoDisableWorker>(const TAutoDisableRequest&)>;

// A screen opener that the main form calls directly (not through the procedure registry), by the
// opener's name: "ShowSetupList", "OpenGeneralSettings", "ShowSetupClock", "ShowGroupsUsersSec",
// "OpenMailSender", "ShowZKemManager", "ShowAbout", "ResetReferenceData".
void SetMainFormOpener(const std::string& Name, std::function<void()> Open);
// The login dialog: shows it modally; `done` gets its modal result (1: a user is logged in).
void SetLoginDialog(std::function<void(std::function<void(int ModalResult)> done)> ShowLogin);
// The automatic run of the e-mail sender.
void SetAutoMailSender(std::function<void()> RunAutoMailSender);
// The disabling worker's maker.
void SetAutoDisableWorker(TAutoDisableFactory Factory);

class TMainForm : public web::Form {
public:
    explicit TMainForm(web::Session& Session);
    ~TMainForm() override;

    // Header.
    web::Panel* pnlHeader;
    web::Image* imgLogo;
    web::Label* xFirmName;
    web::Label* xappName;
    web::Label* xLogedin;
    web::SpeedButton* UniSpeedButton1;
    web::Button* btnLogin;
    // Category bar (shown once a user is logged in) and the log-off picture at its end.
    web::Panel* PF1;
    web::SpeedButton* btnc_Setupdata;
    web::SpeedButton* btnc_Systemcontrol;
    web::SpeedButton* btnc_Reports;
    web::SpeedButton* btnc_Transactions;
    web::SpeedButton* btnc_Utils;
    web::Image* UniImage1;
    // Category boxes.
    web::GroupBox* scr2;
    web::GroupBox* scr3;
    web::GroupBox* scr4;
    web::GroupBox* scr5;
    web::GroupBox* scr6;
    web::Label* xshowwarning;
    web::ProgressBar* Bar;
    // Footer.
    web::Label* xFirmName2;
    web::Label* Adress;
    web::Label* Phone;
    web::Label* Fax;
    // Timers.
    web::Timer* Timer1;
    web::Timer* TimeAutoDiable;
    web::Timer* AutoPollT;
    Tx60MsgHolder Msg1{"Msg1", "MainForm"};
    Tx60MsgHolder Fx{"Fx", "MainForm"};

    // Read by the report display; nothing sets it.
    bool DownloadReports = false;
    // The clock of the automatic e-mail check (tests set their own).
    std::function<data::DateTime()> Now;

    void UniFormCreate();
    void UniFormShow();
    void ApplyLanguage();
    void MakeLoginHR();
    void CheckAutoMail();
    void StartAutoDisable();
    void TimeAutoDiableTimer();
    void AutoPollTTimer();
    // The button of a box: hides its box when it does, then runs its action.
    web::SpeedButton* Button(const std::string& Name);
    // The worker of the automatic disabling, while one runs.
    IAutoDisableWorker* Worker() const { return FWorker.get(); }

private:
    void ShowBox(web::GroupBox* Box);
    void HideBoxes();
    void SwitchLanguage();
    void FillFirmLabels();
    void LoginDone(int ModalResult);

    std::unique_ptr<IAutoDisableWorker> FWorker;
    bool FMailBusy = false;
    bool FPollBusy = false;
    bool FSendTimeLogged = false;
};

// The session's main form.
TMainForm* MainForm();

// Opens the session's connection when it is closed (the connection set-up, then the schema
// upgrade whatever it gave), as the main form and the login dialog do when they are shown; the
// messages in Arabic when RightToLeft. False when it was open already.
bool ConnectSessionIfClosed(bool RightToLeft);

// Registers the main form class with the application.
void RegisterMainForm(web::Application& App);

// Claims the day's automatic e-mail for the whole database: sets the installation's stored
// "AutoMailSendLastDate" to Today when it holds an earlier day. True for the one caller that
// changed it; False when another session (or server) has claimed the day, or on a database error
// (logged).
class Tx11AdoConnection;
bool ClaimAutoMailDay(Tx11AdoConnection& Conn, int Today);

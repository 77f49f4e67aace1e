#pragma once
// The session module TUniMainModule: one per browser session, created before the session's main
// form and freed when the session ends. It holds what a session owns that is not a form: the
// club database connection Conn, the hotel system's connection Tessaroven, the session's language
// (RTL, remembered per client address in the ini file), the logged-in user and rights, the
// settings record, the data folder and the module's SQL texts. Screens reach it through
// UniMainModule(); the core services through CoreSession() (the module is their session).
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/CoreSession.h"
#include "library/Tx11AdoConnection.h"
#include "library/Tx60MsgHolder.h"
#include "library/TxBiStrings.h"
#include "platform/web/Session.h"

class TUserSecurity;
class TZEMAdoConnection;

class TUniMainModule : public web::SessionModule, public TCoreSession {
public:
    // Runs UniGUIMainModuleCreate.
    explicit TUniMainModule(web::Session& Session);
    ~TUniMainModule() override;

    // The session's connections Conn and Tessaroven are the core session's (TCoreSession): both
    // closed when the module is made. Conn is opened by the connection set-up at the main form's
    // first show or at login; Tessaroven by the hotel link.

    // The language dispatcher of the session's forms: index 0 "English", 1 "Arabic".
    struct TLangDispatcher {
        std::vector<std::string> LangNames{"English", "Arabic"};
        std::string Language = "English";
    } siLangDispatcher1;

    // The module's texts: the SQL Server scripts of the database functions and the reference-data
    // script with its routines (filled by the reference-data reset), and the hotel system's
    // queries (filled by the hotel link).
    Tx60MsgHolder msg{"msg", "UniMainModule"};
    Tx11Strings SQL{"SQL"};
    Tx11Strings XStrPR{"XStrPR"};
    Tx60MsgHolder Msg1{"Msg1", "UniMainModule"};

    // The text of the last error caught by the module's data methods.
    std::string LastError;
    // The parts of the language key stored by LangKey.
    std::string ClientAddress, KeyPart2, KeyPart3, KeyPart4;
    // The account and login services of the session (made by the login dialog).
    std::shared_ptr<TUserSecurity> UserSecurity;
    // The folder the server was started from, with a trailing '/'.
    std::string AppPath;
    // The opener of the club database (made at the main form's first show or by the login).
    std::unique_ptr<TZEMAdoConnection> DBConnection;

    // The creation handler: the data folder from "files/DatabasePath.ini", the path globals, and
    // the language of this client.
    void UniGUIMainModuleCreate();
    // Builds the language key, reads the flag from the ini file's section "Lang" (a missing key
    // is English) and sets RTL and the dispatcher's language.
    void LoadLanguage(const std::string& ClientAddress, const std::string& Part2, const std::string& Part3,
                      const std::string& Part4);
    // Stores the four parts and answers "RTL_" + ClientAddress + "_" + Part2 + "_" + Part3 + "_" + Part4.
    std::string LangKey(const std::string& ClientAddress, const std::string& Part2, const std::string& Part3,
                        const std::string& Part4);
    // Stores the flag for this client ("1" or "0") and restarts the session.
    void SaveLanguage(bool Arabic);
    // Ends this session after the current request; the browser reloads into a new one.
    void RestartSession();
    // ArabicText when RTL, else EnglishText.
    void LangStr(const std::string& ArabicText, const std::string& EnglishText, std::string& Result) const;
    // Runs the schema upgrade on Conn.
    bool UpgradeDB();

    // The data folder for the value of "current" in DatabasePath.ini, against the start folder:
    // empty gives the start folder; an absolute path (and a drive or UNC value of old ini files)
    // is used as it is; "./" is dropped; each leading "../" goes one folder up from the start
    // folder; anything else is appended. '\' is read as '/'; the result ends with '/'.
    static std::string ResolveDatabasePath(const std::string& StartFolder, const std::string& Value);

    // The web layer's side of the module.
    bool rightToLeft() const override { return RTL; }
    // Every user action of the session runs with the session's message boxes and core session
    // installed on the request's thread.
    void dispatch(const std::function<void()>& action) override;

private:
    class TSessionBoxes;
    std::unique_ptr<TSessionBoxes> FBoxes;
};

// The session module of the session whose request the calling thread serves; nullptr on any
// other thread (workers get what they need in their parameter records).
TUniMainModule* UniMainModule();

// Registers TUniMainModule as the session module class of the application and makes it the
// session of the core services, and the report module TDataFrTools that every session prints
// through. Called once at start-up.
void RegisterMainModule(web::Application& App = web::application());

// The folder the server was started from: the server module's start folder, else the program's
// folder (AppPath of the library).
std::string ServerStartFolder();
// Sets the process-wide path globals for the server started from StartFolder: AppPath,
// ReportsPath (AppPath + "files/Reports/"), IniFile (AppPath + "MorvanellWeb.ini"), ExeName
// ("MorvanellWeb") and LogFile (AppPath + "MorvanellWeb.LOG"). Call it once at start-up, before
// the server listens; a session's creation calls it again and then writes nothing, since the
// values are the same.
void SetSessionPathGlobals(const std::string& StartFolder);

// The session time-out: the ini file's section "Session", key "Timeout" in minutes (default 10;
// values below 1 give the default).
std::chrono::seconds SessionTimeoutFromIni();

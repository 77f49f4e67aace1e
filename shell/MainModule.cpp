/*
 * Builds each browser session's module. At construction it finds the start folder, reads the data
 * folder from files/DatabasePath.ini, sets the process-wide path globals, and loads this client's
 * language flag from the program's ini file. TSessionBoxes sends the library's and core services'
 * message boxes to the session's browser dialogs. dispatch installs those boxes, and the module as
 * core session, around each user action. Changing the language writes the flag under a key made
 * from the client address and three more parts, then restarts the session so that creation loads
 * it again. Two mutexes guard the shared path globals and concurrent writes of the language flags.
 */
#include "shell/MainModule.h"

#include <cctype>
#include <filesystem>
#include <mutex>

#include "core/DataFrTools.h"
#include "library/MsgBoxes.h"
#include "library/T11.h"
#include "shell/DBConnectionModule.h"
#include "shell/DB_Upgrade.h"
#include "shell/ServerModule.h"

// The session's message boxes: the library's boxes and the core services' messages go to the
// session's browser dialog, in the session's language.
class TUniMainModule::TSessionBoxes final : public IMsgBoxes {
public:
    explicit TSessionBoxes(TUniMainModule& Module) : FModule(Module) {}

    void Error(const std::string& title, const std::string& text) override { Show(web::DialogKind::Error, title, text); }
    void Information(const std::string& title, const std::string& text) override
    {
        Show(web::DialogKind::Information, title, text);
    }
    void Question(const std::string& title, const std::string& text, bool defaultYes,
                  std::function<void(bool)> answer) override
    {
        // The default button follows defaultYes. The callback gets true only for Yes, so any other
        // way of closing the dialog answers false, and an empty callback is skipped.
        web::Dialog d{0, web::DialogKind::Confirmation, title, text, web::ButtonYes | web::ButtonNo,
                      defaultYes ? web::ModalResult::Yes : web::ModalResult::No, FModule.RTL};
        FModule.session().messageBox(std::move(d), [answer = std::move(answer)](web::ModalResult r) {
            if (answer) answer(r == web::ModalResult::Yes);
        });
    }
    bool RightToLeft() const override { return FModule.RTL; }

private:
    void Show(web::DialogKind kind, const std::string& title, const std::string& text)
    {
        FModule.session().messageBox(
            web::Dialog{0, kind, title, text, web::ButtonOk, web::ModalResult::Ok, FModule.RTL});
    }
    TUniMainModule& FModule;
};

namespace {

std::mutex GPathGlobalsMutex;
std::mutex GLanguageIniMutex;

}  // namespace

TUniMainModule::TUniMainModule(web::Session& Session)
    : web::SessionModule(Session, "UniMainModule"), FBoxes(std::make_unique<TSessionBoxes>(*this))
{
    UniGUIMainModuleCreate();
}

TUniMainModule::~TUniMainModule() = default;

std::string ServerStartFolder()
{
    // The server module's start folder comes first. Without a server module, or with an empty
    // StartPath, the library's AppPath is used, and as a last resort the running program's folder
    // with a trailing delimiter.
    if (const TUniServerModule* server = UniServerModule(); server && !server->StartPath.empty())
        return IncludeTrailingPathDelimiter(server->StartPath);
    if (!::AppPath.empty()) return ::AppPath;
    const std::string program = ProgramFileName();
    return IncludeTrailingPathDelimiter(std::filesystem::path(program).parent_path().string());
}

void SetSessionPathGlobals(const std::string& StartFolder)
{
    const std::string start = IncludeTrailingPathDelimiter(StartFolder);
    std::lock_guard lock(GPathGlobalsMutex);
    // Written only when they differ, so sessions made after start-up never write them while
    // others read them.
    auto set = [](std::string& global, const std::string& value) {
        if (global != value) global = value;
    };
    set(::AppPath, start);
    set(::ReportsPath, start + "files/Reports/");
    set(::IniFile, start + "MorvanellWeb.ini");
    set(::ExeName, "MorvanellWeb");
    set(::LogFile, start + "MorvanellWeb.LOG");
}

std::string TUniMainModule::ResolveDatabasePath(const std::string& StartFolder, const std::string& Value)
{
    const std::string start = IncludeTrailingPathDelimiter(StartFolder);
    std::string v = FixPathDelimiters(Value);
    if (v.empty()) return start;
    // Only the first two characters are checked, so "D:/data" and "D:data" both count as drive
    // values and are kept as they are.
    const bool drive = v.size() >= 2 && v[1] == ':' && std::isalpha(static_cast<unsigned char>(v[0]));
    if (drive || v[0] == '/') return IncludeTrailingPathDelimiter(v);  // also "//server/share"
    if (v.rfind("./", 0) == 0) return IncludeTrailingPathDelimiter(start + v.substr(2));
    // base is the start folder without its trailing '/', so each parent_path climbs one folder.
    // For example, start "/srv/app/" and "../data" give base "/srv/app", then "/srv", and the
    // result "/srv/data/".
    std::filesystem::path base = std::filesystem::path(start).parent_path();  // without the last '/'
    bool up = false;
    while (v.rfind("../", 0) == 0 || v == "..") {
        base = base.parent_path();
        // A bare ".." or a trailing "../" leaves v empty, so the result is the parent folder
        // itself, for example "/srv/".
        v = v.size() > 3 ? v.substr(3) : std::string();
        up = true;
    }
    if (up) return IncludeTrailingPathDelimiter(IncludeTrailingPathDelimiter(base.string()) + v);
    // The ini default "files" lands here: "/srv/app/" gives "/srv/app/files/".
    return IncludeTrailingPathDelimiter(start + v);
}

void TUniMainModule::UniGUIMainModuleCreate()
{
    const std::string start = ServerStartFolder();
    const TUniServerModule* server = UniServerModule();
    const std::string files = server && !server->StartPath.empty() ? server->FilesFolderPath() : start + "files/";
    const std::string iniName = ResolvePathCase(IncludeTrailingPathDelimiter(files) + "DatabasePath.ini");
    // A missing file or key reads as "files", so the data folder defaults to the start folder's
    // files subfolder.
    const std::string current = TIniFile(iniName).ReadString("path", "current", "files");
    DatabasePath = ResolveDatabasePath(start, current);
    AppPath = start;
    SetSessionPathGlobals(start);
    std::string address = session().clientAddress();
    // Sessions without a known client address all share the loopback address's key, and so one
    // remembered language.
    if (address.empty()) address = "127.0.0.1";
    LoadLanguage(address, "0", "0", "0");
}

std::string TUniMainModule::LangKey(const std::string& ClientAddress, const std::string& Part2,
                                    const std::string& Part3, const std::string& Part4)
{
    this->ClientAddress = ClientAddress;
    KeyPart2 = Part2;
    KeyPart3 = Part3;
    KeyPart4 = Part4;
    return "RTL_" + ClientAddress + "_" + Part2 + "_" + Part3 + "_" + Part4;
}

void TUniMainModule::LoadLanguage(const std::string& ClientAddress, const std::string& Part2,
                                  const std::string& Part3, const std::string& Part4)
{
    const std::string key = LangKey(ClientAddress, Part2, Part3, Part4);
    RTL = TIniFile(::IniFile).ReadBool("Lang", key, false);
    // LangNames must keep English at index 0 and Arabic at index 1 for this index to match the
    // flag.
    siLangDispatcher1.Language = siLangDispatcher1.LangNames[RTL ? 1 : 0];
}

void TUniMainModule::SaveLanguage(bool Arabic)
{
    // The stored parts are reused, so the flag is written under the same key LoadLanguage last
    // read.
    const std::string key = LangKey(ClientAddress, KeyPart2, KeyPart3, KeyPart4);
    {
        // Sessions switching at the same moment must not lose each other's key.
        std::lock_guard lock(GLanguageIniMutex);
        TIniFile(::IniFile).WriteBool("Lang", key, Arabic);
    }
    // The new flag takes effect only in the next session, whose creation reads it back through
    // LoadLanguage.
    RestartSession();
}

void TUniMainModule::RestartSession() { session().restart(); }

void TUniMainModule::LangStr(const std::string& ArabicText, const std::string& EnglishText, std::string& Result) const
{
    Result = RTL ? ArabicText : EnglishText;
}

bool TUniMainModule::UpgradeDB() { return UpgradeDatabase(Conn); }

void TUniMainModule::dispatch(const std::function<void()>& action)
{
    // Both scopes are locals, so they end with this call, whether action returns or throws.
    TMsgBoxesScope boxes(*FBoxes);
    TCoreSessionScope core(*this);
    action();
}

TUniMainModule* UniMainModule()
{
    web::Session* s = web::Session::current();
    // A session whose module is of another class also gives nullptr.
    return s ? dynamic_cast<TUniMainModule*>(s->module()) : nullptr;
}

void RegisterMainModule(web::Application& App)
{
    App.setSessionModule<TUniMainModule>();
    // Every session prints through its own report module.
    RegisterDataFrTools(App);
    // Core services find their session through the calling thread's browser session, so off a
    // request thread they get nullptr.
    SetCoreSessionAccessor([]() -> TCoreSession* { return UniMainModule(); });
}

std::chrono::seconds SessionTimeoutFromIni()
{
    int minutes = StrToIntZ(ReadIni("Session", "Timeout", 10));
    // Zero or negative minutes fall back to 10; for example, 30 gives 1800 seconds.
    if (minutes < 1) minutes = 10;
    return std::chrono::minutes(minutes);
}

/*
 * Builds template paths in the session's Reports folder and loads a template with logging and the
 * Time2Str function attached. It fills firm variables from the session's settings and exports a
 * prepared report to a uniquely named PDF in the session cache, shown in a new viewer. Every
 * loader reads the session through CoreSession(), so it needs a session on the thread. Language
 * variants fall back to the base template.
 */
#include "core/DataFrTools.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <typeindex>

#include "core/CoreSession.h"
#include "core/CoreText.h"
#include "core/FormUrlView.h"
#include "core/LangMessages.h"
#include "core/ReportTexts.h"
#include "library/T11.h"

namespace {

// The error_code overload makes a bad or unreadable path read as missing instead of throwing.
bool FileExists(const std::string& Path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(Path, ec);
}

// The template file for a name and suffix in the session's Reports folder, whatever the letter
// case of its folder and file names.
std::string TemplateFile(const std::string& Name, const std::string& Suffix) {
  // For example, Name "Bill" and Suffix "_e" give Reports/Bill_e.fr3 under the database folder
  // before ResolvePathCase matches the letter case.
  return ResolvePathCase(SessionReportsFolder() + Name + Suffix + ".fr3");
}

const TAppSetupDataRec& Setup() { return CoreSession().AppSetup; }

// Loads a template file into Report; on failure tells the user which file and why, and writes it
// to the log.
bool LoadTemplate(report::Report& Report, const std::string& Path) {
  try {
    Report.loadFromFile(Path);
  } catch (const report::Error& e) {
    WriteLog(e.what());
    ShowMsg(nullptr, LangText("لم يمكن تحميل ملف التقرير.", "Can't load report file.") + "\r\n" +
                       e.what());
    return false;
  }
  Report.setLogSink([](const std::string& Line) { WriteLog(Line); });
  RegisterReportFunctions(Report);
  return true;
}

// The language template when its file exists, else the base template.
std::string LanguageOrBase(const std::string& Name, const std::string& Suffix) {
  // An Arabic session goes straight to the base template; an English one takes the suffixed file
  // only when it exists.
  if (!CoreSession().RTL) {
    std::string path = TemplateFile(Name, Suffix);
    if (FileExists(path)) return path;
  }
  return TemplateFile(Name, "");
}

// Values are set as plain texts, so a firm name with an apostrophe or brackets prints as it is.
void SetText(report::Report& Report, const char* Name, const std::string& Text) {
  Report.setValue(Name, report::Value(Text));
}

void SetAll(report::Report& Report, std::initializer_list<const char*> Names,
            const std::string& Text) {
  for (const char* n : Names) SetText(Report, n, Text);
}

// The phone line of the loaders: the labelled phone, then the labelled fax.
std::string PhoneText() {
  // For example, phone "123" and fax "456" give "Phone: 123  Fax: 456". A blank part is left out,
  // so both blank give empty text.
  const TAppSetupDataRec& s = Setup();
  std::string text;
  if (!core_text::IsBlank(s.FirmInfo_Phone))
    text = LangText("هاتف:", "Phone:") + " " + s.FirmInfo_Phone;
  if (!core_text::IsBlank(s.FirmInfo_Fax)) {
    if (!text.empty()) text += "  ";
    text += LangText("فاكس:", "Fax:") + " " + s.FirmInfo_Fax;
  }
  return text;
}

void SetStandardVariables(report::Report& Report) {
  const TAppSetupDataRec& s = Setup();
  // Each variable is set under three spellings, so a template using any of them gets the value.
  SetAll(Report, {"FirmName", "FirmName_", "_FirmName"}, s.FirmName);
  SetAll(Report, {"Address", "_Address", "Address_"}, s.FirmInfo_Address);
  SetAll(Report, {"Phone", "_Phone", "Phone_"}, PhoneText());
  SetAll(Report, {"AppName", "_AppName", "AppName_"}, ExeName);
}

void SetCallerVariables(report::Report& Report, const TReportVarLists& Vars) {
  if (!Vars.Values) return;
  // A missing Names list counts as zero names, so every value is then skipped and counted in the
  // log line.
  const size_t names = Vars.Names ? Vars.Names->size() : 0;
  const size_t values = Vars.Values->size();
  // Pairs entries by index up to the shorter list: 3 names and 5 values set 3 variables and log 2
  // unnamed values; extra names are ignored.
  for (size_t i = 0; i < values && i < names; ++i)
    Report.setValue((*Vars.Names)[i], report::Value((*Vars.Values)[i]));
  if (names < values)
    WriteLog("Report '" + Report.fileName() + "': " + std::to_string(values - names) +
                     " variable value(s) without a name were not set");
}

// "hhmmss.zzz" of the current local time.
std::string TimeStamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  // The milliseconds come from the epoch count modulo 1000, since time_t holds whole seconds only.
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d%02d%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(ms));
  return buf;
}

// Two exports in the same millisecond must not share a file: the time stamp is followed by a
// number that no other export of this process takes.
std::string NewPdfFileName() {
  // The counter is atomic and shared by the process, so two sessions exporting at once still get
  // different numbers.
  static std::atomic<uint64_t> counter{0};
  return "R-" + TimeStamp() + "-" + std::to_string(++counter) + ".pdf";
}

}  // namespace

std::string SessionReportsFolder() {
  return IncludeTrailingPathDelimiter(CoreSession().DatabasePath) + "Reports/";
}

bool LoadReport(report::Report& Report, const std::string& Name, const TReportVarLists& Vars,
                bool& LangFileFound, int Mode) {
  std::string path;
  // For example, Name "Inv", Mode 0, English session: Inv_e.fr3, then Inve.fr3. When neither
  // exists, Inv.fr3 is used and LangFileFound is set to false.
  if (Mode == 1) {
    path = TemplateFile(Name, "");
  } else if (Mode == 2) {
    path = TemplateFile(Name, "e");
  } else if (CoreSession().RTL) {
    path = TemplateFile(Name, "");
  } else {
    path = TemplateFile(Name, "_e");
    if (!FileExists(path)) path = TemplateFile(Name, "e");
  }
  // This check also runs for Mode 1 and Arabic sessions: a missing base file clears LangFileFound
  // too, and then the load fails.
  if (!FileExists(path)) {
    path = TemplateFile(Name, "");
    LangFileFound = false;
  }
  if (!LoadTemplate(Report, path)) return false;
  SetStandardVariables(Report);
  SetCallerVariables(Report, Vars);
  return true;
}

bool LoadReportForPrinter(report::Report& Report, const std::string& Name, int PrinterIndex) {
  // This loader uses suffix "e", unlike LoadReportBiDi's "_e", so the two loaders can pick
  // different English files for one name.
  if (!LoadTemplate(Report, LanguageOrBase(Name, "e"))) return false;
  // -1 means no printer was asked for; any other index is only logged and otherwise ignored.
  if (PrinterIndex != -1)
    WriteLog("Report '" + Name + "': printer " + std::to_string(PrinterIndex) +
                     " asked for; this server has no printers, the report is shown as a PDF");
  SetStandardVariables(Report);
  return true;
}

bool LoadReportBiDi(report::Report& Report, const std::string& Name, bool Mirror) {
  const bool loaded = LoadTemplate(Report, LanguageOrBase(Name, "_e"));
  // The direction pass runs before the load result is checked, so it also runs after a failed
  // load.
  if (Mirror && !AppRightToLeft())
    MirrorReportLayout(Report);
  else
    SetReportRTLReading(Report);
  if (!loaded) return false;
  // SetReportStdVars returns false every time, so its result is not passed on; success is the true
  // below.
  SetReportStdVars(Report);
  return true;
}

bool SetReportStdVars(report::Report& Report) {
  const TAppSetupDataRec& s = Setup();
  SetAll(Report, {"FirmName", "FirmName_", "_FirmName"}, s.FirmName);
  SetAll(Report, {"Address", "_Address"}, s.FirmInfo_Address);
  SetAll(Report, {"Phone", "_Phone", "Phone_"}, s.FirmInfo_Phone);
  SetAll(Report, {"AppName", "_AppName", "AppName_"}, ExeName);
  return false;
}

void SetReportFirmVars(report::Report& Report) {
  const TAppSetupDataRec& s = Setup();
  SetText(Report, "_FirmName", s.FirmName);
  SetText(Report, "_FooterText", s.FooterText);
  SetText(Report, "_AppName", ExeName);
}

void SetReportRTLReading(report::Report& Report) { report::setRtlReading(Report.model()); }

void MirrorReportLayout(report::Report& Report) { report::mirrorLayout(Report.model()); }

void ReportUserFunction(const std::string& MethodName, std::span<const report::Value> Params,
                        report::Value& Result) {
  if (!report::equalsNoCase(MethodName, "Time2Str")) return;
  if (Params.size() != 2) throw report::Error("Time2Str takes two arguments: minutes and AM/PM");
  const double minutes = Params[0].toDouble();
  // Written as !(x <= max) so that a NaN, which fails every comparison, is rejected too; the limit
  // is 32767 either way.
  if (!(std::fabs(minutes) <= std::numeric_limits<int16_t>::max()))
    throw report::Error("Time2Str: " + Params[0].toText() + " minutes is out of range");
  // Rounds to the nearest minute, with halves away from zero, so 90.5 gives 91; the second
  // argument is passed on as a truth value.
  Result = report::Value(MinutesToTimeStr(static_cast<int>(std::lround(minutes)), Params[1].truthy()));
}

void RegisterReportFunctions(report::Report& Report) {
  Report.registerFunction("Time2Str", [](std::span<const report::Value> Args) {
    report::Value result;
    ReportUserFunction("Time2Str", Args, result);
    return result;
  });
}

// ---------------------------------------------------------------------------------------------

TDataFrTools::TDataFrTools(web::Session& Session) : DataModule(Session, "DataFrTools") {}

bool TDataFrTools::MyFrxShow(report::Report& Report) {
  const std::string name = NewPdfFileName();
  std::string folder;
  report::ExportResult result;
  try {
    // cacheFolder is read inside the try, so a failure there is reported like a failed export.
    folder = session().cacheFolder();
    result = Report.exportPdf(folder + "/" + name);
  } catch (const std::exception& e) {
    // Any exception becomes a failed ExportResult carrying its message, so one error path serves
    // both kinds.
    result = {false, e.what()};
  }
  if (!result) {
    WriteLog(result.error);
    ShowMsg(nullptr, LangText("لم يمكن إنشاء ملف PDF للتقرير.", "Can't create the report's PDF file.") +
                       "\r\n" + result.error);
    return false;
  }
  // Only a written file updates LastFileName; a failed export keeps the previous name.
  FLastFileName = name;
  auto* view = new TFormUrlView(session());
  view->URLFrame->setUrl(session().cacheUrl(name));
  view->show();
  return view->showing();
}

TDataFrTools& DataFrTools() {
  web::Session* s = web::Session::current();
  if (!s) throw std::logic_error("DataFrTools: no browser session on this thread");
  auto* module = s->dataModule<TDataFrTools>();
  if (!module) throw std::logic_error("DataFrTools: the report module is not registered");
  return *module;
}

void RegisterDataFrTools(web::Application& App) {
  // Scans the registered factories for this type, so a second call does not add a second module
  // per session.
  for (const auto& [type, make] : App.dataModuleFactories())
    if (type == std::type_index(typeid(TDataFrTools))) return;
  App.addDataModule<TDataFrTools>();
}

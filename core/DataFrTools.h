#pragma once
// Report loading and PDF display. A screen prints by loading a template into its own report
// (LoadReport, LoadReportBiDi or LoadReportForPrinter), setting its own variables and data
// sources, preparing it and handing it to DataFrTools().MyFrxShow, which writes the PDF into the
// session's cache folder and shows it in a viewer window.
//
// Templates live in the "Reports" folder of the session's database folder: Name.fr3 is the base
// (Arabic) template, Name_e.fr3 and Namee.fr3 the English ones, as each loader asks.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/report/Report.h"
#include "platform/web/Session.h"

// Variables a screen passes to LoadReport: entry i of Values is set as the report variable named
// by entry i of Names. Variables are set only when Values is given.
struct TReportVarLists {
  std::optional<std::vector<std::string>> Names;
  std::optional<std::vector<std::string>> Values;
};

// The Reports folder of the session's database folder, with a trailing '/'.
std::string SessionReportsFolder();

// Loads a template by Mode: 1 the base template; 2 Name + "e"; otherwise the base template in an
// Arabic session and Name + "_e" (then Name + "e") in an English one. A missing file falls back to
// the base template and sets LangFileFound to false (it is not touched otherwise). Then sets the
// standard variables and the caller's. A template that cannot be loaded is reported with the
// file tried and the reason; the result is then false and no variable is set.
bool LoadReport(report::Report& Report, const std::string& Name, const TReportVarLists& Vars,
                bool& LangFileFound, int Mode);
// Loads the base template in an Arabic session, Name + "e" in an English one (the base template
// when that file is missing), and sets the standard variables. This server has no printers of its
// own: a PrinterIndex other than -1 is written to the log and the report prints as a PDF.
bool LoadReportForPrinter(report::Report& Report, const std::string& Name, int PrinterIndex);
// Loads the base template in an Arabic session, Name + "_e" in an English one (the base template
// when that file is missing); mirrors the layout when Mirror is set and the application reads left
// to right, else makes every text read right to left; then sets the variables of SetReportStdVars.
bool LoadReportBiDi(report::Report& Report, const std::string& Name, bool Mirror);

// The standard variables with the raw phone number (no labels, no fax) and only "Address" and
// "_Address" for the address. Always false.
bool SetReportStdVars(report::Report& Report);
// "_FirmName", "_FooterText" and "_AppName" from the session's settings and the program name.
void SetReportFirmVars(report::Report& Report);
// The two direction passes of LoadReportBiDi.
void SetReportRTLReading(report::Report& Report);
void MirrorReportLayout(report::Report& Report);

// The report function "Time2Str"(minutes, ampm): MinutesToTimeStr (core/ReportTexts.h) of
// minutes that fit 16 bits; any other name leaves Result as it is.
void ReportUserFunction(const std::string& MethodName, std::span<const report::Value> Params,
                        report::Value& Result);
// Makes the functions that ReportUserFunction answers callable in Report's expressions. The
// loaders do it for every report they load.
void RegisterReportFunctions(report::Report& Report);

// The session's report module: one per browser session.
class TDataFrTools : public web::DataModule {
public:
  explicit TDataFrTools(web::Session& Session);

  // Writes the prepared report to a PDF file of its own in the session's cache folder and opens a
  // new viewer window on it. A report that cannot be written is reported to the user and no
  // window opens; the result tells whether the window opened.
  bool MyFrxShow(report::Report& Report);
  // The file the last MyFrxShow wrote (a name in the session's cache folder).
  const std::string& LastFileName() const { return FLastFileName; }

private:
  std::string FLastFileName;
};

// The report module of the current request's session. Throws std::logic_error when the thread
// serves no session or the program did not register the module.
TDataFrTools& DataFrTools();
// Registers TDataFrTools with the application so that every session gets one (once; later calls
// do nothing). Called while the program starts.
void RegisterDataFrTools(web::Application& App = web::application());

#pragma once
// Routines that forms of all subsystems share: the MySQL attendance source's settings and punch
// query, a terminal's date-and-time text, date texts for reports, the SQL flags of report queries,
// and small text and file-name helpers.
#include <memory>
#include <string>
#include <string_view>

#include "core/Common_Types.h"
#include "library/Tx60ADODataSet.h"
#include "platform/data/DateTime.h"
#include "platform/data/Field.h"

namespace web {
class Component;
class Edit;
}  // namespace web

// ini section "SQLSetting" of the program's ini file. The port is kept under "ImageWidth"; the
// five column names are only read (their defaults SRVDT, DEVUID, USRID, TNAKEY, EVT).
void LoadMySQLSettings(tMySQLConnectionConfig& Config);
// Writes the port, host, user, password (plain text, as the file has always held it), database
// and table; the column names are not written.
void SaveMySQLSettings(const tMySQLConnectionConfig& Config);
// The punch query: the five columns under their standard aliases from the table in back quotes.
// Column and table names are the operator's own configuration; a back quote cannot end the table
// name early (it is doubled).
void BuildMySQLSelect(const tMySQLConnectionConfig& Config, std::string& SQL);

// Reads a terminal's "date time [AM|PM]" text (blanks or "_" between, only the text before the
// first "," counts). The date is year-month-day or day-month-year ("-" between; a token of more
// than two characters is the year); YMD = year*10000 + month*100 + day, a missing part counting 0.
// Minutes = hour*60 + minute; a PM marker ("PM" in any case, or "م") moves hours 1..11 to the
// afternoon and keeps 12 PM at noon; an AM marker ("AM" or "ص") makes 12 AM midnight.
void ParseDeviceDateTime(const std::string& Text, int& Minutes, int& YMD);
// 1 = Sunday .. 7 = Saturday; a date whose integer form is Hijri is turned into Gregorian first.
int CalendarDayOfWeek(data::DateTime Date);

void SplitYMD(int YMD, int& Year, int& Month, int& Day);
// "[weekday] day month-name, year" in the calendar of the date and the session's language; without
// the weekday the text starts with the blank.
void LongDateText(int YMD, bool WithWeekday, std::string& Text);
// "yyyy-mm-dd" in an Arabic (right-to-left) session, else "dd-mm-yyyy".
void DateIntToDisplayStr(int YMD, std::string& Text);
// Every "@8" becomes "1" when the session's TimeAM_PM is on, else "0"; every "@9", then every
// "@0", "1" in an Arabic session, else "0" (letter case ignored).
void ApplyReportSQLFlags(const std::string& SQL, std::string& Result);

// The number of rows of Table meeting Criteria on the session's connection (0 on an error).
int CountRecords(const std::string& Table, const std::string& Criteria);
// Rows of Table whose column named like the field holds the field's value (texts quoted).
int CountByField(const std::string& Table, const data::Field& Field);
bool ExistsByField(const std::string& Table, const data::Field& Field);
// The same with a further condition.
bool ExistsByFieldAnd(const std::string& Table, const data::Field& Field,
                      const std::string& Condition);
// As OpenDataSet on the hotel system's connection, after the session module connected it; nothing
// when it is not connected.
void OpenHotelDataSet(std::string_view Owner, std::unique_ptr<Tx60ADODataSet>& DataSet,
                      const std::string& Key, const std::string& SQL, bool ReadOnly);
// The first component Form owns whose name is exactly Name (letter case counts); nullptr when none.
web::Component* FindComponentByName(const web::Component& Form, const std::string& Name);
// A blank Text changes nothing; an empty edit takes Text; otherwise "," and Text are appended.
void AppendEditText(const std::string& Text, web::Edit& Edit);
// The field's text, untrimmed; null or any error gives the empty text.
void FieldAsRawStr(const data::Field* Field, std::string& Text);
// 32 upper-case hexadecimal digits of a new GUID.
void NewGUIDHex(std::string& Text);

// Field in ('a','b' ): the comma-separated items as SQL string literals (quotes doubled); empty
// items skipped; no item gives the empty text.
void ListToSQLInQuoted(const std::string& List, const std::string& Field, std::string& Result);
// The text up to the first of Chars (a leading one skipped); characters above 127 never belong to
// the set. The combo helpers take the code before ":" with it.
void TextBeforeChars(const std::string& Text, const std::string& Chars, std::string& Result);
// "____" + Name with every blank, "|" and "." made "_": the component name of a new integer field.
void FieldComponentName(const std::string& Name, std::string& Result);
// No effect.
void DebugTrace(const std::string& Text);

// A file name for an uploaded document under the program folder: Folder + "/" + name + "." + Ext,
// where name is the GUID's 32 digits (UseGUID) or Name, with Prefix + "_" before it and "_" +
// Suffix after it when they are not blank, then with AddDateTime "_" + today YYYYMMDD + "_" +
// hour*10000 + minute*100 + second. The folder is created when missing. Only the last part of
// Name counts, so a typed or uploaded name cannot climb out of the folder.
void MakeDocFileName(const std::string& Prefix, const std::string& Name, const std::string& Suffix,
                     const std::string& Folder, const std::string& Ext, bool AddDateTime,
                     bool UseGUID, std::string& FullName);

// The texts of the file-upload dialog in the session's language.
struct TFileUploadTexts {
  std::string Title, BrowseButton, CancelButton, NoFileChosen, PleaseWait, Processing,
      UploadButton, UploadError, Uploading;
};
TFileUploadTexts FileUploadTexts();

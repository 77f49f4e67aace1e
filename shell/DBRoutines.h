#pragma once
// The database functions of the club database that the reports' SQL calls as dbo.Name(...):
// integer dates and times turned into display texts, and day names and numbers.
//
// On PostgreSQL they are SQL functions in the schema dbo, created with the database (and again by
// the schema upgrade); on SQLite they are functions registered on every connection. Both engines
// give the same text for the same arguments: the C++ bodies below are the SQLite functions and the
// reference the PostgreSQL bodies are tested against.
//
// Common rules: a NULL argument gives NULL. `RightLeft` 0 gives English texts, 1 Arabic texts;
// `ShowAM` 1 adds a morning or afternoon marker; `Hijri` 1 reads a date integer as a Hijri date.
// Day numbers run from 1 (Saturday) to 7 (Friday).
//
// Left out: the two procedures that delete backup files on the database server (sp_DeleteFiles,
// sp_DeleteFile). They need the server's shell and automation objects, and nothing calls them.

#include "shell/ClubSchema.h"

#include <optional>
#include <string>
#include <vector>

namespace DBRoutines {

// YYYYMMDD as "DD/MM/YYYY" (RightLeft 0) or "YYYY/MM/DD" (1); any other RightLeft gives the
// number's digits. 0 or less (no date) gives an empty text.
std::string IntToDateStr(long long pDate, long long RightLeft);

// Minutes after midnight as "hh:nn"; 0 or less gives an empty text. With ShowAM 1: "a"/"p"
// (English) or "ص"/"م" (Arabic) follows, hours above 12 lose 12, and a RightLeft other than 0 or
// 1 gives NULL. Hours are not reduced below 24 first: 1500 gives "25:00".
std::optional<std::string> sp_MinIndexToTimeStr(long long FValue, long long ShowAM, long long RightLeft);

// A time HHMM as sp_MinIndexToTimeStr shows minutes: 930 gives "09:30", 1745 gives "17:45" or
// "05:45p", 5 gives "00:05". Hours are HHMM div 100 and minutes HHMM mod 100.
std::optional<std::string> sp_IntToTimeStr(long long FValue, long long ShowAM, long long RightLeft);

// The name of a day number; an unknown number or language gives an empty text.
std::string DayName(long long DayNo, long long RightLeft);

// The day number of a date integer; NULL when the integer is no date (Gregorian: a day of the
// years 1..9999 that exists; Hijri: years 1..9999, months 1..12, days 1..30, where day 30 of a
// 29-day month is the first of the next, as the Hijri conversion has it).
std::optional<int> DateDayNo(long long pDate, long long Hijri);

// DayName of DateDayNo; an empty text when the integer is no date.
std::string DateDayName(long long pDate, long long Hijri, long long RightLeft);

// The statements that create the functions in a database: on PostgreSQL the schema dbo and its
// six functions (CREATE OR REPLACE, so running them again leaves one copy of each); on SQLite none.
std::vector<std::string> RoutineStatements(ClubSchema::Engine engine);

// Registers the functions for every SQLite connection opened afterwards. Called once at start-up,
// before connections are opened; calling it again changes nothing.
void RegisterDBRoutines();

} // namespace DBRoutines

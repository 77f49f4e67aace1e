#pragma once
// Making a new club database: a file (SQLite) or a database on a server (PostgreSQL), with its
// tables, indexes, first rows, database functions and, when asked, its first group and user and
// its first settings.
//
// A creation is all or nothing: the schema, the functions and the first rows are written in one
// transaction, and a creation that fails leaves no file and no database behind. A file is built
// under a temporary name and given its name only when it is complete; an existing file is never
// replaced. A server database that cannot be completed is dropped again.

#include <optional>
#include <string>

#include "platform/data/Connection.h"

// The first group and user of a new database, and where its backups go.
struct TClubInitialData {
    std::string GroupName;
    std::string AdminName;
    std::string AdminPassword;
    std::string DatabasePath; // the database folder, with a trailing '/': backups go to its "BackUp/"
};

// The file name a file database of that name gets in a folder: folder + name + ".db".
inline constexpr const char* ClubDatabaseFileExt = ".db";
std::string ClubDatabaseFileName(const std::string& DataPath, const std::string& DatabaseName);

// Writes the schema, the functions, the first rows and (with `init`) the first group, user and
// settings through `conn`, inside the caller's transaction. Throws `data::Error` on the first
// failure.
void BuildClubDatabase(data::Connection& conn, const TClubInitialData* init);

// Writes the first group (id 1) and user (id 2, in the group, password in letter-hex form) and
// the settings 1 "Version", 3 "DoBackup", 4 "BackupPath", 6 "BackupCount" and 5 "BackupLastDate".
// Throws `data::Error` when a row cannot be written (a user name the group already has, ...).
void WriteClubInitialData(data::Connection& conn, const std::string& GroupName, const std::string& AdminName,
                          const std::string& AdminPassword, const std::string& DatabasePath);

// Creates the file database `file`; returns its connection parameters. Throws `data::Error` with
// the reason when the file exists or the database cannot be made; nothing is left behind.
data::ConnectionParams CreateClubDatabaseFile(const std::string& file, const TClubInitialData* init);

// Creates the database `name` on the server that `server` reaches (its database is the one to
// connect to for the creation, "postgres" when empty); returns the new database's parameters.
// The name is written as a quoted identifier, so it is kept exactly as given. Throws
// `data::Error` with the reason; a database it created is dropped again.
data::ConnectionParams CreateClubDatabaseOnServer(const data::ConnectionParams& server, const std::string& name,
                                                  const TClubInitialData* init);

// Drops the database `name` on that server, ending the sessions still connected to it. Throws
// `data::Error` with the reason.
void DropClubDatabaseOnServer(const data::ConnectionParams& server, const std::string& name);

// The first group and administrator of a database the program makes by itself: group
// "Administrators المديرين", user "Admin", password "907", backups under `folder`.
TClubInitialData DefaultClubInitialData(const std::string& folder);

// Creates `folder` + "MorvanellWeb.db" as a new club database with DefaultClubInitialData when no
// file of that name is there. Returns the file's name; `created` tells whether it was made now.
std::string EnsureDefaultClubDatabase(const std::string& folder, bool* created = nullptr);

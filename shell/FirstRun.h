#pragma once
// What the program does before it serves its first session: find the database folder, and on a
// fresh installation make the default club database so that the first browser lands at the login.
#include <string>

// The database folder of a program started from StartPath: section "path", key "current" of
// files/DatabasePath.ini (default "files"), resolved against StartPath as the session module does
// (TUniMainModule::ResolveDatabasePath), with a trailing '/'.
std::string DatabaseFolderOf(const std::string& StartPath);

struct TFirstRun {
    bool Created = false;       // a club database was made now
    std::string DataSource;     // the data source the ini file names afterwards ("" when none)
    std::string DatabaseFile;   // the database made or named by the first run: its file, or its
                                // name "on" its server
};

// A club database is made with the first group "Administrators المديرين" and its administrator
// "Admin", password "907".
// - The ini file names a data source (section "Connection", key "DataSource"): nothing changes.
// - The ini file names a server (section "Connection", keys "Host", "Data source", "User name"
//   and "Password"): the server gets its club database of that name when it has none yet.
// - Nothing is named: the data folder's default club database "MorvanellWeb" (a SQLite file) is
//   made unless the file is there already, defined in Database.ini and named as the data source.
// Throws (data::Error and others) with the reason when a database or its definition cannot be
// made.
TFirstRun PrepareFirstRun(const std::string& DatabasePath);

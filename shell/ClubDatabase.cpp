/*
 * Creates and removes club databases, either as a SQLite file or as a PostgreSQL database on a
 * server. Both ways of creating meet in BuildClubDatabase, which runs the schema statements, then
 * the routine statements, then the optional first rows, all through one connection inside the
 * caller's transaction. A file is built under a random side name, then linked or renamed to its
 * final name only after the commit. A server database is first created through an administrative
 * connection, and that same connection drops it again when building fails.
 */
#include "shell/ClubDatabase.h"

#include "library/T11.h"
#include "platform/data/Error.h"
#include "shell/ClubSchema.h"
#include "shell/DBRoutines.h"

#include <filesystem>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A database name as a PostgreSQL identifier in double quotes, after checking that the server
// will keep it as it is.
std::string QuotedDatabaseName(const std::string& name)
{
    // PostgreSQL truncates identifiers longer than 63 bytes and cannot hold a NUL, so both are
    // refused rather than letting the server create a database under another name.
    if (name.empty())
        throw data::DbError("The database has no name.");
    if (name.find('\0') != std::string::npos)
        throw data::DbError("The database name holds a character that is not allowed.");
    if (name.size() > 63)
        throw data::DbError("The database name \"" + name + "\" is longer than 63 bytes.");
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c;
        // An embedded quote is doubled inside the identifier: a"b becomes "a""b".
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

// A copy of the server parameters pointed at another database; create is cleared because a server
// database is made with CREATE DATABASE, not by the connection.
data::ConnectionParams ServerDatabase(const data::ConnectionParams& server, const std::string& database)
{
    data::ConnectionParams params = server;
    params.engine = data::Engine::Postgres;
    params.database = database;
    params.create = false;
    return params;
}

// Twelve hex digits from the low 48 bits of one 64-bit draw, lowest nibble first; a value ending
// in 0x...abc yields a text beginning "cba".
std::string RandomSuffix()
{
    std::random_device device;
    std::mt19937_64 generator(device());
    const auto value = generator();
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 12; ++i)
        out += digits[(value >> (4 * i)) & 0xF];
    return out;
}

// The file and the journal files SQLite may keep beside it.
void RemoveDatabaseFiles(const std::string& file)
{
    // Errors are ignored, so files that were never made, such as journals SQLite did not keep, do
    // not stop the cleanup.
    std::error_code ignored;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        fs::remove(file + suffix, ignored);
}

} // namespace

std::string ClubDatabaseFileName(const std::string& DataPath, const std::string& DatabaseName)
{
    // A slash is added only to a non-empty folder: ("data", "Club") gives "data/Club.db", while
    // ("", "Club") gives "Club.db".
    std::string folder = DataPath;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + DatabaseName + ClubDatabaseFileExt;
}

void WriteClubInitialData(data::Connection& conn, const std::string& GroupName, const std::string& AdminName,
                          const std::string& AdminPassword, const std::string& DatabasePath)
{
    // Parent_id 0 marks this row as the group; the user below names it through Parent_id 1.
    conn.execute("INSERT INTO secUsers (User_id, Parent_id, User_name, Features) VALUES (1, 0, ?, 4095)", {GroupName});
    conn.execute("INSERT INTO secUsers (User_id, Parent_id, User_name, User_pass, Features) VALUES (2, 1, ?, ?, 4095)",
                 {AdminName, EncodeLetterHex(AdminPassword)});
    struct Setting {
        int id;
        const char* name;
        std::string value;
    };
    const Setting settings[] = {
        {1, "Version", std::string(ClubSchema::CurrentVersion)},
        {3, "DoBackup", "False"},
        {4, "BackupPath", DatabasePath + "BackUp/"},
        {6, "BackupCount", "1"},
        {5, "BackupLastDate", "0"},
    };
    // Each row carries its own Setting_id, so the order of the list does not decide the ids.
    for (const auto& s : settings)
        conn.execute("INSERT INTO Settings (Setting_id, Setting_name, Setting_value) VALUES (?, ?, ?)",
                     {s.id, s.name, s.value});
}

void BuildClubDatabase(data::Connection& conn, const TClubInitialData* init)
{
    const auto engine = conn.engine();
    // Routines come after all tables exist, and first rows come last, after every table and index
    // is in place.
    for (const auto& sql : ClubSchema::SchemaStatements(engine))
        conn.execute(sql);
    for (const auto& sql : DBRoutines::RoutineStatements(engine))
        conn.execute(sql);
    if (init)
        WriteClubInitialData(conn, init->GroupName, init->AdminName, init->AdminPassword, init->DatabasePath);
}

data::ConnectionParams CreateClubDatabaseFile(const std::string& file, const TClubInitialData* init)
{
    std::error_code ec;
    // A failed existence check sets ec and counts as "absent"; the hard link below still refuses
    // to replace a file that is there.
    if (fs::exists(file, ec))
        throw data::DbError("The file \"" + file + "\" already exists.");

    // Built beside its final name, then given that name in one step that never replaces a file.
    const std::string building = file + ".new-" + RandomSuffix();
    try {
        data::ConnectionParams params;
        params.engine = data::Engine::Sqlite;
        params.database = building;
        params.create = true;
        {
            const auto conn = data::connect(params);
            data::Transaction transaction(*conn);
            BuildClubDatabase(*conn, init);
            transaction.commit();
        }
        // A hard link fails, rather than overwriting, when another file took the name meanwhile.
        fs::create_hard_link(building, file, ec);
        if (ec == std::errc::file_exists)
            throw data::DbError("The file \"" + file + "\" already exists.");
        if (ec) {
            // A file system without hard links: a rename, once more making sure of the name.
            if (fs::exists(file))
                throw data::DbError("The file \"" + file + "\" already exists.");
            // Unlike the hard link, a rename can replace an existing file, hence the check just
            // above.
            fs::rename(building, file);
        }
        // After a successful link the side name is only a second name for the same file; removing
        // it leaves the database under its final name.
        RemoveDatabaseFiles(building);
    } catch (const fs::filesystem_error& e) {
        RemoveDatabaseFiles(building);
        throw data::DbError(e.what());
    } catch (...) {
        RemoveDatabaseFiles(building);
        throw;
    }
    data::ConnectionParams params;
    params.engine = data::Engine::Sqlite;
    params.database = file;
    return params;
}

data::ConnectionParams CreateClubDatabaseOnServer(const data::ConnectionParams& server, const std::string& name,
                                                  const TClubInitialData* init)
{
    // The name is checked and quoted before any connection is opened, so a bad name creates
    // nothing.
    const std::string quoted = QuotedDatabaseName(name);
    const auto admin = data::connect(ServerDatabase(server, server.database.empty() ? "postgres" : server.database));
    // TEMPLATE template0 lets PostgreSQL accept an encoding that may differ from template1's.
    admin->execute("CREATE DATABASE " + quoted + " ENCODING 'UTF8' TEMPLATE template0");
    const data::ConnectionParams params = ServerDatabase(server, name);
    try {
        const auto conn = data::connect(params);
        data::Transaction transaction(*conn);
        BuildClubDatabase(*conn, init);
        transaction.commit();
    } catch (const data::Error& e) {
        try {
            admin->execute("DROP DATABASE IF EXISTS " + quoted + " WITH (FORCE)");
        } catch (const data::Error& dropError) {
            throw data::DbError(std::string(e.what()) + "\r\nThe database " + quoted
                                + " could not be removed again: " + dropError.what());
        }
        // Once the drop succeeds, the original error goes on unchanged.
        throw;
    }
    return params;
}

void DropClubDatabaseOnServer(const data::ConnectionParams& server, const std::string& name)
{
    const std::string quoted = QuotedDatabaseName(name);
    const auto admin = data::connect(ServerDatabase(server, server.database.empty() ? "postgres" : server.database));
    // Without IF EXISTS, a database that is not there is reported as an error.
    admin->execute("DROP DATABASE " + quoted + " WITH (FORCE)");
}

TClubInitialData DefaultClubInitialData(const std::string& folder)
{
    std::string databasePath = folder;
    // The trailing slash added here is what WriteClubInitialData's backup path relies on.
    if (!databasePath.empty() && databasePath.back() != '/')
        databasePath += '/';
    return {"Administrators المديرين", "Admin", "907", databasePath};
}

std::string EnsureDefaultClubDatabase(const std::string& folder, bool* created)
{
    const std::string file = ClubDatabaseFileName(folder, "MorvanellWeb");
    // Cleared first, so it stays false when the creation below throws.
    if (created)
        *created = false;
    std::error_code ec;
    if (fs::exists(file, ec))
        return file;
    // Errors are ignored here; a folder that cannot be made shows up as the creation's own error.
    fs::create_directories(fs::path(file).parent_path(), ec);
    const TClubInitialData init = DefaultClubInitialData(folder);
    CreateClubDatabaseFile(file, &init);
    if (created)
        *created = true;
    return file;
}

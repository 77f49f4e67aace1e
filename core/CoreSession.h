#pragma once
// What the core services keep and need of a browser session: its language, database folder,
// logged-in account with its rights, settings record, format settings and SQL dialect values.
//
// The session module of the server shell derives from TCoreSession, so the core services reach
// these members without knowing the shell. CoreSession() answers the session of the current
// request: through the accessor the program installs at start-up (SetCoreSessionAccessor), or
// through a TCoreSessionScope that binds one session to the running thread (tests, and code that
// works for a session outside a request). Workers never use it: they carry copies of what they
// need.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/Common_Types.h"
#include "library/Tx11AdoConnection.h"
#include "platform/data/FormatSettings.h"

// The SQL dialect values of the session's database: which engine it is and how flags are written
// in SQL text. Flags are integer columns holding 0 or 1 on both engines, so SQLTrue is 1.
struct TDBDialect {
  uint8_t DBType = 0;      // 1 file database (SQLite), 2 server database (PostgreSQL)
  bool IsAccessDB = false;  // the file database
  int32_t SQLTrue = 1;
  int32_t SQLFalse = 0;
};

class TCoreSession {
public:
  TCoreSession() = default;
  TCoreSession(const TCoreSession&) = delete;
  TCoreSession& operator=(const TCoreSession&) = delete;
  virtual ~TCoreSession() = default;

  bool RTL = false;          // the session works in Arabic, right to left
  std::string DatabasePath;  // the database folder, with a trailing '/'
  TzSecUserInfo UserInfo;    // User_id 0: nobody logged in
  TzSecUsersFormPreviligesArray FormPrivileges;
  TAppSetupDataRec AppSetup;
  data::FormatSettings AppFormatSettings;  // this session's date format (InitFormatSettings)
  TDBDialect Dialect;
  Tx11AdoConnection Conn{"Conn"};              // the club database
  Tx11AdoConnection Tessaroven{"Tessaroven"};  // the hotel system's database

  // The session module's script runner: the statements of the script in turn on Conn; False at
  // the first failure (logged). The server shell may add to it.
  virtual bool Exec(const std::string& SQL);
  // Opens the hotel connection when the hotel link is on; True when it is connected. The server
  // shell's session module gives the hotel link; without it the connection is used as it stands.
  virtual bool ConnectHotelDB();
  // Recomputes an agreement's paid amount (the hotel link's rule, in the server shell's session
  // module); nothing here.
  virtual void UpdateAgrCredits(int AgrId);
};

// Thrown by CoreSession() when the running thread has no session.
class ENoCoreSession : public std::logic_error {
public:
  ENoCoreSession() : std::logic_error("No browser session on this thread") {}
};

using TCoreSessionAccessor = TCoreSession* (*)();

// Installs the accessor that answers the current request's session (once, at start-up).
void SetCoreSessionAccessor(TCoreSessionAccessor Accessor);
// The current session, or nullptr when the thread has none.
TCoreSession* FindCoreSession();
// The current session; throws ENoCoreSession when the thread has none.
TCoreSession& CoreSession();

// Binds a session to the running thread for the scope's life (nests; restores the previous one).
class TCoreSessionScope {
public:
  explicit TCoreSessionScope(TCoreSession& Session);
  ~TCoreSessionScope();
  TCoreSessionScope(const TCoreSessionScope&) = delete;
  TCoreSessionScope& operator=(const TCoreSessionScope&) = delete;

private:
  TCoreSession* previous_;
};

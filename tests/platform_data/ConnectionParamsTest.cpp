/*
 * Checks ConnectionParams::parse on strings for both engines and on broken strings. A SQLite
 * string names its engine and file directly. Provider-style strings are mapped: one to PostgreSQL,
 * with host, port, user, password and catalog taken from its keys, and another to SQLite, with its
 * data source as the file. Whatever toString writes must parse back to the same values, quoted
 * password included.
 */
#include <gtest/gtest.h>

#include "platform/data/Connection.h"
#include "platform/data/Error.h"

using data::ConnectionParams;
using data::Engine;

namespace {

TEST(ConnectionParams, ReadsTheKeysOfBothEngines) {
  auto s = ConnectionParams::parse("Engine=SQLite;Data Source=/srv/club/files/Morvanell.db");
  EXPECT_EQ(s.engine, Engine::Sqlite);
  EXPECT_EQ(s.database, "/srv/club/files/Morvanell.db");
  // create stays false unless the string sets it.
  EXPECT_FALSE(s.create);

  auto p = ConnectionParams::parse(
      "Provider=SQLOLEDB.1;Data Source = db.club:5433;Persist Security Info=False;"
      "User ID = front;Password = \"a;b\"\"c\";Initial Catalog=Club;sslmode=disable");
  EXPECT_EQ(p.engine, Engine::Postgres);
  // The data source splits at the colon into host and port.
  EXPECT_EQ(p.host, "db.club");
  EXPECT_EQ(p.port, "5433");
  EXPECT_EQ(p.user, "front");
  EXPECT_EQ(p.password, "a;b\"c");
  EXPECT_EQ(p.database, "Club");
  // Only sslmode lands in options; the other keys are mapped to fields or not kept.
  ASSERT_EQ(p.options.size(), 1u);
  EXPECT_EQ(p.options[0], (std::pair<std::string, std::string>{"sslmode", "disable"}));

  // What toString() writes, parse() reads back.
  auto again = ConnectionParams::parse(p.toString());
  EXPECT_EQ(again.toString(), p.toString());
  EXPECT_EQ(again.password, "a;b\"c");

  auto jet = ConnectionParams::parse(
      "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/x/club.mdb;Persist Security Info=False;"
      "Jet OLEDB:Database Password=secret;Create=True");
  EXPECT_EQ(jet.engine, Engine::Sqlite);
  EXPECT_EQ(jet.database, "/x/club.mdb");
  // Create=True sets create.
  EXPECT_TRUE(jet.create);
}

TEST(ConnectionParams, BrokenStringsGiveClearErrors) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "The connection string is empty."},
      {"   ", "The connection string is empty."},
      {"Data Source=/x.db", "The connection string names no engine"},
      {"Engine=Oracle;Database=x", "The connection string names an unknown engine \"Oracle\""},
      {"Engine=SQLite;/x.db", "\"/x.db\" is not of the form Key=Value"},
      {"Engine=SQLite", "names no database file"},
      {"Engine=PostgreSQL;Host=h", "names no database"},
      {"Engine=PostgreSQL;Database=x;Password=\"open", "has no closing quote"},
      {"Engine=SQLite;Database=x;Create=maybe", "is neither True nor False"},
  };
  // Each case checks only that the expected phrase appears in the message, so the words around it
  // may change, and a string that parses without error fails the case.
  for (auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    try {
      ConnectionParams::parse(text);
      ADD_FAILURE() << "no error";
    } catch (const data::DbError& e) {
      EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
    }
  }
}

}  // namespace

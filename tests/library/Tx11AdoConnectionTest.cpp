/*
 * Tests the session connection Tx11AdoConnection on each engine, through a fixture whose SetUp
 * opens it under the name Conn. Failing calls are expected to fail softly: they return a neutral
 * value such as 0, an empty variant or nullptr, keep the database text in ErrorMessage, and log it
 * as swallowed, which ExpectSwallowedErrors counts. Message boxes are caught by RecordingMsgBoxes.
 * Tables are made per test by the helpers, and several tests also close the connection to check
 * what the same calls give then. The last test turns on strict mode, where a swallowed error
 * throws.
 */
#include "library/Tx11AdoConnection.h"
#include "library/Tx60ADODataSet.h"

#include <gtest/gtest.h>

#include "library/T11.h"
#include "platform/data/Abort.h"
#include "platform/data/Error.h"
#include "platform/data/SwallowedErrors.h"
#include "tests/support/DbEngines.h"
#include "tests/support/RecordingMsgBoxes.h"

using data::Currency;
using data::ExpectSwallowedErrors;

namespace {

// Each byte is passed to tolower as unsigned char, since a negative char, such as a UTF-8 byte, is
// not a valid argument. This lets error texts be searched without regard to letter case.
std::string Lower(std::string S)
{
    for (char& C : S) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    return S;
}

class Tx11AdoConnectionTest : public testdb::DbEngineTest {
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // When the engine setup failed fatally, the connection is not opened.
        if (HasFatalFailure()) return;
        // The name becomes the prefix of logged messages, such as "Conn.DLookup: ".
        Conn.Name = "Conn";
        Conn.ConnectionString = connectionString();
        Conn.Open();
    }

    // Customers with a text key, a number, money, a nullable text and both names.
    void MakeCust()
    {
        // Ids 1, 2 and 41 make 41 the largest key, and Phone is NULL for 1 and 41. As in any gtest
        // helper, the ASSERT only leaves this function on failure.
        ASSERT_TRUE(Conn.Exec(
            "CREATE TABLE Cust (Cust_id INTEGER NOT NULL PRIMARY KEY, Badge VARCHAR(20), "
            "Balance NUMERIC(19,4), Phone VARCHAR(15), Name_a VARCHAR(50), Name_e VARCHAR(50));"
            "INSERT INTO Cust VALUES (1, 'A7', 10.5, NULL, 'سالم', 'Salem');"
            "INSERT INTO Cust VALUES (2, 'A9', 0.25, '0555', 'نورة', 'Noura');"
            "INSERT INTO Cust VALUES (41, 'K', 100, NULL, 'خالد', 'Khalid')"))
            << Conn.ErrorMessage;
    }

    // The key is Setting_id with Dept_ID and User_ID, so one id can have a global row, where both
    // are 0, beside rows for single users.
    void MakeSettings()
    {
        ASSERT_TRUE(Conn.Exec(
            "CREATE TABLE Settings (Setting_id INTEGER NOT NULL, Setting_name VARCHAR(50), "
            "Setting_value VARCHAR(500), Dept_ID INTEGER DEFAULT 0 NOT NULL, "
            "User_ID INTEGER DEFAULT 0 NOT NULL, PRIMARY KEY (Setting_id, Dept_ID, User_ID))"))
            << Conn.ErrorMessage;
    }

    int64_t Count(const std::string& Table)
    {
        // Counts through the driver directly, so the wrapper's error handling and ErrorMessage
        // take no part.
        return Conn.Driver()->query("SELECT Count(*) FROM " + Table).rows[0][0].asInteger();
    }

    Tx11AdoConnection Conn;
};

TEST_P(Tx11AdoConnectionTest, DLookupGivesTheFirstValueOrTheIntegerZero)
{
    MakeCust();
    EXPECT_EQ(Conn.DLookup("Cust", "Name_e", "Cust_id = 2"), Variant("Noura"));
    // Currency::fromRaw counts ten-thousandths: 10.5 is 105000, and 0.25 below is 2500.
    EXPECT_EQ(Conn.DLookup("Cust", "Balance", "Cust_id = 1"), Variant(Currency::fromRaw(105000)));
    EXPECT_EQ(Conn.DLookup("Cust", "Name_a", "Cust_id = 41"), Variant("خالد"));
    // No row, and a NULL value: the integer 0, never NULL.
    EXPECT_EQ(Conn.DLookup("Cust", "Name_e", "Cust_id = 99"), Variant(0));
    // Phone is NULL for customer 1, which makes this the NULL case.
    EXPECT_EQ(Conn.DLookup("Cust", "Phone", "Cust_id = 1"), Variant(0));
    // Blank criteria: no Where at all.
    ASSERT_TRUE(Conn.Exec("DELETE FROM Cust WHERE Cust_id <> 2"));
    EXPECT_EQ(Conn.DLookup("Cust", "Badge", "   "), Variant("A9"));

    EXPECT_EQ(Conn.DCount("Cust", ""), 1);
    EXPECT_EQ(Conn.DCount("Cust", "Cust_id = 5"), 0);
    EXPECT_EQ(Conn.DSum("Cust", "Balance", "").asCurrency(), Currency::fromRaw(2500));
    EXPECT_EQ(Conn.DSum("Cust", "Balance", "Cust_id = 5"), Variant(0));  // a sum of no rows
    ASSERT_TRUE(Conn.Exec("INSERT INTO Cust (Cust_id, Badge, Balance) VALUES (7, 'B', 3)"));
    // With rows 2 and 7 left, DMax of Cust_id is 7, and DMin of Balance is 0.25 against 3.
    EXPECT_EQ(Conn.DMax("Cust", "Cust_id", ""), Variant(7));
    EXPECT_EQ(Conn.DMin("Cust", "Balance", "").asCurrency(), Currency::fromRaw(2500));
    EXPECT_EQ(Conn.ErrorMessage, "");

    // On a closed connection the results differ from those for no rows: an empty variant for
    // DLookup and DMax, 0 for DCount, and the text "0" for DSum.
    Conn.Close();
    EXPECT_TRUE(Conn.DLookup("Cust", "Badge", "").isEmpty());
    EXPECT_EQ(Conn.DCount("Cust", ""), 0);
    EXPECT_EQ(Conn.DSum("Cust", "Balance", ""), Variant("0"));
    EXPECT_TRUE(Conn.DMax("Cust", "Cust_id", "").isEmpty());
}

TEST_P(Tx11AdoConnectionTest, FailuresAreKeptLoggedAndGiveNeutralResults)
{
    MakeCust();
    // The guard must exist before the failing calls so it sees each one.
    ExpectSwallowedErrors Expected;
    EXPECT_EQ(Conn.DLookup("Nowhere", "X", ""), Variant(0));
    EXPECT_NE(Conn.ErrorMessage, "");
    EXPECT_EQ(Conn.DCount("Cust", "No_such_column = 1"), 0);
    const std::string Kept = Conn.ErrorMessage;
    EXPECT_NE(Lower(Kept).find("no_such_column"), std::string::npos) << Kept;
    // A later success does not clear the text.
    EXPECT_EQ(Conn.DCount("Cust", ""), 3);
    EXPECT_EQ(Conn.ErrorMessage, Kept);

    // The message ends with CRLF and the failing statement, after the engine's own text.
    EXPECT_EQ(Conn.OpenRecordSet("Selec * From Cust", true), nullptr);
    const std::string Tail = "\r\nSelec * From Cust";
    ASSERT_GT(Conn.ErrorMessage.size(), Tail.size());
    EXPECT_EQ(Conn.ErrorMessage.substr(Conn.ErrorMessage.size() - Tail.size()), Tail);
    EXPECT_NE(Conn.ErrorMessage.find("syntax error"), std::string::npos) << Conn.ErrorMessage;

    // Every one was logged as swallowed.
    ASSERT_EQ(Expected.count(), 3u);
    EXPECT_EQ(Expected.messages()[0].rfind("Conn.DLookup: ", 0), 0u) << Expected.messages()[0];
    EXPECT_EQ(Expected.messages()[2].rfind("Conn.OpenRecordSet: ", 0), 0u);

    auto Rows = Conn.OpenRecordSet("Select Cust_id, Name_e From Cust Order By Cust_id", false);
    ASSERT_NE(Rows, nullptr);
    ASSERT_EQ(Rows->recordCount(), 3);
    Rows->last();
    // Field names are found without regard to letter case.
    EXPECT_EQ((*Rows)["NAME_E"].asVariant(), Variant("Khalid"));
    Conn.Close();
    EXPECT_EQ(Conn.OpenRecordSet("Select 1", true), nullptr);
}

TEST_P(Tx11AdoConnectionTest, AFailureInsideATransactionLeavesItUsable)
{
    MakeCust();
    ExpectSwallowedErrors Expected;
    data::Connection& C = *Conn.Driver();
    // The transaction is begun and committed on the driver, around calls of the wrapper.
    C.begin();
    ASSERT_TRUE(Conn.Exec("UPDATE Cust SET Balance = 1 WHERE Cust_id = 1"));
    EXPECT_EQ(Conn.DLookup("Nowhere", "X", ""), Variant(0));
    EXPECT_FALSE(Conn.Exec("UPDATE Cust SET Balance = 2 WHERE Cust_id = 2; UPDATE Nowhere SET X = 1"));
    ASSERT_TRUE(Conn.Exec("UPDATE Cust SET Balance = 3 WHERE Cust_id = 41")) << Conn.ErrorMessage;
    C.commit();
    // The two swallowed errors are the DLookup on a missing table and the failing second statement
    // of the Exec. After commit the balances are 1, 2 and 3, a sum of 6, which is 60000 raw.
    EXPECT_EQ(Expected.count(), 2u);
    // The statement before the failing one stays done, as everything else in the transaction.
    EXPECT_EQ(Conn.DSum("Cust", "Balance", "").asCurrency(), Currency::fromRaw(60000));
}

TEST_P(Tx11AdoConnectionTest, DLookupIntoAnArrayNeedsAsManyColumns)
{
    MakeCust();
    RecordingMsgBoxes Boxes;
    // Both slots start as "stale" so the test sees them overwritten.
    std::vector<Variant> Values(2, Variant("stale"));
    EXPECT_TRUE(Conn.DLookup("Select Name_e, Balance From Cust Where Cust_id = 2", Values));
    EXPECT_EQ(Values[0], Variant("Noura"));
    EXPECT_EQ(Values[1], Variant(Currency::fromRaw(2500)));

    // With no row the call gives false, empties both slots and shows no message box.
    EXPECT_FALSE(Conn.DLookup("Select Name_e From Cust Where Cust_id = 99", Values));
    EXPECT_TRUE(Values[0].isEmpty() && Values[1].isEmpty());
    EXPECT_TRUE(Boxes.boxes.empty());

    // One column against two slots gives false with a message box, although rows exist.
    EXPECT_FALSE(Conn.DLookup("Select Name_e From Cust", Values));
    EXPECT_EQ(Boxes.texts(),
              std::vector<std::string>{"DLookup: number of fields not the same as output array."});
}

TEST_P(Tx11AdoConnectionTest, GetNextIdStepsTextAndNumberKeys)
{
    MakeCust();
    RecordingMsgBoxes Boxes;
    // Number keys come back as doubles. The largest Cust_id, 41, gives 42; below 41 the largest is
    // 2, giving 3; and Balance 100 gives 101.
    EXPECT_EQ(Conn.GetNextID("Cust", "Cust_id", ""), Variant(42.0));
    EXPECT_EQ(Conn.GetNextID("Cust", "Cust_id", "Cust_id < 41"), Variant(3.0));
    EXPECT_EQ(Conn.GetNextID("Cust", "Balance", ""), Variant(101.0));
    // The field name matches without regard to case, and with no rows the next id is 1.
    EXPECT_EQ(Conn.GetNextID("Cust", "CUST_ID", "Cust_id > 100"), Variant(1.0));  // no rows

    struct Case {
        const char* Badges;
        const char* Next;
    };
    // Each case lists the stored keys, separated by commas, with the expected next text key. An
    // empty list means an empty table.
    const Case Cases[] = {
        {"", "1"},      {"'0'", "1"},         {"'A7'", "A8"},  {"'9'", "10"}, {"'A9'", "A10"},
        {"'19'", "110"}, {"'K'", "K1"}, {"'9', '10'", "10"},  // text maxima compare as text
    };
    ASSERT_TRUE(Conn.Exec("CREATE TABLE Keys (K VARCHAR(10))"));
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Badges);
        ASSERT_TRUE(Conn.Exec("DELETE FROM Keys"));
        std::string Script;
        std::string Rest = C.Badges, Token;
        while (!Rest.empty()) {
            // Each call moves the next comma-separated piece of Rest into Token, so "'9', '10'"
            // becomes two INSERT statements and the empty list becomes none.
            ExtractToken(Rest, TSysCharSet{','}, Token);
            Script += "INSERT INTO Keys VALUES (" + Token + ");";
        }
        ASSERT_TRUE(Conn.Exec(Script)) << Conn.ErrorMessage;
        EXPECT_EQ(Conn.GetNextID("Keys", "K", ""), Variant(C.Next));
    }
    EXPECT_TRUE(Boxes.boxes.empty());

    // An auto-increment key has a type GetNextID does not handle: the result is empty and a
    // message box says so.
    ASSERT_TRUE(Conn.Exec(isSqlite() ? "CREATE TABLE Auto (Id INTEGER PRIMARY KEY AUTOINCREMENT)"
                                     : "CREATE TABLE Auto (Id SERIAL PRIMARY KEY)"));
    EXPECT_TRUE(Conn.GetNextID("Auto", "Id", "").isEmpty());
    EXPECT_EQ(Boxes.texts(), std::vector<std::string>{"GetNextID error: Unsupported field data type."});

    // A missing table or column is not swallowed here; the DbError reaches the caller.
    EXPECT_THROW(Conn.GetNextID("Nowhere", "Id", ""), data::DbError);
    EXPECT_THROW(Conn.GetNextID("Cust", "Nothing", ""), data::DbError);
    Conn.Close();
    EXPECT_TRUE(Conn.GetNextID("Cust", "Cust_id", "").isEmpty());
}

TEST_P(Tx11AdoConnectionTest, NameLookupPicksTheLanguagesField)
{
    MakeCust();
    RecordingMsgBoxes Boxes;
    // Right-to-left picks the first of the two field names and left-to-right the second. A missing
    // row gives an empty string.
    EXPECT_EQ(Conn.NameLookup("Cust", "Cust_id = 1", bdRightToLeft, "Name_a", "Name_e"), "سالم");
    EXPECT_EQ(Conn.NameLookup("Cust", "Cust_id = 1", bdLeftToRight, "Name_a", "Name_e"), "Salem");
    EXPECT_EQ(Conn.NameLookup("Cust", "Cust_id = 99", bdLeftToRight, "Name_a", "Name_e"), "");
    // A missing field is reported in a box naming both fields, and then the call stops with
    // SilentAbort.
    EXPECT_THROW(Conn.NameLookup("Cust", "Cust_id = 1", bdLeftToRight, "Name_a", "Title_e"),
                 data::SilentAbort);
    EXPECT_EQ(Boxes.texts(), std::vector<std::string>{"Either [Name_a] or [Name_e] field doesn't exist."});
}

TEST_P(Tx11AdoConnectionTest, ExecRunsEachStatementOnceInOrder)
{
    ASSERT_TRUE(Conn.Exec("CREATE TABLE Log (N INTEGER, Remarks VARCHAR(100))"));
    // The empty piece between ";;" and the trailing blank are skipped, so exactly two rows are
    // added.
    ASSERT_TRUE(Conn.Exec("INSERT INTO Log VALUES (1, 'a');;INSERT INTO Log VALUES (2, 'b'); "))
        << Conn.ErrorMessage;
    EXPECT_EQ(Count("Log"), 2);
    // Scripts with no statement succeed and add nothing.
    EXPECT_TRUE(Conn.Exec(""));
    EXPECT_TRUE(Conn.Exec(" ;  ; \r\n"));
    EXPECT_EQ(Count("Log"), 2);

    // A ';' inside a text, a name or a comment does not cut the statement.
    ASSERT_TRUE(Conn.Exec("INSERT INTO Log VALUES (3, 'Transfer from Sara; to Ali');"
                          "-- a comment; with a semicolon\n"
                          "INSERT INTO Log VALUES (4, 'نقل؛ ; ''quoted''') /* done; */"))
        << Conn.ErrorMessage;
    EXPECT_EQ(Conn.DLookup("Log", "Remarks", "N = 3"), Variant("Transfer from Sara; to Ali"));
    EXPECT_EQ(Conn.DLookup("Log", "Remarks", "N = 4"), Variant("نقل؛ ; 'quoted'"));

    // The failing second statement stops the script; the first stays done.
    ExpectSwallowedErrors Expected;
    EXPECT_FALSE(Conn.Exec("INSERT INTO Log VALUES (5, 'x'); INSERT INTO Nowhere VALUES (1); "
                           "INSERT INTO Log VALUES (6, 'y')"));
    EXPECT_EQ(Expected.count(), 1u);
    EXPECT_NE(Lower(Conn.ErrorMessage).find("nowhere"), std::string::npos) << Conn.ErrorMessage;
    // Only row 5 exists, because the INSERT of 6 after the failing one never ran.
    EXPECT_EQ(Conn.DCount("Log", "N >= 5"), 1);

    // Once closed, Exec fails even for an empty script, which succeeded while open.
    Conn.Close();
    EXPECT_FALSE(Conn.Exec("INSERT INTO Log VALUES (7, 'z')"));
    EXPECT_FALSE(Conn.Exec(""));
}

TEST_P(Tx11AdoConnectionTest, FieldAndTableNamesIgnoreLetterCase)
{
    MakeCust();
    EXPECT_TRUE(Conn.TableExists("CUST"));
    EXPECT_TRUE(Conn.TableExists("cust"));
    // A longer name that starts with the table's name does not match.
    EXPECT_FALSE(Conn.TableExists("Cust_more"));
    EXPECT_TRUE(Conn.FieldExists("cust", "NAME_A"));
    EXPECT_FALSE(Conn.FieldExists("Cust", "Name"));
    EXPECT_FALSE(Conn.FieldExists("Nowhere", "Name_a"));
    Conn.Close();
    EXPECT_FALSE(Conn.TableExists("Cust"));
}

TEST_P(Tx11AdoConnectionTest, SettingsAreReadInsertedAndSavedLosslessly)
{
    MakeSettings();
    // A missing row is inserted with an empty name and the default as text.
    EXPECT_EQ(Conn.ReadSetting(7, Variant(30)), Variant(30));
    auto Row = Conn.OpenRecordSet("Select * From Settings Where Setting_id = 7", true);
    ASSERT_EQ(Row->recordCount(), 1);
    EXPECT_EQ((*Row)["Setting_name"].asString(), "");
    EXPECT_EQ((*Row)["Setting_value"].asVariant(), Variant("30"));
    EXPECT_EQ((*Row)["User_ID"].asVariant(), Variant(0));
    EXPECT_EQ(Conn.ReadSetting(7, Variant(1)), Variant("30"));

    // Arabic and other text beyond any code page comes back as it went in.
    const std::string Firm = "نادي مورفانيل الصحي – Ωmega ✓";
    Conn.SaveSetting(2, "FirmName", Variant(Firm));
    EXPECT_EQ(Conn.ReadSetting(2, Variant("")), Variant(Firm));
    // The name is set once, when empty.
    Conn.SaveSetting(7, "AlarmDays", Variant(45));
    Conn.SaveSetting(7, "Other", Variant(46));
    EXPECT_EQ(Conn.DLookup("Settings", "Setting_name", "Setting_id = 7"), Variant("AlarmDays"));
    EXPECT_EQ(Conn.ReadSetting(7, Variant(0)), Variant("46"));
    EXPECT_EQ(Count("Settings"), 2);

    // An empty value gives the default; the global row wins over a user's row of the same id.
    ASSERT_TRUE(Conn.Exec("INSERT INTO Settings VALUES (9, 'X', 'user', 0, 5);"
                          "INSERT INTO Settings VALUES (9, 'X', '', 0, 0)"));
    EXPECT_EQ(Conn.ReadSetting(9, Variant("dflt")), Variant("dflt"));
    // Saving writes to the global row only; the user's row keeps its value.
    Conn.SaveSetting(9, "", Variant("global"));
    EXPECT_EQ(Conn.DLookup("Settings", "Setting_value", "Setting_id = 9 And User_ID = 5"),
              Variant("user"));
    EXPECT_EQ(Conn.ReadSetting(9, Variant("dflt")), Variant("global"));

    Conn.Close();
    // When closed, ReadSetting returns the default, while SaveSetting throws DbError.
    EXPECT_EQ(Conn.ReadSetting(7, Variant("closed")), Variant("closed"));
    ExpectSwallowedErrors Expected;
    EXPECT_THROW(Conn.SaveSetting(7, "", Variant(1)), data::DbError);
}

TEST_P(Tx11AdoConnectionTest, AMissingSettingsTableIsLoggedThenFails)
{
    // No Settings table exists in this test, so the failure to open it is logged once and then
    // thrown.
    ExpectSwallowedErrors Expected;
    EXPECT_THROW(Conn.ReadSetting(1, Variant("0")), data::DbError);
    ASSERT_EQ(Expected.count(), 1u);
    EXPECT_EQ(Expected.messages()[0].rfind("Conn.OpenSettingsTable: ", 0), 0u);
}

TEST_P(Tx11AdoConnectionTest, TotalUsersCountsOpensOfAnOpenConnection)
{
    // SetUp opened the connection once. Traced: the two Opens bring the count to 3;
    // SetConnected(true) on an open connection adds none; Close disconnects but leaves 3; a second
    // Close changes nothing; SetConnected(true) makes 4 and SetConnected(false) returns to 3.
    EXPECT_EQ(Conn.TotalUsers(), 1);
    Conn.Open();
    Conn.Open("", "");
    Conn.SetConnected(true);
    Conn.Close();
    EXPECT_EQ(Conn.TotalUsers(), 3);
    EXPECT_FALSE(Conn.Connected());
    Conn.Close();
    EXPECT_EQ(Conn.TotalUsers(), 3);
    Conn.SetConnected(true);
    EXPECT_EQ(Conn.TotalUsers(), 4);
    Conn.SetConnected(false);
    EXPECT_EQ(Conn.TotalUsers(), 3);
}

TEST_P(Tx11AdoConnectionTest, ConnectionsThatCannotBeMadeSaySo)
{
    // A second connection, which the fixture never opened.
    Tx11AdoConnection Other;
    // A connection string with no database fails to open.
    Other.ConnectionString = "Engine=SQLite";
    EXPECT_THROW(Other.Open(), data::DbError);
    data::ConnectionParams P = params();
    P.database += "_gone";
    Other.ConnectionString = P.toString();
    try {
        Other.Open();
        FAIL() << "no error";
    } catch (const data::DbError& E) {
        EXPECT_NE(std::string(E.what()).find("does not exist"), std::string::npos) << E.what();
    }
    EXPECT_FALSE(Other.Connected());
    // Failed opens are not counted.
    EXPECT_EQ(Other.TotalUsers(), 0);
    // Only on PostgreSQL: an unknown role fails to connect.
    if (isPostgres()) {
        Other.ConnectionString = connectionString();
        EXPECT_THROW(Other.Open("no_such_role", "x"), data::DbError);
        Other.Open("", "");  // empty user and password: those of the string
        EXPECT_TRUE(Other.Connected());
    }
}

// A dataset link that counts its requeries, throws DbError when Fails is set, and reports Browsing
// as its state.
struct FakeDataSet : Tx11AdoConnection::IDataSetLink {
    bool Browsing = true;
    bool Fails = false;
    int Requeries = 0;
    bool IsBrowsing() const override { return Browsing; }
    void Requery() override
    {
        ++Requeries;
        if (Fails) throw data::DbError("gone");
    }
};

TEST_P(Tx11AdoConnectionTest, RefreshRequeriesBrowsingDataSetsAndGoesOnAfterErrors)
{
    // A throws and Editing is not browsing. They are attached in this order, so A fails before B
    // is reached.
    FakeDataSet A, B, Editing;
    A.Fails = true;
    Editing.Browsing = false;
    Conn.AttachDataSet(&A);
    Conn.AttachDataSet(&Editing);
    Conn.AttachDataSet(&B);
    ExpectSwallowedErrors Expected;
    Conn.Refresh();
    // The throw of A is swallowed and logged once, B is still requeried after it, and the dataset
    // that is not browsing is skipped.
    EXPECT_EQ(A.Requeries, 1);
    EXPECT_EQ(B.Requeries, 1);
    EXPECT_EQ(Editing.Requeries, 0);
    EXPECT_EQ(Expected.count(), 1u);
    // A detached dataset is no longer requeried.
    Conn.DetachDataSet(&B);
    Conn.Refresh();
    EXPECT_EQ(B.Requeries, 1);
    // Attached datasets hear of the connection's end, so these go before they do.
    Conn.DetachDataSet(&A);
    Conn.DetachDataSet(&Editing);
}

// Runs each test of the fixture on both engines.
MORVANELL_ON_BOTH_ENGINES(Tx11AdoConnectionTest);

// Strict mode turns a swallowed error into a failure of its own.
TEST(Tx11AdoConnectionStrict, RefusesSwallowedErrors)
{
    // The earlier mode is saved and put back at the end, so the setting does not reach later
    // tests. A failed EXPECT does not stop the test, so the restore still runs.
    const bool Was = data::strictMode();
    data::setStrictMode(true);
    Tx11AdoConnection Conn("Strict");
    // An in-memory SQLite database, whatever engine the other tests use.
    Conn.ConnectionString = "Engine=SQLite;Database=:memory:";
    Conn.Open();
    // In strict mode the swallowed error throws StrictModeError, and ErrorMessage is still filled.
    EXPECT_THROW(Conn.DLookup("Nowhere", "X", ""), data::StrictModeError);
    EXPECT_NE(Conn.ErrorMessage, "");
    data::setStrictMode(Was);
}

}  // namespace

// The integer date and time fields (T11 and T60) and the forms' dataset with its guards, on both
// engines: what a user types, what is stored, and what the guards refuse.
#include <gtest/gtest.h>

#include <filesystem>

#include "library/Tx11Controls.h"
#include "library/Tx11DBFields.h"
#include "library/Tx60ADODataSet.h"
#include "library/Tx60Security.h"
#include "platform/data/Abort.h"
#include "platform/data/SwallowedErrors.h"
#include "tests/support/DbEngines.h"
#include "tests/support/RecordingMsgBoxes.h"

using data::Value;

namespace {

// Each test gets table Agr with two rows, the second holding a name with an apostrophe, and ds
// opened on it. Date_start and Time_in are integer columns read through the T11 date and time
// fields, and Is_posted is a SMALLINT read as a Boolean field.
class FieldsTest : public testdb::DbEngineTest {
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        db().execute("CREATE TABLE Agr (Agr_id INTEGER NOT NULL PRIMARY KEY, Cust_name VARCHAR(50), "
                     "Date_start INTEGER, Time_in SMALLINT, Is_posted SMALLINT, Credits NUMERIC(19,4))");
        db().execute("INSERT INTO Agr VALUES (1, 'Adam', 20240305, 905, 0, 10), (2, 'O''Neil', 14450901, 1345, 1, 2.5)");
        ds.addField<data::Field>("Agr_id", data::FieldType::Integer);
        ds.addField<data::Field>("Cust_name", data::FieldType::String, 50);
        date = &ds.addField<Tx11DateField>("Date_start");
        time = &ds.addField<Tx11TimeField>("Time_in");
        ds.addField<data::Field>("Is_posted", data::FieldType::Boolean);
        ds.addField<data::Field>("Credits", data::FieldType::Currency);
        // setConnection takes a driver connection. The session connection is given with
        // SetConnection instead, as in the last test.
        ds.setConnection(&db());
        ds.setCommandText("Select * From Agr Order By Agr_id");
        ds.open();
    }

    // Reads past the dataset, so a test sees what post wrote.
    int64_t storedDate() { return db().query("SELECT Date_start FROM Agr WHERE Agr_id = 1").rows[0][0].asInteger(); }

    RecordingMsgBoxes boxes;
    // "db1" and "TAgrEdit" name the dataset and its form; they appear as TAgrEdit.db1 in the link
    // check's message.
    Tx60ADODataSet ds{"db1", "TAgrEdit"};
    Tx11DateField* date = nullptr;
    Tx11TimeField* time = nullptr;
};

// Runs f and returns the what() text of any std::exception it throws, or an empty string when
// nothing is thrown. Other exceptions pass through.
std::string errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST_P(FieldsTest, DatesAreShownAndTypedAsDayMonthYear)
{
    // Dates show day, month and year without leading zeros, and the Hijri year of row 2 shows the
    // same way.
    EXPECT_EQ(date->displayText(), "5-3-2024");
    EXPECT_EQ(date->asInteger(), 20240305);
    ds.next();
    EXPECT_EQ(date->text(), "1-9-1445");
    ds.first();

    struct Case {
        const char* typed;
        int64_t stored;     // 0: refused
        const char* error;  // the message of a refusal
    };
    // Dash, slash and point all work as separators. A doubled separator leaves an empty part,
    // which fails as an integer.
    const Case cases[] = {
        {"5/3/2024", 20240305, ""},
        {"5.3.2024", 20240305, ""},
        {"29-2-2024", 20240229, ""},
        {"30-2-1445", 14450230, ""},  // Hijri days are only compared with 30
        {"1-1-2100", 21000101, ""},
        {"1-1-1500", 15000101, ""},
        {"29-2-2023", 0, "Invalid date value."},
        {"31-1-1445", 0, "Invalid Hijri date."},
        {"1-1-2101", 0, "Invalid date value."},
        {"1-1-1299", 0, "Invalid date value."},
        {"5-3", 0, "Invalid date value."},
        {"1-1-67436", 0, "Invalid date value."},  // not wrapped around to 1900
        {"a-3-2024", 0, "'a' is not a valid integer value"},
        {"5--3-2024", 0, "'' is not a valid integer value"},
    };
    ds.edit();
    for (const auto& c : cases) {
        // The field is reset before each case, so a refused text is seen to keep this value.
        date->setAsInteger(19991231);
        std::string error = errorOf([&] { date->setTextValue(c.typed); });
        EXPECT_EQ(error, c.error) << c.typed;
        EXPECT_EQ(date->asInteger(), c.stored ? c.stored : 19991231) << c.typed;
    }
    ds.cancel();

    // Only what was accepted reaches the table.
    ds.edit();
    // A day past the month's end throws DatasetError, and the post stores only the date accepted
    // after it.
    EXPECT_THROW(date->setTextValue("31-4-2024"), data::DatasetError);
    date->setTextValue("7/4/2024");
    ds.post();
    EXPECT_EQ(storedDate(), 20240407);

    // An empty text through the edit says so and empties the field; through code it only empties.
    ds.edit();
    date->setTextValue("");
    EXPECT_TRUE(date->isNull());
    EXPECT_EQ(boxes.texts().back(), "Incorrect number.");
    EXPECT_EQ(date->asDateTime(), 0.0);
    date->setAsInteger(0);
    // Zero shows as zeros rather than as empty.
    EXPECT_EQ(date->text(), "0-0-0000");
    date->setAsString("");
    // An empty string set from code empties the field without a message box, so the count stays at
    // the one from the edit.
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(date->asVariant().isNull());
    date->setAsDateTime(data::encodeDate(2024, 3, 5));
    EXPECT_EQ(date->asInteger(), 20240305);
    EXPECT_EQ(date->asDateTime(), data::encodeDate(2024, 3, 5));

    // A data-aware label shows the field's display text.
    Tx11dbText label("xDate");
    label.SetDataSource(&ds);
    label.SetDataField_e("Date_start");
    EXPECT_EQ(label.GetLabelText(), "5-3-2024");
    label.SetDataField_a("Cust_name");
    label.SetBiDiMode(true);
    EXPECT_EQ(label.GetLabelText(), "Adam");

    // An Arabic session reads the errors in Arabic.
    RecordingMsgBoxes arabic(true);
    EXPECT_EQ(errorOf([&] { date->setTextValue("29-2-2023"); }), "قيمة التاريخ غير صحيحة.");
    EXPECT_EQ(errorOf([&] { date->setTextValue("31-1-1445"); }), "قيمة التاريخ الهجري غير صحيحة.");
    // Separators such as the backslash may be typed in a date, but letters may not.
    EXPECT_TRUE(date->isValidChar(U'\\'));
    EXPECT_FALSE(date->isValidChar(U'a'));
}

TEST_P(FieldsTest, TimesAreShownAndTypedAsHoursAndMinutes)
{
    EXPECT_EQ(time->text(), "09:05");
    ds.edit();
    // The stored integer is hours times 100 plus minutes: "9:5" is 905. A seconds part is dropped,
    // and a point separates like a colon.
    const std::pair<const char*, int64_t> accepted[] = {{"9:5", 905}, {"12.30", 1230}, {"12:30:45", 1230}, {"0:00", 0}};
    for (const auto& [typed, stored] : accepted) {
        time->setTextValue(typed);
        EXPECT_EQ(time->asInteger(), stored) << typed;
    }
    time->setAsInteger(905);
    EXPECT_EQ(time->text(), "09:05");

    // The edit's check says "Incorrect number." and empties; code gets the range error.
    time->setTextValue("24:00");
    EXPECT_TRUE(time->isNull());
    EXPECT_EQ(boxes.texts().back(), "Incorrect number.");
    EXPECT_EQ(errorOf([&] { time->setAsString("24:00"); }), "Invalid Time value.");
    EXPECT_EQ(errorOf([&] { time->setAsString("10:60"); }), "Invalid Time value.");
    EXPECT_TRUE(time->isNull());
    EXPECT_EQ(time->asDateTime(), 0.0);

    // SetAsMinIndex takes minutes since midnight: 825 is 13 hours 45 minutes, stored as 1345.
    time->SetAsMinIndex(825);
    EXPECT_EQ(time->asInteger(), 1345);
    EXPECT_EQ(time->AsMinIndex(), 825);
    ds.post();
    EXPECT_EQ(db().query("SELECT Time_in FROM Agr WHERE Agr_id = 1").rows[0][0].asInteger(), 1345);

    // With Format24 off the time shows on a 12-hour clock: 0 is "12:00 am" and 1200 is "12:00 pm".
    // "PM" is read without regard to case.
    time->Format24 = false;
    EXPECT_EQ(time->text(), "01:45 pm");
    EXPECT_TRUE(time->isValidChar(U'p'));
    ds.edit();
    time->setAsInteger(0);
    EXPECT_EQ(time->text(), "12:00 am");
    time->setAsInteger(1200);
    EXPECT_EQ(time->text(), "12:00 pm");
    time->setTextValue("01:15 PM");
    EXPECT_EQ(time->asInteger(), 1315);
    // In an Arabic session the suffix is Arabic and only its letters are valid, so 'p' is refused.
    RecordingMsgBoxes arabic(true);
    time->setAsInteger(0);
    EXPECT_EQ(time->text(), "12:00 ص");
    EXPECT_TRUE(time->isValidChar(U'م'));
    EXPECT_FALSE(time->isValidChar(U'p'));
    ds.cancel();
}

TEST_P(FieldsTest, T60FieldsFollowTheirOwnRules)
{
    // A second dataset on the same table, with the T60 fields, whose ranges and messages differ
    // from the T11 ones.
    Tx60ADODataSet measures("db");
    auto& d = measures.addField<Tx60DateField>("Date_start");
    auto& t = measures.addField<Tx60TimeField>("Time_in");
    measures.addField<data::Field>("Agr_id", data::FieldType::Integer);
    measures.setConnection(&db());
    measures.setCommandText("Select Agr_id, Date_start, Time_in From Agr Order By Agr_id");
    measures.open();
    measures.edit();
    RecordingMsgBoxes arabic(true);  // the T60 texts are English in any session
    // Repeated separators are accepted here. Accepted years in the cases include 1300, 1445, 1500,
    // 1900 and 2100, while 1501 and 1899 are refused.
    const std::pair<const char*, int64_t> dates[] = {
        {"5-3-2015", 20150305}, {"05/03/2015", 20150305}, {"5..3.2015", 20150305}, {"30-2-1445", 14450230},
        {"1-1-1900", 19000101}, {"1-1-2100", 21000101}, {"1-1-1300", 13000101}, {"1-1-1500", 15000101},
    };
    for (const auto& [typed, stored] : dates) {
        d.setTextValue(typed);
        EXPECT_EQ(d.asInteger(), stored) << typed;
    }
    EXPECT_EQ(d.text(), "1-1-1500");
    const std::pair<const char*, const char*> wrong[] = {
        {"5-3", "Invalid date value."},       {"30-2-2015", "Invalid date value."}, {"31-1-1445", "Invalid Hijri date"},
        {"1-1-1899", "Invalid date value."}, {"1-1-1501", "Invalid date value."},
    };
    for (const auto& [typed, error] : wrong) {
        EXPECT_EQ(errorOf([&] { d.setTextValue(typed); }), error) << typed;
        // Each refusal keeps the last accepted value.
        EXPECT_EQ(d.asInteger(), 15000101) << typed;
    }
    d.setAsDateTime(0.0);
    // Date-time zero is stored as that day's integer, not as 0 or NULL.
    EXPECT_EQ(d.asInteger(), 18991230);

    // A non-digit hour counts as zero, so "x:30" stores 30.
    const std::pair<const char*, int64_t> times[] = {{"7:5", 705}, {"07.05", 705}, {"x:30", 30}, {":7", 700}};
    for (const auto& [typed, stored] : times) {
        t.setTextValue(typed);
        EXPECT_EQ(t.asInteger(), stored) << typed;
    }
    EXPECT_EQ(errorOf([&] { t.setTextValue("24:00"); }), "Invalid Time value.");
    // 810 minutes is 13 hours 30 minutes.
    t.SetAsMinIndex(810);
    EXPECT_EQ(t.text(), "13:30");
    EXPECT_EQ(t.AsMinIndex(), 810);
    // An empty text makes both fields NULL, and a NULL time reads as 0 through asInteger. post
    // then writes NULL to the table.
    t.setTextValue("");
    d.setTextValue("");
    EXPECT_TRUE(t.asVariant().isNull() && d.asVariant().isNull());
    EXPECT_EQ(t.asInteger(), 0);
    EXPECT_TRUE(arabic.boxes.empty());
    measures.post();
    EXPECT_TRUE(db().query("SELECT Date_start FROM Agr WHERE Agr_id = 1").rows[0][0].isNull());
}

TEST_P(FieldsTest, GuardsRefuseSilentlyOrWithTheirMessage)
{
    std::vector<std::string> fired;
    // Each before-hook records its name, so the test sees whether a refusal comes before the
    // hooks.
    ds.beforeInsert = [&](data::Dataset&) { fired.push_back("BeforeInsert"); };
    ds.beforeEdit = [&](data::Dataset&) { fired.push_back("BeforeEdit"); };
    ds.beforeDelete = [&](data::Dataset&) { fired.push_back("BeforeDelete"); };

    ds._AllowDel = false;
    ds._AllowAdd = false;
    // Refusal by these flags is silent: no box, no hook, no row lost, and the dataset stays in
    // Browse.
    EXPECT_THROW(ds.deleteRecord(), data::SilentAbort);
    EXPECT_THROW(ds.insert(), data::SilentAbort);
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(ds.state(), data::DatasetState::Browse);
    EXPECT_TRUE(fired.empty());
    EXPECT_TRUE(boxes.boxes.empty());

    // The posted lock, with the default texts in the form's language.
    ds._PostedField = "Is_posted";
    // The last row has Is_posted = 1, so editing it is refused with a box.
    ds.last();
    EXPECT_THROW(ds.edit(), data::SilentAbort);
    EXPECT_EQ(boxes.texts().back(), "Can't edit or delete record because it is posted.");
    {
        RecordingMsgBoxes arabic(true);
        EXPECT_THROW(ds.edit(), data::SilentAbort);
        EXPECT_EQ(arabic.texts().back(), "لايمكن إلغاء أو تعديل بيانات السجل الحالي لأنه مرحل.");
    }
    ds.first();
    ds.edit();
    ds.cancel();
    // Only the allowed edit of the first row reached BeforeEdit; the refused edits never ran the
    // hook.
    EXPECT_EQ(fired, (std::vector<std::string>{"BeforeEdit"}));

    // Rights of a function refuse with their own message.
    Tx60AdoSecurity rights;
    // With ShowError set, a denied right is refused with a box.
    rights.ShowError = true;
    rights.SetCanEdit(false);
    ds._Security = &rights;
    EXPECT_THROW(ds.edit(), data::SilentAbort);
    EXPECT_EQ(boxes.texts().back(), "Sorry, you don't have Edit permission.");
    // rights is a local of this test, so it is unhooked before it goes out of scope while ds lives
    // on.
    ds._Security = nullptr;
}

TEST_P(FieldsTest, TheLinkCheckCountsRelatedRows)
{
    db().execute("CREATE TABLE Check_in (Check_id INTEGER NOT NULL PRIMARY KEY, Agr_id INTEGER, Cust_name VARCHAR(50))");
    db().execute("INSERT INTO Check_in VALUES (1, 2, 'O''Neil')");
    // The check looks in Check_in through the fields listed between semicolons. Row 2 has a
    // matching Check_in row and row 1 has none.
    ds._CheckMode = cm_All;
    ds._CheckTable = "Check_in.dbo";  // only the part before the point counts
    ds._CheckFields = ";Agr_id;Cust_name;";
    ds._CheckSQL = "Select 1";
    ds.last();  // O'Neil: the quote in the key is doubled, not pasted
    EXPECT_THROW(ds.deleteRecord(), data::SilentAbort);
    EXPECT_EQ(boxes.texts().back(), "Can't edit or delete current record because there is related data exists.");
    EXPECT_EQ(ds.recordCount(), 2);
    ds.first();
    ds.edit();  // Adam has no check-ins
    ds.cancel();

    // A check that cannot be made says why and lets the action go on, with the screen's own
    // before-delete check still run.
    int beforeDelete = 0;
    ds.beforeDelete = [&](data::Dataset&) { ++beforeDelete; };
    // A list with no field names cannot make the check.
    ds._CheckFields = ";;";
    ds.deleteRecord();
    EXPECT_EQ(boxes.texts().back(), "TAgrEdit.db1.CheckFields : incorrect fields.");
    EXPECT_EQ(beforeDelete, 1);
    EXPECT_EQ(ds.recordCount(), 1);
}

TEST_P(FieldsTest, DeletionAsksWhenConfirmationIsOn)
{
    // The prompt names the record through the Cust_name field set as _ConfirmFieldE.
    ds._ConfirmDel = true;
    ds._ConfirmFieldE = "Cust_name";
    // Pending keeps the box open, so deleteRecord leaves at once with SilentAbort and the answer
    // comes later through answer().
    boxes.autoAnswer = RecordingMsgBoxes::Pending;
    EXPECT_THROW(ds.deleteRecord(), data::SilentAbort);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Current record will be deleted: Adam\r\nAre you sure ?");
    EXPECT_EQ(boxes.boxes[0].title, " Alert ");
    EXPECT_FALSE(boxes.boxes[0].defaultYes);
    boxes.answer(false);
    EXPECT_EQ(ds.recordCount(), 2);

    EXPECT_THROW(ds.deleteRecord(), data::SilentAbort);
    // Moving away before answering does not change the target: Yes deletes the first row, the one
    // asked about, and leaves the other.
    ds.last();  // the answer deletes the record that was asked about
    boxes.answer(true);
    EXPECT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds["Cust_name"].asString(), "O'Neil");
    EXPECT_EQ(db().query("SELECT COUNT(*) FROM Agr").rows[0][0].asInteger(), 1);
}

TEST_P(FieldsTest, SumsAndBuildsItsSql)
{
    ds.last();
    // The sum is 10 + 2.5 = 12.5, and the dataset returns to the record it started from. An
    // unknown field sums to 0.
    EXPECT_DOUBLE_EQ(ds.CalcFieldSum("Credits"), 12.5);
    EXPECT_EQ(ds.CalcFieldSum("NoSuchField"), 0.0);
    EXPECT_EQ(ds.recNo(), 2);

    ds._SQLWhere = "Agr_id = 1";
    // With _SQLSelect empty, BuildSQL leaves the command text alone.
    ds.BuildSQL();
    EXPECT_EQ(ds.commandText(), "Select * From Agr Order By Agr_id");
    ds._SQLSelect = "Select * From Agr";
    ds._SQLOrder = "Cust_name";
    ds.BuildSQL();
    // With a select set, the Where and Order By parts are appended to it, and opening then gives
    // the one row.
    EXPECT_EQ(ds.commandText(), "Select * From Agr Where Agr_id = 1 Order By Cust_name");
    ds.open();
    EXPECT_EQ(ds.recordCount(), 1);
}

TEST_P(FieldsTest, OptionsConnectionDomainFunctions)
{
    Tx60AdoConnection options;
    options.Attach(connect());
    data::Value v = 5;
    // DLookup writes into v: the name for row 2, and the integer 0 when no row matches.
    options.DLookup("Agr", "Cust_name", v, "Agr_id=2");
    EXPECT_EQ(v.asString(), "O'Neil");
    options.DLookup("Agr", "Cust_name", v, "Agr_id=9");
    EXPECT_EQ(v, Value(0));
    EXPECT_EQ(options.DCount("Agr", "*", ""), 2);
    EXPECT_EQ(options.DSum("Agr", "Credits", "Agr_id=9").asString(), "0");
    EXPECT_EQ(options.DMax("Agr", "Agr_id", "").asInteger(), 2);
    EXPECT_EQ(options.DLast("Agr", "Agr_id", "").asInteger(), 2);

    // Literals of field values: quotes doubled; a date-time field is refused.
    EXPECT_TRUE(options.DValid("Agr", {&ds["Agr_id"], &ds["Cust_name"]}));
    ds.last();
    // DCount with a field counts the rows holding that field's value, here 1.
    EXPECT_FALSE(options.DExist("Agr", ds["Cust_name"], ""));  // unchanged: no query
    EXPECT_EQ(options.DCount("Agr", ds["Cust_name"]), 1);
    data::Dataset stamps;
    stamps.setConnection(&db());
    stamps.setCommandText("Select CURRENT_TIMESTAMP As Stamp");
    stamps.open();
    std::string text;
    stamps.close();
    // The field is declared as DateTime between close and the second open. FieldValueAsString
    // refuses that type with a box naming the field.
    auto& stamp = stamps.addField<data::Field>("Stamp", data::FieldType::DateTime);
    stamps.open();
    EXPECT_THROW(options.FieldValueAsString(stamp, text), data::SilentAbort);
    EXPECT_EQ(boxes.texts().back(), "FieldValueAsString: Unsupported field data type for (Stamp).");
    // A null number is NULL, never an empty literal.
    data::Dataset nulls;
    nulls.setConnection(&db());
    nulls.setCommandText("Select Cast(Null As Integer) As N");
    auto& n = nulls.addField<data::Field>("N", data::FieldType::Integer);
    nulls.open();
    options.FieldValueAsString(n, text);
    EXPECT_EQ(text, "NULL");

    // A script: blank pieces skipped, ';' inside a text does not cut; with RollBack a failure
    // undoes the statements before it.
    EXPECT_TRUE(options.Exec("Insert Into Agr (Agr_id, Cust_name) Values (3, 'a;b');; Update Agr Set Credits = 1 Where Agr_id = 3", false));
    {
        data::ExpectSwallowedErrors expected;
        // With RollBack the failure undoes the DELETE of row 3, so the row is still counted below.
        EXPECT_FALSE(options.Exec("Delete From Agr Where Agr_id = 3; Insert Into NoTable Values (1)", true));
        EXPECT_EQ(expected.count(), 1u);
    }
    EXPECT_EQ(options.DCount("Agr", "*", "Cust_name = 'a;b'"), 1);
    EXPECT_TRUE(options.TableExists("AGR"));
    EXPECT_TRUE(options.FieldExists("agr", "CUST_NAME"));
    EXPECT_NE(options.OpenRecordSet("Select * From Agr", true), nullptr);
}

TEST_P(FieldsTest, WorksThroughTheSessionConnection)
{
    Tx11AdoConnection conn("Conn");
    conn.ConnectionString = connectionString();
    conn.Open();
    Tx60ADODataSet agr("db1");
    // SetConnection ties the dataset to the session connection, so its post is read back through
    // conn.DLookup.
    agr.SetConnection(&conn);
    agr.setCommandText("Select * From Agr Order By Agr_id");
    agr.open();
    agr.edit();
    agr["Cust_name"].setAsString("Adam 3");
    agr.post();
    EXPECT_EQ(conn.DLookup("Agr", "Cust_name", "Agr_id=1").asString(), "Adam 3");

    // The connection's Refresh reads a browsing dataset again.
    db().execute("INSERT INTO Agr (Agr_id, Cust_name) VALUES (3, 'Third')");
    // Refresh requeries the browsing agr, which then sees the row inserted directly.
    conn.Refresh();
    EXPECT_EQ(agr.recordCount(), 3);
    // Taking the dataset off its connection closes it.
    agr.SetConnection(nullptr);
    EXPECT_FALSE(agr.active());

    // The connection hands out datasets of its own; one that outlives the connection is let go.
    auto rows = conn.OpenRecordSet("Select * From Agr Order By Agr_id", false);
    ASSERT_NE(rows, nullptr);
    rows->last();
    EXPECT_EQ((*rows)["Cust_name"].asString(), "Third");
    auto orphan = std::make_unique<Tx11AdoConnection>("Conn2");
    orphan->ConnectionString = connectionString();
    orphan->Open();
    auto kept = orphan->OpenRecordSet("Select * From Agr", true);
    orphan.reset();
    // After the reset, the dataset's Connection() is null, yet it keeps the 3 rows it fetched.
    EXPECT_EQ(kept->Connection(), nullptr);
    EXPECT_EQ(kept->recordCount(), 3);
}

// Runs each test of the fixture on both engines.
MORVANELL_ON_BOTH_ENGINES(FieldsTest);

}  // namespace

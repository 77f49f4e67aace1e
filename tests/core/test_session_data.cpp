/*
 * Tests the session-level data helpers against a small Items table on both database engines. They
 * cover opening datasets and recordsets on the session's connection, looking up, counting, summing
 * and executing statements, quoting field values into SQL, creating fields by class name for the
 * session's dialect, and reading fields and variants without raising. Most tests call
 * ConnectSession first. The first test does not, and shows that the helpers it calls do nothing on
 * a closed connection. Failures reach the user as error boxes, which s.errors() lists, or are
 * counted by ExpectSwallowedErrors where a helper swallows them.
 */
#include <gtest/gtest.h>

#include "core/CommonRoutines.h"
#include "core/FieldReaders.h"
#include "core/SessionData.h"
#include "platform/data/Abort.h"
#include "platform/data/SwallowedErrors.h"
#include "tests/core/CoreDbTest.h"

namespace {

using data::Currency;
using data::Value;

class SessionDataTest : public CoreDbTest {
protected:
  void SetUp() override {
    // The base SetUp runs first, so db() is open before the table is created.
    CoreDbTest::SetUp();
    db().execute("Create Table Items (Item_id Integer Primary Key, Name Varchar(50), "
                 "Price Numeric(19,4), Flag Smallint, Note Varchar(20))");
    // Row 2's name holds a quote, doubled in the SQL literal. Row 3 has null Price and Flag and a
    // Note of '12'. Later tests rely on these three rows.
    db().execute("Insert Into Items Values (1, 'Gym', 150.5, 1, 'abc'), "
                 "(2, 'O''Neil pool', 80, 0, NULL), (3, 'Sauna', NULL, NULL, '12')");
  }
};

// Without ConnectSession, the helpers leave the dataset null, return null or false, and leave
// value at 42. None of them shows an error.
TEST_P(SessionDataTest, NothingHappensOnAClosedConnection) {
  std::unique_ptr<Tx60ADODataSet> ds;
  OpenDataSet("Form", ds, "k", "Select * From Items", true);
  EXPECT_FALSE(ds);
  EXPECT_EQ(OpenListDataSet("Form", ds, "Select * From Items", true), nullptr);
  Variant value = Value(42);
  SessionDLookup("Items", "Name", "", value);
  EXPECT_EQ(value, Value(42));
  SelectFirstValue(s.session.Conn, "Items", "Name", value, "");
  EXPECT_EQ(value, Value(42));
  EXPECT_FALSE(ExecScript("Delete From Items"));
  EXPECT_TRUE(s.errors().empty());
}

// A successful open records the owner name. A failed open resets ds to null and shows one error
// that ends with CRLF and the SQL. An OpenRecordset failure adds one error starting with
// "OpenRecordset: ", for two in all.
TEST_P(SessionDataTest, AFailedOpenShowsOneMessageAndLeavesNoDataset) {
  ConnectSession();
  std::unique_ptr<Tx60ADODataSet> ds;
  OpenDataSet("Form", ds, "k", "Select * From Items Order By Item_id", true);
  ASSERT_TRUE(ds);
  EXPECT_EQ(ds->OwnerName(), "Form");
  EXPECT_EQ(ds->fieldByName("Name").asString(), "Gym");

  OpenDataSet("Form", ds, "k", "Select * From NoSuchTable", true);
  EXPECT_FALSE(ds);
  ASSERT_EQ(s.errors().size(), 1u);
  EXPECT_NE(s.errors()[0].find("\r\nSelect * From NoSuchTable"), std::string::npos);

  OpenDataSet("Form", ds, "k", "Select * From Items Where Item_id = 2", false);
  ASSERT_TRUE(ds);
  EXPECT_EQ(ds->fieldByName("Name").asString(), "O'Neil pool");

  auto records = OpenRecordset(s.session.Conn, "Select Name From Items Where Item_id = 3", true);
  ASSERT_TRUE(records);
  EXPECT_EQ(records->fieldByName("Name").asString(), "Sauna");
  EXPECT_FALSE(OpenRecordset(s.session.Conn, "Select Nope From Items", true));
  EXPECT_EQ(s.errors().size(), 2u);
  EXPECT_EQ(s.errors()[1].rfind("OpenRecordset: ", 0), 0u);
}

// A lookup with no match gives 0. The sum skips the null price (150.5 + 80 = 230.5), and a sum
// over no rows is zero Currency. A null maximum reads 0, and NextID is the maximum plus one: 3 + 1
// = 4.
TEST_P(SessionDataTest, ValuesAndStatements) {
  ConnectSession();
  Variant value;
  SessionDLookup("Items", "Name", "Item_id=2", value);
  EXPECT_EQ(value.asString(), "O'Neil pool");
  DLookupValue("Items", "Name", "Item_id=99", value);
  EXPECT_EQ(value.asInteger(), 0);
  EXPECT_EQ(SessionDCount("Items", "Price > 100"), 1);
  EXPECT_EQ(SessionDSum("Items", "Price", ""), Currency::fromDouble(230.5));
  EXPECT_EQ(DSumValue("Items", "Price", "Item_id = 99"), Currency());
  SessionDMax("Items", "Item_id", "", value);
  EXPECT_EQ(value.asInteger(), 3);
  DMaxValue("Items", "Price", "Item_id = 3", value);  // a null maximum
  EXPECT_EQ(value, Value(0));
  SelectFirstValue(s.session.Conn, "Items", "Name", value, "  ");  // blank criteria: no Where
  EXPECT_FALSE(value.asString().empty());
  NextID("Items", "Item_id", "", value);
  EXPECT_EQ(value.asInteger(), 4);
  // A text with several statements, an empty one between semicolons, and a semicolon inside a
  // quoted literal all runs, and the call returns true.
  EXPECT_TRUE(SessionExec("Update Items Set Flag = 1 Where Item_id = 2; ; "
                          "Update Items Set Note = 'x;y' Where Item_id = 2"));
  EXPECT_TRUE(RunSQL("Delete From Items Where Item_id = 3"));
  EXPECT_TRUE(ExecScript("Update Items Set Flag = 0"));
  // Row 3 is deleted and the rest get Flag 0, so exactly ids 1 and 2 remain with Flag 0.
  EXPECT_EQ(SessionDCount("Items", "Flag = 0"), 2);
  {
    // These two calls swallow their SQL errors instead of showing a box. The scope counts both,
    // and the failed lookup sets value to 0.
    data::ExpectSwallowedErrors expected;
    EXPECT_FALSE(DoExecSQL("Update Items Set Nope = 1"));
    SelectFirstValue(s.session.Conn, "NoTable", "x", value, "");
    EXPECT_EQ(value, Value(0));
    EXPECT_EQ(expected.count(), 2u);
  }
  EXPECT_TRUE(DataSetChanged(nullptr, "k", true));
}

// DValid is true when a row of the table matches the current values of the given fields.
// FieldValueAsString quotes text and doubles its quotes, writes numbers bare and writes null as
// NULL. A name holding a quote and SQL text therefore stays one text value that matches no row. An
// empty field list shows an error box and throws SilentAbort.
TEST_P(SessionDataTest, DValidQuotesTextValues) {
  ConnectSession();
  std::unique_ptr<Tx60ADODataSet> ds;
  OpenDataSet("Form", ds, "k", "Select * From Items Where Item_id = 2", false);
  ASSERT_TRUE(ds);
  data::Field* fields[] = {&ds->fieldByName("Name"), &ds->fieldByName("Item_id")};
  EXPECT_TRUE(DValid("Items", fields));  // the name holds a quote
  EXPECT_EQ(FieldValueAsString(ds->fieldByName("Name")), "'O''Neil pool'");
  EXPECT_EQ(FieldValueAsString(ds->fieldByName("Price")), "80");
  EXPECT_EQ(FieldValueAsString(ds->fieldByName("Note")), "NULL");
  ds->edit();
  ds->fieldByName("Name").setAsString("x') Or (1=1");
  EXPECT_FALSE(DValid("Items", fields));
  ds->cancel();
  EXPECT_THROW(DValid("Items", {}), data::SilentAbort);
  EXPECT_EQ(s.errors(), std::vector<std::string>{"DValid error: no specified fields."});
}

TEST_P(SessionDataTest, FieldClassesFollowTheDatabaseKind) {
  // SetSessionDialect(true) picks the first class name, and false picks the second or, when that
  // is empty, the first. An unknown class creates no field, yet the call still returns true, so
  // two fields result.
  for (bool access : {true, false}) {
    SetSessionDialect(access);
    data::Dataset ds;
    EXPECT_TRUE(CreateDataSetField(ds, "Q", "Name", "TWideStringField", "", 50));
    EXPECT_TRUE(CreateDataSetField(ds, "Q", "Cnt", "TIntegerField", "TSmallintField", 0));
    EXPECT_TRUE(CreateDataSetField(ds, "Q", "Odd", "TNoSuchField", "TNoSuchField", 0));
    ASSERT_EQ(ds.fieldCount(), 2);
    EXPECT_EQ(ds.field(0).dataType(), data::FieldType::String);
    EXPECT_EQ(ds.field(0).size(), 50);
    EXPECT_EQ(ds.field(1).dataType(), access ? data::FieldType::Integer : data::FieldType::SmallInt);
  }
}

// A non-numeric text, a null field pointer and a null value all read 0. Price 150.5 prints as
// "150.5", and Flag 1 reads true.
TEST_P(SessionDataTest, FieldReadersNeverRaise) {
  ConnectSession();
  std::unique_ptr<Tx60ADODataSet> ds;
  OpenDataSet("Form", ds, "k", "Select * From Items Order By Item_id", false);
  ASSERT_TRUE(ds);
  const auto* note = &ds->fieldByName("Note");
  const auto* price = &ds->fieldByName("Price");
  const auto* flag = &ds->fieldByName("Flag");
  EXPECT_EQ(FieldAsInt(note), 0);  // "abc"
  EXPECT_EQ(FieldAsInt(ds->findField("Missing")), 0);
  EXPECT_EQ(FieldAsStr(ds->fieldByName("Name")), "Gym");
  EXPECT_EQ(FieldAsCurr(price), Currency::fromDouble(150.5));
  EXPECT_EQ(FieldCurrToStr(price), "150.5");
  EXPECT_TRUE(FieldAsBool(flag));
  EXPECT_TRUE(FieldVariantAsBool(flag));
  ds->last();  // Sauna: Price and Flag null, Note "12"
  EXPECT_EQ(FieldAsInt(price), 0);
  EXPECT_EQ(FieldAsIntStr(price), "0");
  EXPECT_EQ(FieldCurrToStr(price), "0");
  EXPECT_FALSE(FieldAsBool(flag));
  EXPECT_EQ(FieldAsInt(note), 12);
  ds->edit();
  // After the edit, FieldAsStr trims while FieldAsStrOr0 keeps the spaces. FieldAsInt with true
  // reads the value as fetched, 12. A blank text gives "0" from FieldAsStrOr0.
  ds->fieldByName("Note").setAsString(" 7 ");
  EXPECT_EQ(FieldAsStr(note), "7");
  EXPECT_EQ(FieldAsStrOr0(note), " 7 ");
  EXPECT_EQ(FieldAsInt(note, true), 12);  // the value as read
  ds->fieldByName("Note").setAsString("  ");
  EXPECT_EQ(FieldAsStrOr0(note), "0");
  ds->cancel();

  // VarAsInt trims " 15 " to 15 but refuses "1.5". VarAsBool is true only for the text "true"
  // after trimming, never "1". VarAsCurr takes a comma as the decimal mark, and VarCurrToStr
  // rounds to four places: 2.123456 prints "2.1235".
  EXPECT_EQ(VarAsInt(Value(" 15 ")), 15);
  EXPECT_EQ(VarAsInt(Value("1.5")), 0);
  EXPECT_EQ(VarAsStrOr0(Value(true)), "TRUE");
  EXPECT_EQ(VarAsStrOr0(Value::null()), "0");
  EXPECT_TRUE(VarAsBool(Value(" true ")));
  EXPECT_FALSE(VarAsBool(Value("1")));
  EXPECT_TRUE(VarAsBool(Value(true)));
  EXPECT_EQ(VarAsCurr(Value("12,25")), Currency::fromDouble(12.25));
  EXPECT_EQ(VarAsCurr(Value("x")), Currency());
  EXPECT_EQ(VarCurrToStr(Value(2.123456)), "2.1235");
}

MORVANELL_ON_BOTH_ENGINES(SessionDataTest);

}  // namespace

namespace {

// The field helpers compare the table with the field's current value, quoting text, and
// ExistsByFieldAnd adds its criteria. Ids 2 and 3 give the count of 2. FieldAsRawStr overwrites
// the output with "" for a null Note.
TEST_P(SessionDataTest, CountsByAFieldsValue) {
  ConnectSession();
  std::unique_ptr<Tx60ADODataSet> ds;
  OpenDataSet("Form", ds, "k", "Select * From Items Where Item_id = 2", false);
  ASSERT_TRUE(ds);
  EXPECT_EQ(CountByField("Items", ds->fieldByName("Item_id")), 1);
  EXPECT_TRUE(ExistsByField("Items", ds->fieldByName("Name")));  // a text with a quote
  EXPECT_TRUE(ExistsByFieldAnd("Items", ds->fieldByName("Item_id"), "Price = 80"));
  EXPECT_FALSE(ExistsByFieldAnd("Items", ds->fieldByName("Item_id"), "Price = 81"));
  EXPECT_EQ(CountRecords("Items", "Item_id > 1"), 2);
  std::string raw = "x";
  FieldAsRawStr(ds->findField("Note"), raw);
  EXPECT_EQ(raw, "");
  FieldAsRawStr(ds->findField("Name"), raw);
  EXPECT_EQ(raw, "O'Neil pool");

  std::unique_ptr<Tx60ADODataSet> hotel;
  // OpenHotelDataSet uses the session's hotel connection. It gives nothing while that connection
  // is closed and reads the same three rows once it is opened on this database.
  OpenHotelDataSet("Form", hotel, "k", "Select * From Items", true);
  EXPECT_FALSE(hotel);  // the hotel connection is closed
  s.session.Tessaroven.ConnectionString = connectionString();
  s.session.Tessaroven.Open();
  OpenHotelDataSet("Form", hotel, "k", "Select * From Items", true);
  ASSERT_TRUE(hotel);
  EXPECT_EQ(hotel->recordCount(), 3);
}

}  // namespace

namespace {

// Closing the session's connection leaves both the dataset and the recordset with connection()
// returning null.
TEST_P(SessionDataTest, DatasetsHearOfTheSessionConnectionsEnd) {
  ConnectSession();
  std::unique_ptr<Tx60ADODataSet> ds;
  OpenDataSet("Form", ds, "k", "Select * From Items", true);
  auto records = OpenRecordset(s.session.Conn, "Select * From Items", true);
  ASSERT_TRUE(ds && records);
  EXPECT_EQ(ds->Connection(), &s.session.Conn);
  s.session.Conn.Close();
  EXPECT_EQ(ds->connection(), nullptr);
  EXPECT_EQ(records->connection(), nullptr);
}

}  // namespace

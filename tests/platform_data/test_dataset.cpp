// The forms' dataset on both engines: reading, moving, changing rows, the events a screen hooks and
// their order, and the write-back to the database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/data/Abort.h"
#include "platform/data/Connection.h"
#include "platform/data/Dataset.h"
#include "tests/support/DbEngines.h"

using data::Dataset;
using data::DatasetState;
using data::Value;

namespace {

// Each test runs against a fresh pair of tables. Carl has NULL in Balance and Nat_id, and no row
// sets Is_active, so the column default 1 applies.
class DatasetTest : public testdb::DbEngineTest {
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        db().execute("CREATE TABLE Cust (Cust_id INTEGER NOT NULL PRIMARY KEY, Cust_name VARCHAR(50), "
                     "Balance NUMERIC(19,4), Nat_id INTEGER, Is_active SMALLINT DEFAULT 1)");
        db().execute("CREATE TABLE Lists (Item_id INTEGER NOT NULL PRIMARY KEY, Name_e VARCHAR(50))");
        db().execute("INSERT INTO Cust (Cust_id, Cust_name, Balance, Nat_id) VALUES (1, 'Adam', 10.5, 1), "
                     "(2, 'Basma', 0, 2), (3, 'Carl', NULL, NULL)");
        db().execute("INSERT INTO Lists VALUES (1, 'Saudi'), (2, 'Egyptian')");
    }

    // A dataset on the test's connection, opened.
    void openOn(Dataset& ds, const std::string& sql)
    {
        // The connection and command text must be set before open.
        ds.setConnection(&db());
        ds.setCommandText(sql);
        ds.open();
    }

    std::vector<int64_t> idsInDb()
    {
        std::vector<int64_t> ids;
        // Reads through the connection directly, so it shows what reached the table, not what the
        // dataset holds.
        for (const auto& row : db().query("SELECT Cust_id FROM Cust ORDER BY Cust_id").rows) ids.push_back(row[0].asInteger());
        return ids;
    }

    // Records the events of a dataset in the order they fire.
    std::vector<std::string> events;
    void recordEvents(Dataset& ds)
    {
        // rec returns a handler that appends its own name to the shared events list.
        auto rec = [this](const char* name) { return [this, name](Dataset&) { events.push_back(name); }; };
        ds.beforeOpen = rec("BeforeOpen"), ds.afterOpen = rec("AfterOpen");
        ds.beforeClose = rec("BeforeClose"), ds.afterClose = rec("AfterClose");
        ds.beforeInsert = rec("BeforeInsert"), ds.afterInsert = rec("AfterInsert");
        ds.beforeEdit = rec("BeforeEdit"), ds.afterEdit = rec("AfterEdit");
        ds.beforePost = rec("BeforePost"), ds.afterPost = rec("AfterPost");
        ds.beforeCancel = rec("BeforeCancel"), ds.afterCancel = rec("AfterCancel");
        ds.beforeDelete = rec("BeforeDelete"), ds.afterDelete = rec("AfterDelete");
        ds.beforeScroll = rec("BeforeScroll"), ds.afterScroll = rec("AfterScroll");
        ds.onNewRecord = rec("OnNewRecord");
    }
    // Returns the events so far and leaves the list empty for the next step.
    std::vector<std::string> takeEvents() { return std::exchange(events, {}); }
};

using Events = std::vector<std::string>;

TEST_P(DatasetTest, OpensAndMovesThroughTheRows)
{
    Dataset ds("db1");
    recordEvents(ds);
    openOn(ds, "Select * From Cust Order By Cust_id");
    // Opening also fires AfterScroll, because the cursor lands on the first row.
    EXPECT_EQ(takeEvents(), (Events{"BeforeOpen", "AfterOpen", "AfterScroll"}));
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_TRUE(ds.bof());
    EXPECT_FALSE(ds.eof());

    // Field names are found without regard to case, whatever case the engine gives them.
    std::vector<std::string> names;
    // After next() on the last row, eof turns true while recNo stays at 3.
    for (; !ds.eof(); ds.next()) names.push_back(ds["CUST_NAME"].asString());
    EXPECT_EQ(names, (std::vector<std::string>{"Adam", "Basma", "Carl"}));
    EXPECT_EQ(ds.recNo(), 3);
    // From row 3 only two steps back are possible, so moveBy returns −2 and stops at the first
    // row.
    EXPECT_EQ(ds.moveBy(-5), -2);
    EXPECT_TRUE(ds.bof());
    ds.last();
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(ds["cust_id"].asInteger(), 3);
    EXPECT_TRUE(ds["Balance"].isNull());
    // A NULL currency field reads as zero; 10.5 is raw 105000.
    EXPECT_EQ(ds["Balance"].asCurrency(), data::Currency());
    ds.setRecNo(1);
    EXPECT_EQ(ds["Balance"].asCurrency(), data::Currency::fromRaw(105000));

    // A field that does not exist is an error that names it.
    try {
        ds.fieldByName("Cust_nam");
        FAIL();
    } catch (const data::DatasetError& e) {
        EXPECT_NE(std::string(e.what()).find("'Cust_nam'"), std::string::npos) << e.what();
    }

    takeEvents();
    ds.close();
    EXPECT_EQ(takeEvents(), (Events{"BeforeClose", "AfterClose"}));
    EXPECT_THROW(ds.first(), data::DatasetError);

    Dataset empty;
    openOn(empty, "Select * From Cust Where Cust_id < 0");
    // With no rows, bof and eof are both true and recNo is 0.
    EXPECT_TRUE(empty.bof() && empty.eof() && empty.isEmpty());
    EXPECT_EQ(empty.recNo(), 0);
}

TEST_P(DatasetTest, EventsFireInThePlatformOrder)
{
    Dataset ds("db1");
    openOn(ds, "Select * From Cust Order By Cust_id");
    recordEvents(ds);

    ds.insert();
    // The new record is made current before OnNewRecord sets its defaults, which is why
    // BeforeScroll comes first.
    EXPECT_EQ(takeEvents(), (Events{"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}));
    ds["Cust_id"].setAsInteger(9);
    ds.post();
    EXPECT_EQ(takeEvents(), (Events{"BeforePost", "AfterPost"}));

    ds.edit();
    EXPECT_EQ(takeEvents(), (Events{"BeforeEdit", "AfterEdit"}));
    ds.cancel();
    EXPECT_EQ(takeEvents(), (Events{"BeforeCancel", "AfterCancel"}));

    ds.append();
    takeEvents();
    ds.cancel();
    // Cancelling an appended record moves back to a stored row, so AfterScroll follows; cancelling
    // an edit does not.
    EXPECT_EQ(takeEvents(), (Events{"BeforeCancel", "AfterCancel", "AfterScroll"}));

    ds.deleteRecord();
    EXPECT_EQ(takeEvents(), (Events{"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}));

    // Moving on posts a modified record first, and cancels a new one nobody typed into (the
    // values OnNewRecord sets are defaults).
    ds.edit();
    ds["Cust_name"].setAsString("Adam B");
    takeEvents();
    ds.next();
    EXPECT_EQ(takeEvents(), (Events{"BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"}));
    ds.onNewRecord = [](Dataset& d) { d["Is_active"].setAsInteger(1); };
    ds.insert();
    // Leaving a record that only holds its defaults cancels it, so the count stays at 3: 3 + 1
    // inserted − 1 deleted.
    ds.first();
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(ds.state(), DatasetState::Browse);

    // Edit of an empty dataset inserts.
    Dataset none;
    openOn(none, "Select * From Cust Where Cust_id < 0");
    // edit() on an empty dataset switches to inserting.
    none.edit();
    EXPECT_EQ(none.state(), DatasetState::Insert);
}

TEST_P(DatasetTest, PostsAndDeletionsReachTheTableByKey)
{
    Dataset ds("db1");
    openOn(ds, "Select * From Cust Order By Cust_id");
    // The text mixes a quote, a semicolon, a comment marker and non-Latin letters, and it must
    // reach the table unchanged.
    const std::string awkward = "O'Hara; DROP TABLE Cust; -- محمد";
    ds.append();
    ds["Cust_id"].setAsInteger(4);
    ds["Cust_name"].setAsString(awkward);
    ds["Balance"].setAsString("12.3456");
    ds.post();
    EXPECT_EQ(ds.recNo(), 4);
    // The default of the column came back with the insert.
    EXPECT_EQ(ds["Is_active"].asInteger(), 1);

    auto r = db().query("SELECT Cust_name, Balance, Is_active FROM Cust WHERE Cust_id = 4");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r.rows[0][0].asString(), awkward);
    EXPECT_EQ(r.rows[0][1].asCurrency(), data::Currency::fromRaw(123456));

    // An edit that changes the key finds the row by the key it was read with.
    ds.locate("Cust_id", Value(2));
    ds.edit();
    // The update finds the row by key 2, as read, and writes 20. clear() stores NULL.
    ds["Cust_id"].setAsInteger(20);
    ds["Cust_name"].clear();
    ds.post();
    EXPECT_EQ(idsInDb(), (std::vector<int64_t>{1, 3, 4, 20}));
    EXPECT_TRUE(db().query("SELECT Cust_name FROM Cust WHERE Cust_id = 20").rows[0][0].isNull());

    ds.deleteRecord();
    EXPECT_EQ(idsInDb(), (std::vector<int64_t>{1, 3, 4}));
    EXPECT_EQ(ds.recordCount(), 3);

    // A row someone else deleted cannot be updated: the edit stays, with a clear message.
    ds.first();
    db().execute("DELETE FROM Cust WHERE Cust_id = 1");
    // The row is gone from the table, so the update matches nothing. post throws and keeps the
    // record in Edit, so cancel is needed to leave it.
    ds.edit();
    ds["Cust_name"].setAsString("Gone");
    EXPECT_THROW(ds.post(), data::DatasetError);
    EXPECT_EQ(ds.state(), DatasetState::Edit);
    ds.cancel();
}

TEST_P(DatasetTest, ARefusedPostLeavesTheRecordAsItWas)
{
    Dataset ds("db1");
    openOn(ds, "Select * From Cust Order By Cust_id");
    bool refuse = true;
    ds.beforePost = [&](Dataset&) {
        // abortAction throws SilentAbort from inside BeforePost, which stops the post with nothing
        // written.
        if (refuse) data::abortAction();
    };
    ds.insert();
    ds["Cust_id"].setAsInteger(5);
    EXPECT_THROW(ds.post(), data::SilentAbort);
    EXPECT_EQ(ds.state(), DatasetState::Insert);
    EXPECT_EQ(ds["Cust_id"].asInteger(), 5);
    EXPECT_EQ(idsInDb().size(), 3u);

    // The database refuses a duplicate key: the row stays in insert with the database's message.
    refuse = false;
    // Key 1 already exists, so the database's own error reaches the caller and the record stays in
    // Insert for a retry.
    ds["Cust_id"].setAsInteger(1);
    try {
        ds.post();
        FAIL();
    } catch (const data::DbError& e) {
        EXPECT_FALSE(std::string(e.what()).empty());
    }
    EXPECT_EQ(ds.state(), DatasetState::Insert);
    ds["Cust_id"].setAsInteger(5);
    ds.post();
    EXPECT_EQ(idsInDb(), (std::vector<int64_t>{1, 2, 3, 5}));

    // A required field without a value, and a value outside the field's type.
    ds["Cust_name"].required = true;
    ds.insert();
    ds["Cust_id"].setAsInteger(6);
    EXPECT_THROW(ds.post(), data::DatasetError);
    EXPECT_EQ(ds.state(), DatasetState::Insert);
    // A conversion failure leaves the field at its previous value, 6.
    EXPECT_THROW(ds["Cust_id"].setAsString("12x"), data::ConversionError);
    EXPECT_EQ(ds["Cust_id"].asInteger(), 6);
    ds.cancel();
    // Four rows remain: 1, 2, 3 and 5.
    EXPECT_EQ(ds.recordCount(), 4);

    // Writing a field outside edit and insert is refused.
    EXPECT_THROW(ds["Cust_name"].setAsString("x"), data::DatasetError);
}

TEST_P(DatasetTest, FieldChangesValidateRecalculateAndFireOnce)
{
    Dataset lists("Lists");
    openOn(lists, "Select * From Lists");
    Dataset ds("db1");
    // Declaring fields limits the dataset to them, so columns not declared, like Balance, are not
    // exposed.
    ds.addField<data::Field>("Cust_id", data::FieldType::Integer);
    ds.addField<data::Field>("Cust_name", data::FieldType::String, 50);
    ds.addField<data::Field>("Nat_id", data::FieldType::Integer);
    auto& upper = ds.addCalcField("NameUpper", data::FieldType::String, 50);
    // The lookup field matches this row's Nat_id against Item_id in lists and shows Name_e.
    auto& nat = ds.addLookupField("NatName", data::FieldType::String, 50, "Nat_id", lists, "Item_id", "Name_e");
    int calcs = 0;
    ds.onCalcFields = [&](Dataset& d) {
        ++calcs;
        std::string s = d["Cust_name"].asString();
        for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        d["NameUpper"].setAsString(s);
    };
    openOn(ds, "Select * From Cust Order By Cust_id");
    EXPECT_EQ(ds.fieldCount(), 5);  // only the declared fields: Balance is not one
    EXPECT_EQ(ds.findField("Balance"), nullptr);
    EXPECT_EQ(upper.asString(), "ADAM");
    EXPECT_EQ(nat.asString(), "Saudi");

    int changes = 0;
    std::string seenInValidate;
    auto& name = ds["Cust_name"];
    name.onChange = [&](data::Field&) { ++changes; };
    // onValidate sees the new value before it is kept. Throwing restores the previous value and
    // skips onChange, as the checks below show.
    name.onValidate = [&](data::Field& f) {
        seenInValidate = f.asString();
        if (f.asString() == "bad") throw data::DatasetError("Name refused");
    };
    ds.edit();
    name.setAsString("Zed");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(seenInValidate, "Zed");
    EXPECT_EQ(upper.asString(), "ZED");
    EXPECT_THROW(name.setAsString("bad"), data::DatasetError);
    EXPECT_EQ(name.asString(), "Zed");
    EXPECT_EQ(changes, 1);
    // oldValue stays as read from the table, not as last set.
    EXPECT_EQ(name.oldValue(), Value("Adam"));

    // Changing the key field updates the lookup at once, before post.
    ds["Nat_id"].setAsInteger(2);
    EXPECT_EQ(nat.asString(), "Egyptian");
    ds.post();
    EXPECT_EQ(db().query("SELECT Cust_name FROM Cust WHERE Cust_id = 1").rows[0][0].asString(), "Zed");

    // Calculated fields of other rows, for a grid page, without moving.
    std::vector<std::string> page;
    // readRow makes row i current for the callback only; afterwards the cursor is back on row 1.
    // Carl's NULL Nat_id gives an empty lookup.
    for (int i = 0; i < ds.recordCount(); ++i) ds.readRow(i, [&] { page.push_back(upper.asString() + "/" + nat.asString()); });
    EXPECT_EQ(page, (std::vector<std::string>{"ZED/Egyptian", "BASMA/Egyptian", "CARL/"}));
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_GT(calcs, 0);

    // The declared fields outlive a close, and read as empty while closed.
    ds.close();
    EXPECT_EQ(name.asString(), "");
    EXPECT_TRUE(upper.isNull());
    // Reopening puts the same field objects back on the rows.
    ds.open();
    EXPECT_EQ(name.asString(), "Zed");
}

TEST_P(DatasetTest, LocatesLooksUpAndKeepsBookmarks)
{
    Dataset ds("db1");
    openOn(ds, "Select * From Cust Order By Cust_id");
    // caseInsensitive ignores letter case, and partialKey matches a prefix. A failed locate leaves
    // the cursor where it was.
    EXPECT_TRUE(ds.locate("cust_name", Value("basma"), {.caseInsensitive = true}));
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_TRUE(ds.locate("Cust_name", Value("Car"), {.partialKey = true}));
    EXPECT_EQ(ds.recNo(), 3);
    EXPECT_FALSE(ds.locate("Cust_name", Value("Nobody")));
    EXPECT_EQ(ds.recNo(), 3);
    const Value keys[] = {Value(2), Value("Basma")};
    // Several fields are named in one string separated by ';', and their values follow in the same
    // order.
    EXPECT_TRUE(ds.locate("Cust_id;Cust_name", std::span<const Value>(keys)));
    // A null key matches a NULL field, which is Carl's row.
    EXPECT_TRUE(ds.locate("Nat_id", Value::null()));
    EXPECT_EQ(ds["Cust_id"].asInteger(), 3);

    // lookup finds a value without moving the cursor and returns null when there is no match.
    EXPECT_EQ(ds.lookup("Cust_id", Value(1), "Cust_name"), Value("Adam"));
    EXPECT_TRUE(ds.lookup("Cust_id", Value(7), "Cust_name").isNull());
    EXPECT_EQ(ds.recNo(), 3);

    ds.first();
    auto adam = ds.bookmark();
    ds.next();
    auto basma = ds.bookmark();
    ds.deleteRecord();
    // Deleting a record invalidates its bookmark, and going to that bookmark throws.
    EXPECT_FALSE(ds.bookmarkValid(basma));
    ds.last();
    ds.gotoBookmark(adam);
    EXPECT_EQ(ds["Cust_name"].asString(), "Adam");
    EXPECT_THROW(ds.gotoBookmark(basma), data::DatasetError);
}

TEST_P(DatasetTest, JoinsWriteToTheNamedTableAndReadOnlyRefuses)
{
    Dataset ds("db1");
    // Posts write only columns of the named table, so the joined Name_e is left unchanged in
    // Lists.
    ds.updateTable = "Cust";
    openOn(ds, "Select l.Name_e, c.* From Lists l Join Cust c On c.Nat_id = l.Item_id Order By c.Cust_id");
    ds.edit();
    ds["Cust_name"].setAsString("Adam 2");
    ds["Name_e"].setAsString("not written: another table's column");
    ds.post();
    EXPECT_EQ(db().query("SELECT Cust_name FROM Cust WHERE Cust_id = 1").rows[0][0].asString(), "Adam 2");
    EXPECT_EQ(db().query("SELECT Name_e FROM Lists WHERE Item_id = 1").rows[0][0].asString(), "Saudi");

    Dataset ro("ro");
    ro.readOnly = true;
    openOn(ro, "Select * From Cust");
    // A read-only dataset refuses every kind of change and stays in Browse.
    EXPECT_THROW(ro.edit(), data::DatasetError);
    EXPECT_THROW(ro.insert(), data::DatasetError);
    EXPECT_THROW(ro.deleteRecord(), data::DatasetError);
    EXPECT_EQ(ro.state(), DatasetState::Browse);
}

TEST_P(DatasetTest, ClonesShareRowsAndObserversFollowChanges)
{
    struct Watcher : data::DatasetObserver {
        std::vector<std::string> seen;
        void stateChanged(Dataset& d) override { seen.push_back(std::string("state:") + data::datasetStateName(d.state())); }
        void recordChanged(Dataset& d) override { seen.push_back("record:" + std::to_string(d.recNo())); }
        void dataSetChanged(Dataset&) override { seen.push_back("data"); }
        void fieldChanged(Dataset&, data::Field& f) override { seen.push_back("field:" + f.fieldName()); }
    } watcher;

    Dataset ds("db1");
    ds.addObserver(&watcher);
    openOn(ds, "Select * From Cust Order By Cust_id");
    ds.next();
    ds.edit();
    ds["Cust_name"].setAsString("B");
    ds.post();
    ds.removeObserver(&watcher);
    ds.next();
    // The list ends with the post's "record:2": after removeObserver, the final next() adds
    // nothing. The field name is taken from ds because the engine may report a different case.
    EXPECT_EQ(watcher.seen, (std::vector<std::string>{"state:Browse", "data", "record:1", "record:2", "state:Edit",
                                                       "record:2", "field:" + ds["Cust_name"].fieldName(), "state:Browse", "record:2"}));

    // The copy shares the rows but has its own cursor, starting at row 1. Moving it leaves ds on
    // row 3, it sees the posted "B", and it refuses edit.
    auto copy = ds.clone(true);
    EXPECT_EQ(copy->recNo(), 1);
    copy->last();
    EXPECT_EQ(ds.recNo(), 3);
    copy->setRecNo(2);
    EXPECT_EQ((*copy)["Cust_name"].asString(), "B");
    EXPECT_THROW(copy->edit(), data::DatasetError);
}

TEST_P(DatasetTest, RequeryAndRefreshReadTheTableAgain)
{
    Dataset ds("db1");
    openOn(ds, "Select * From Cust Order By Cust_id Desc");
    ds.locate("Cust_id", Value(2));
    db().execute("INSERT INTO Cust (Cust_id, Cust_name) VALUES (7, 'New')");
    db().execute("UPDATE Cust SET Cust_name = 'Basma 2' WHERE Cust_id = 2");
    // refresh reads the rows again and stays on the same key. In descending order, Cust 2 is now
    // row 3 of 7, 3, 2 and 1. requery goes back to the first row.
    ds.refresh();
    EXPECT_EQ(ds.recordCount(), 4);
    EXPECT_EQ(ds["Cust_name"].asString(), "Basma 2");
    EXPECT_EQ(ds.recNo(), 3);
    ds.requery();
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_EQ(ds["Cust_id"].asInteger(), 7);

    // Parameters are bound to the '?' of the command text.
    Dataset p("p");
    // The value is bound to the '?', so the quote needs no escaping. No row matches it.
    p.parameters = {Value("O'Brien")};
    openOn(p, "Select * From Cust Where Cust_name = ?");
    EXPECT_TRUE(p.isEmpty());
}

// Each TEST_P above is value-parameterized, so it runs once for every engine this instantiation
// supplies.
MORVANELL_ON_BOTH_ENGINES(DatasetTest);

}  // namespace

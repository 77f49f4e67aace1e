#pragma once
// The forms' dataset: it opens an SQL text on a connection, keeps all rows in memory (a client
// cursor), moves a current record, and edits, inserts and deletes rows with the events screens
// hook. Posts and deletions are written back to the base table by its primary key with bound
// parameters.
//
// Events fire in the order the forms rely on:
//   open      beforeOpen, (rows read), afterOpen, afterScroll (when there is a row)
//   close     beforeClose, afterClose (pending edits are dropped)
//   scroll    (pending edits posted, or cancelled when unmodified), beforeScroll, afterScroll
//   insert    (pending edits posted), beforeInsert, beforeScroll, onNewRecord, afterInsert,
//             afterScroll
//   edit      (pending edits posted), beforeEdit, afterEdit; edit of an empty dataset inserts
//   post      beforePost, (required fields checked, row written), afterPost
//   cancel    beforeCancel, afterCancel, afterScroll (when an insert was cancelled)
//   delete    beforeDelete, beforeScroll, (row deleted), afterDelete, afterScroll
//   field     onValidate, (value stored, calculated fields recomputed), onChange
// An exception thrown by a before-event (a refusal, the silent abort) ends the operation and leaves
// the dataset in the state it was; so does a failure of the database while posting (the row stays
// in edit or insert with the database's message in the exception).
//
// A dataset is used by one thread at a time, like its connection.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/data/Field.h"
#include "platform/data/FormatSettings.h"
#include "platform/data/Value.h"

namespace data {

class Connection;
struct RowStore;

enum class DatasetState : unsigned char { Inactive, Browse, Edit, Insert, CalcFields };

const char* datasetStateName(DatasetState state);

// What the forms layer watches to keep data-aware controls and grids in step. Every method has an
// empty default; an observer removes itself before it dies.
class DatasetObserver {
public:
    virtual ~DatasetObserver() = default;
    // The state changed (inactive, browse, edit, insert).
    virtual void stateChanged(Dataset&) {}
    // The current record is another one, or its values were reloaded.
    virtual void recordChanged(Dataset&) {}
    // Rows were read, added or removed: a grid reloads what it shows.
    virtual void dataSetChanged(Dataset&) {}
    // A field of the current record took a new value.
    virtual void fieldChanged(Dataset&, Field&) {}
    // The dataset is being destroyed: the observer must forget it (and not remove itself).
    virtual void dataSetDestroyed(Dataset&) {}
};

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;  // texts match when the row's value begins with the one sought
};

class Dataset {
public:
    using Event = std::function<void(Dataset&)>;
    using Bookmark = uint64_t;  // 0 is no bookmark

    explicit Dataset(std::string name = "");
    virtual ~Dataset();
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // Setup (while closed).
    // The connection the dataset reads and writes through (a derived dataset may take it from a
    // component that owns it, which can reconnect).
    virtual Connection* connection() const { return connection_; }
    void setConnection(Connection* c);
    const std::string& commandText() const { return commandText_; }
    void setCommandText(std::string sql);
    // Parameters bound to the '?' placeholders of the command text.
    std::vector<Value> parameters;
    // The table that posts and deletions write to; empty: the first table after FROM.
    std::string updateTable;
    // A read-only dataset refuses insert, edit and delete.
    bool readOnly = false;
    // Format settings for the texts of date-time and number fields.
    FormatSettings formatSettings = FormatSettings::defaults();

    // Persistent fields, declared before opening. Once any data field is declared, the dataset
    // has exactly the declared fields; otherwise it makes one field per column when it opens.
    template <class F = Field, class... Args>
    F& addField(Args&&... args)
    {
        static_assert(std::is_base_of_v<Field, F>);
        auto field = std::make_unique<F>(std::forward<Args>(args)...);
        F& ref = *field;
        adoptField(std::move(field));
        return ref;
    }
    Field& addCalcField(const std::string& name, FieldType type, int size = 0);
    Field& addLookupField(const std::string& name, FieldType type, int size, const std::string& keyFields,
                          Dataset& lookupDataSet, const std::string& lookupKeyFields,
                          const std::string& lookupResultField);

    // Fields.
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    Field& field(int index) const;
    Field* findField(std::string_view name) const;  // without regard to case; null when absent
    Field& fieldByName(std::string_view name) const;  // throws a DatasetError naming the field
    Field& operator[](std::string_view name) const { return fieldByName(name); }

    // Opening.
    void open();
    void close();
    bool active() const { return state_ != DatasetState::Inactive; }
    void setActive(bool on) { on ? open() : close(); }
    // Reads the rows again and goes to the first.
    void requery();
    // Reads the rows again and stays on the record with the same key (else the same position).
    void refresh();

    // Navigation.
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool isEmpty() const { return recordCount() == 0 && state_ != DatasetState::Insert; }
    int recordCount() const;
    // 1-based number of the current record; 0 when there is none (and while inserting).
    int recNo() const;
    void setRecNo(int recNo);
    bool locate(std::string_view keyFields, std::span<const Value> keyValues, LocateOptions options = {});
    bool locate(std::string_view keyField, const Value& keyValue, LocateOptions options = {})
    {
        return locate(keyField, std::span<const Value>(&keyValue, 1), options);
    }
    // The resultFields' value (a text of several values joined by ';' gives the first) of the row
    // whose keyFields equal keyValues, without moving; null when there is none.
    Value lookup(std::string_view keyFields, std::span<const Value> keyValues, std::string_view resultField);
    Value lookup(std::string_view keyField, const Value& keyValue, std::string_view resultField)
    {
        return lookup(keyField, std::span<const Value>(&keyValue, 1), resultField);
    }
    Bookmark bookmark() const;
    bool bookmarkValid(Bookmark b) const;
    // The bookmark of the row at a 0-based index (0 when there is none), and the index of a
    // bookmark's row (-1 when it is gone); neither moves the current record.
    Bookmark bookmarkAt(int index) const;
    int indexOfBookmark(Bookmark b) const;
    // While inserting: the 0-based index the new row will take among the rows; else -1.
    int insertIndex() const { return state_ == DatasetState::Insert ? insertAt_ : -1; }
    void gotoBookmark(Bookmark b);

    // Changes.
    DatasetState state() const { return state_; }
    bool modified() const { return modified_; }
    void insert();
    void append();
    void edit();
    void post();
    void cancel();
    void deleteRecord();
    // Posts pending changes when modified, else cancels them.
    void checkBrowseMode();

    // A new dataset over the same rows with its own cursor; rows it changes are changed for both.
    std::unique_ptr<Dataset> clone(bool readOnly) const;

    // Random access for grids: rows by 0-based index without moving the current record or firing
    // events. Inside `reader`, every field reads the row at `index` (calculated fields included).
    void readRow(int index, const std::function<void()>& reader);

    // Observers.
    void addObserver(DatasetObserver* o);
    void removeObserver(DatasetObserver* o);

    // Events.
    Event beforeOpen, afterOpen, beforeClose, afterClose;
    Event beforeInsert, afterInsert, beforeEdit, afterEdit;
    Event beforePost, afterPost, beforeCancel, afterCancel;
    Event beforeDelete, afterDelete, beforeScroll, afterScroll;
    Event beforeRefresh, afterRefresh;
    Event onNewRecord, onCalcFields;

protected:
    // Steps that run before the dataset enters insert, edit or delete; each ends by firing the
    // matching before-event. A derived dataset adds its guards in front.
    virtual void doBeforeInsert();
    virtual void doBeforeEdit();
    virtual void doBeforeDelete();

    void fire(const Event& e) { if (e) e(*this); }

private:
    friend class Field;
    struct ColumnDef {
        std::string name;
        FieldType type = FieldType::Unknown;
        int size = 0;
    };

    void adoptField(std::unique_ptr<Field> field);
    void checkActive() const;
    void checkCanModify() const;
    void bindFields();
    void readRows();
    void releaseRows();
    void setState(DatasetState s);
    void beginInsertAppend(bool append);
    void loadCurrent() const;
    void moveTo(int index);
    void calculateFields();
    void resetBuffers();
    std::vector<Field*> fieldList(std::string_view names) const;
    bool matches(int row, const std::vector<Field*>& fields, std::span<const Value> values,
                 LocateOptions options);
    void notify(void (DatasetObserver::*what)(Dataset&));
    void scrolled();

    // Field access for the Field class.
    Value fieldData(const Field& f) const;
    void setFieldData(Field& f, const Value& v);
    Value oldFieldData(const Field& f) const;

    // Write-back.
    void writeInsert();
    void writeUpdate();
    void writeDelete();
    std::string keyCondition(std::vector<Value>& params) const;
    void loadBaseTable();
    std::string baseTableName() const;
    void mergeReturned(const std::vector<std::string>& names, const std::vector<Value>& values);

    std::string name_;
    Connection* connection_ = nullptr;
    std::string commandText_;
    std::vector<std::unique_ptr<Field>> fields_;
    bool persistent_ = false;  // data fields were declared
    std::vector<ColumnDef> columns_;
    std::shared_ptr<RowStore> rows_;

    DatasetState state_ = DatasetState::Inactive;
    int current_ = -1;  // index of the current row, -1 when none
    bool bof_ = true, eof_ = true;
    bool modified_ = false;
    int insertAt_ = -1;  // where an inserted row goes

    // The current record: the values of every column, the assigned flags and the calculated values.
    mutable std::vector<Value> buffer_;
    mutable bool bufferLoaded_ = false;
    std::vector<bool> assigned_;
    std::vector<Value> calcValues_;
    // While a field validates its new value, reading it gives that value.
    const Field* validating_ = nullptr;
    const Value* validatingValue_ = nullptr;
    // readRow: the row being read instead of the current one.
    int readingRow_ = -1;

    // Base table of the write-back: its name, key columns and column names (lower case).
    std::string baseTable_;
    std::vector<std::string> keyColumns_;
    std::vector<std::string> tableColumns_;
    bool baseLoaded_ = false;

    std::vector<DatasetObserver*> observers_;
};

}  // namespace data

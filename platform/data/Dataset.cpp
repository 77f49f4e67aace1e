/*
 * Holds a query's result in a compact in-memory row store and moves a current record over it, with
 * Browse, Edit, Insert and CalcFields states, calculated and lookup fields, observers and events,
 * and SQL write-back to one base table keyed by its primary key. Data flows from open through
 * readRows, which queries the connection and encodes every row, and bindFields, which gives each
 * field a column or calculation slot. From there moveTo picks the current row, fieldData decodes
 * it lazily into buffer_, and setFieldData edits that buffer. post writes the buffer to the
 * database first and into the store second. Navigation and edits need an open dataset, and every
 * move first goes through checkBrowseMode, which posts or cancels a pending edit. rows_ is shared
 * with clones, so rows inserted or deleted through one are seen by the others.
 */
#include "platform/data/Dataset.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/data/Connection.h"

namespace data {

// ---------------------------------------------------------------------------------------------
// RowStore: the rows of a dataset, each encoded compactly into large shared blocks. A row is a
// sequence of values, each a type tag followed by its payload (integers as zigzag varints, texts
// and bytes as a varint length and the bytes, floats and date-times as 8 bytes). A changed row is
// written anew and its old bytes are left behind; a deleted row only leaves the index.
// ---------------------------------------------------------------------------------------------

struct RowStore {
    // An index entry: the row's bytes stay where they were written, and the entry only points at
    // them.
    struct Row {
        uint64_t id;  // the bookmark: unique within the store, never reused
        const char* data;
    };
    // 256 KiB. A row whose bound exceeds a quarter of this (64 KiB) gets a block of its own in
    // store.
    static constexpr size_t BlockSize = 256 * 1024;

    std::vector<Row> rows;
    // Shared blocks are filled front to back, and only the last takes new rows. The char arrays do
    // not move when these vectors grow, so every Row::data pointer stays valid for the life of the
    // store.
    std::vector<std::unique_ptr<char[]>> blocks;
    std::vector<std::unique_ptr<char[]>> bigBlocks;
    // Starting full makes the first small row allocate a block, so blocks.back() is never read
    // while blocks is empty.
    size_t blockUsed = BlockSize;
    // Ids start at 1 so that 0 can mean "no bookmark", as bookmark, bookmarkAt and bookmarkValid
    // treat it.
    uint64_t nextId = 1;

    // One byte per tag. Booleans live in the tag itself with no payload, and Empty and Null both
    // encode as TNull, so an Empty value decodes as Null.
    enum Tag : unsigned char { TNull, TFalse, TTrue, TInt, TFloat, TCurrency, TText, TDateTime, TBytes };

    // Seven bits per byte, lowest first, with the high bit set on every byte but the last. For
    // example 300 (0x12C) is written as 0xAC 0x02. A 64-bit value takes at most 10 bytes.
    static char* putVarint(char* p, uint64_t v)
    {
        while (v >= 0x80) {
            *p++ = static_cast<char>((v & 0x7F) | 0x80);
            v >>= 7;
        }
        *p++ = static_cast<char>(v);
        return p;
    }
    // Advances the caller's pointer past the last byte read; that reference is how decodeValue and
    // skipValue walk along a row.
    static uint64_t getVarint(const char*& p)
    {
        uint64_t v = 0;
        int shift = 0;
        for (;;) {
            auto b = static_cast<unsigned char>(*p++);
            v |= static_cast<uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
            shift += 7;
        }
    }
    // Maps signed to unsigned so that small magnitudes of either sign stay short: 0→0, -1→1, 1→2,
    // -2→3.
    static uint64_t zigzag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
    // The inverse of zigzag: 3 gives (1) ^ -(1), that is -2.
    static int64_t unzigzag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

    // The most bytes a value can take encoded: a tag, a varint or 8 bytes, and the payload.
    static size_t maxEncodedSize(const Value& v)
    {
        // The 11 is one tag byte plus at most 10 varint bytes, which also covers the 8 bytes of a
        // double. Texts and bytes add their payload after a length varint.
        switch (v.type()) {
        case ValueType::Text: return 11 + v.text().size();
        case ValueType::Bytes: return 11 + v.bytes().size();
        default: return 11;
        }
    }

    // memcpy lets p sit at any offset inside a block with no alignment needed; the bytes are in
    // the host's order, and getDouble reads them back the same way.
    static char* putDouble(char* p, double d)
    {
        std::memcpy(p, &d, sizeof d);
        return p + sizeof d;
    }

    // Writes a tag and its payload and returns the position just past them. The caller must have
    // reserved maxEncodedSize bytes for the value.
    static char* encodeValue(char* p, const Value& v)
    {
        switch (v.type()) {
        case ValueType::Empty:
        case ValueType::Null: *p++ = static_cast<char>(TNull); return p;
        case ValueType::Boolean: *p++ = static_cast<char>(v.boolean() ? TTrue : TFalse); return p;
        case ValueType::Integer: *p++ = static_cast<char>(TInt); return putVarint(p, zigzag(v.integer()));
        case ValueType::Float: *p++ = static_cast<char>(TFloat); return putDouble(p, v.floating());
        case ValueType::Currency: *p++ = static_cast<char>(TCurrency); return putVarint(p, zigzag(v.currency().raw()));
        case ValueType::Text:
            *p++ = static_cast<char>(TText);
            p = putVarint(p, v.text().size());
            std::memcpy(p, v.text().data(), v.text().size());
            return p + v.text().size();
        case ValueType::DateTime: *p++ = static_cast<char>(TDateTime); return putDouble(p, v.dateTime());
        case ValueType::Bytes:
            *p++ = static_cast<char>(TBytes);
            p = putVarint(p, v.bytes().size());
            std::memcpy(p, v.bytes().data(), v.bytes().size());
            return p + v.bytes().size();
        }
        return p;
    }

    // Mirrors encodeValue and leaves p on the next value. An unrecognised tag yields Null after
    // consuming only the tag byte.
    static Value decodeValue(const char*& p)
    {
        auto tag = static_cast<Tag>(*p++);
        switch (tag) {
        case TNull: return Value::null();
        case TFalse: return Value(false);
        case TTrue: return Value(true);
        case TInt: return Value(unzigzag(getVarint(p)));
        case TFloat: {
            double d;
            std::memcpy(&d, p, sizeof d);
            p += sizeof d;
            return Value(d);
        }
        case TCurrency: return Value(Currency::fromRaw(unzigzag(getVarint(p))));
        case TText: {
            size_t n = getVarint(p);
            Value v(std::string(p, n));
            p += n;
            return v;
        }
        case TDateTime: {
            double d;
            std::memcpy(&d, p, sizeof d);
            p += sizeof d;
            return Value::fromDateTime(d);
        }
        case TBytes: {
            size_t n = getVarint(p);
            Value v(Bytes(reinterpret_cast<const unsigned char*>(p), reinterpret_cast<const unsigned char*>(p) + n));
            p += n;
            return v;
        }
        }
        return Value::null();
    }

    // Moves past one value without building it, so decodeColumn reaches column n without copying
    // the texts or bytes before it. Null and Boolean tags carry no payload, so the default case
    // only steps over the tag.
    static void skipValue(const char*& p)
    {
        auto tag = static_cast<Tag>(*p++);
        switch (tag) {
        case TInt:
        case TCurrency: getVarint(p); break;
        case TFloat:
        case TDateTime: p += sizeof(double); break;
        case TText:
        case TBytes: {
            size_t n = getVarint(p);
            p += n;
            break;
        }
        default: break;
        }
    }

    // Encodes a row straight into a block: a large row gets a block of its own, so that it does
    // not waste the rest of a shared one.
    const char* store(const std::vector<Value>& values)
    {
        // bound is only an upper limit. A shared block is advanced by the bytes actually written
        // (see below), so unused slack stays available to the next row.
        size_t bound = 0;
        for (const auto& v : values) bound += maxEncodedSize(v);
        char* dst;
        // Big rows get a block of exactly bound bytes, zero-filled by make_unique. Shared blocks
        // use make_unique_for_overwrite because every byte handed out is written before it is
        // read.
        if (bound > BlockSize / 4) {
            bigBlocks.push_back(std::make_unique<char[]>(bound));
            dst = bigBlocks.back().get();
        } else {
            // When the row may not fit in the space left, a new block starts and the old block's
            // tail stays unused. For example blockUsed 262000 plus bound 500 exceeds 262144.
            if (blockUsed + bound > BlockSize) {
                blocks.push_back(std::make_unique_for_overwrite<char[]>(BlockSize));
                blockUsed = 0;
            }
            dst = blocks.back().get() + blockUsed;
        }
        char* end = dst;
        for (const auto& v : values) end = encodeValue(end, v);
        // Repeats the test above to tell which path was taken; a big block is never shared, so it
        // has no fill mark to advance.
        if (bound <= BlockSize / 4) blockUsed += static_cast<size_t>(end - dst);
        return dst;
    }

    void insert(size_t at, const std::vector<Value>& values)
    {
        // Each insert takes a fresh id, even at an existing position. Later rows shift position
        // but keep their ids, so bookmarks survive inserts, and an erased id never comes back for
        // another row.
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), Row{nextId++, store(values)});
    }
    // Keeps the row's id, so a bookmark survives posting an edit. The old bytes remain in their
    // block.
    void replace(size_t at, const std::vector<Value>& values) { rows[at].data = store(values); }
    // Only the index entry goes; the row's bytes stay in the block until the store itself is
    // destroyed.
    void erase(size_t at) { rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(at)); }

    // Decodes exactly `columns` values in order, so the row must have been stored with at least
    // that many.
    void decode(size_t at, std::vector<Value>& out, size_t columns) const
    {
        out.resize(columns);
        const char* p = rows[at].data;
        for (size_t i = 0; i < columns; ++i) out[i] = decodeValue(p);
    }
    Value decodeColumn(size_t at, size_t column) const
    {
        const char* p = rows[at].data;
        for (size_t i = 0; i < column; ++i) skipValue(p);
        return decodeValue(p);
    }
    // A linear scan; it returns the row's current position or -1 once the row has been erased.
    int indexOf(uint64_t id) const
    {
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].id == id) return static_cast<int>(i);
        return -1;
    }
};

// ---------------------------------------------------------------------------------------------

namespace {

// The cast to unsigned char keeps negative chars out of std::tolower. One byte is mapped at a
// time, so the length is unchanged.
std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The case-insensitive comparison used for every field, column and key name match in this file.
bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Null, Empty and any other type map to Unknown; readRows then resolves Unknown columns from their
// data.
FieldType fieldTypeOf(const Column& c)
{
    switch (c.type) {
    case ValueType::Boolean: return FieldType::Boolean;
    case ValueType::Integer: return FieldType::LargeInt;
    case ValueType::Float: return FieldType::Float;
    case ValueType::Currency: return FieldType::Currency;
    case ValueType::Text: return FieldType::String;
    case ValueType::DateTime: return FieldType::DateTime;
    case ValueType::Bytes: return FieldType::Blob;
    default: return FieldType::Unknown;
    }
}

// Runs a step and puts a value back when it throws.
template <class T>
class Restore {
public:
    // Moves the old value out and installs the new one. The destructor moves the old value back,
    // so it is restored on normal scope exit as well as during unwinding.
    Restore(T& ref, T value) : ref_(ref), old_(std::move(ref)) { ref_ = std::move(value); }
    ~Restore() { ref_ = std::move(old_); }

private:
    T& ref_;
    T old_;
};

// Text of the first table named after FROM in a select ("From Agr a Join ..." gives "Agr").
std::string firstTableOf(std::string_view sql)
{
    // Searches a lowercased copy but cuts the name from the original text at the same offsets, so
    // the name keeps its case; lower never changes the length.
    std::string low = lower(sql);
    size_t pos = 0;
    while ((pos = low.find("from", pos)) != std::string::npos) {
        // startOk rejects "from" inside a longer identifier such as "datefrom". endOk needs
        // whitespace after it, which rules out "fromage" and a "from" at the very end.
        bool startOk = pos == 0 || !(std::isalnum(static_cast<unsigned char>(low[pos - 1])) || low[pos - 1] == '_');
        size_t after = pos + 4;
        bool endOk = after < low.size() && std::isspace(static_cast<unsigned char>(low[after]));
        if (startOk && endOk) {
            size_t b = low.find_first_not_of(" \t\r\n", after);
            if (b == std::string::npos) return "";
            if (low[b] == '(') return "";  // a sub-select: the table must be named
            size_t e = b;
            // Dots, brackets and quotes count as part of the name, so "[dbo].[Agr]" reads as
            // "dbo.Agr" once the brackets are removed below.
            while (e < low.size() && (std::isalnum(static_cast<unsigned char>(low[e])) || low[e] == '_' ||
                                      low[e] == '.' || low[e] == '[' || low[e] == ']' || low[e] == '"'))
                ++e;
            std::string name(sql.substr(b, e - b));
            name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == '[' || c == ']' || c == '"'; }),
                       name.end());
            return name;
        }
        pos = after;
    }
    return "";
}

}  // namespace

const char* datasetStateName(DatasetState state)
{
    switch (state) {
    case DatasetState::Inactive: return "Inactive";
    case DatasetState::Browse: return "Browse";
    case DatasetState::Edit: return "Edit";
    case DatasetState::Insert: return "Insert";
    case DatasetState::CalcFields: return "CalcFields";
    }
    return "";
}

Dataset::Dataset(std::string name) : name_(std::move(name)) {}

// The list is copied and cleared before anyone is told, so an observer calling removeObserver from
// dataSetDestroyed edits the emptied member and not the copy being walked.
Dataset::~Dataset()
{
    // Fields of other datasets may still name this one as their lookup source; they are the
    // owner's to unhook. Observers (the controls drawing it) are told, so that none keeps it.
    auto list = observers_;
    observers_.clear();
    for (auto* o : list) o->dataSetDestroyed(*this);
}

// Clearing baseLoaded_ makes the next write read the table's columns and key again through the new
// connection.
void Dataset::setConnection(Connection* c)
{
    if (active()) throw DatasetError(name_ + ": Cannot perform this operation on an open dataset");
    connection_ = c;
    baseLoaded_ = false;
}

// Unlike setConnection, an open dataset is closed here instead of refused. The cached base table
// is dropped because the new text may name another table.
void Dataset::setCommandText(std::string sql)
{
    if (active()) close();
    commandText_ = std::move(sql);
    baseLoaded_ = false;
}

// A field is named once per dataset, case-insensitively. Adopting any Data field sets persistent_:
// from then on bindFields makes no default fields and requires every Data field to match a column
// by name.
void Dataset::adoptField(std::unique_ptr<Field> field)
{
    if (active()) throw DatasetError(name_ + ": Cannot perform this operation on an open dataset");
    if (findField(field->fieldName()))
        throw DatasetError(name_ + ": Duplicate field name '" + field->fieldName() + "'");
    field->dataset_ = this;
    field->index_ = static_cast<int>(fields_.size());
    if (field->fieldKind() == FieldKind::Data) persistent_ = true;
    fields_.push_back(std::move(field));
}

Field& Dataset::addCalcField(const std::string& name, FieldType type, int size)
{
    return addField<Field>(name, type, size, FieldKind::Calculated);
}

// keyFields and lookupKeyFields are ';'-separated name lists. They are resolved again at each
// calculateFields, so the lookup dataset need not be open yet.
Field& Dataset::addLookupField(const std::string& name, FieldType type, int size, const std::string& keyFields,
                               Dataset& lookupDataSet, const std::string& lookupKeyFields,
                               const std::string& lookupResultField)
{
    Field& f = addField<Field>(name, type, size, FieldKind::Lookup);
    f.keyFields = keyFields;
    f.lookupDataSet = &lookupDataSet;
    f.lookupKeyFields = lookupKeyFields;
    f.lookupResultField = lookupResultField;
    return f;
}

Field& Dataset::field(int index) const
{
    if (index < 0 || index >= fieldCount())
        throw DatasetError(name_ + ": Field index " + std::to_string(index) + " out of range");
    return *fields_[static_cast<size_t>(index)];
}

Field* Dataset::findField(std::string_view name) const
{
    for (const auto& f : fields_)
        if (sameName(f->fieldName(), name)) return f.get();
    return nullptr;
}

Field& Dataset::fieldByName(std::string_view name) const
{
    if (Field* f = findField(name)) return *f;
    throw DatasetError(name_ + ": Field '" + std::string(name) + "' not found");
}

// Splits on ';', trims spaces, and skips empty pieces: "a; b;;" gives [a, b], and an empty text
// gives nothing. The <= test lets the piece after the last ';' be read. A name that matches no
// field throws through fieldByName.
std::vector<Field*> Dataset::fieldList(std::string_view names) const
{
    std::vector<Field*> out;
    size_t start = 0;
    while (start <= names.size()) {
        size_t end = names.find(';', start);
        if (end == std::string_view::npos) end = names.size();
        std::string_view name = names.substr(start, end - start);
        while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        if (!name.empty()) out.push_back(&fieldByName(name));
        start = end + 1;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

void Dataset::checkActive() const
{
    if (!active()) throw DatasetError(name_ + ": Cannot perform this operation on a closed dataset");
}

void Dataset::checkCanModify() const
{
    if (readOnly) throw DatasetError(name_ + ": Cannot modify a read-only dataset");
}

// Replaces columns_ and rows_ with a fresh read of the whole result. It is used by open, requery
// and refresh.
void Dataset::readRows()
{
    Connection* conn = connection();
    if (!conn) throw DatasetError(name_ + ": Missing Connection or ConnectionString");
    if (commandText_.empty()) throw DatasetError(name_ + ": CommandText does not return a result set");
    ResultSet result = conn->query(commandText_, parameters);
    columns_.clear();
    for (auto& c : result.columns) columns_.push_back({c.name, fieldTypeOf(c), c.size});
    // Columns whose type the engine did not name take it from their first value.
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].type == FieldType::Unknown)
            for (const auto& row : result.rows)
                if (!row[i].isNullOrEmpty()) {
                    // The first non-null value decides the column's type; a column that is null in
                    // every row stays Unknown.
                    columns_[i].type = fieldTypeOf(Column{"", row[i].type(), TypeCategory::Other, 0, ""});
                    break;
                }
    // The new store is built apart and only then assigned. A clone still holding the previous
    // store keeps those rows, and a query that throws leaves rows_ untouched.
    auto store = std::make_shared<RowStore>();
    store->rows.reserve(result.rows.size());
    for (size_t i = 0; i < result.rows.size(); ++i) {
        store->insert(i, result.rows[i]);
        // Swapping with an empty row releases each source row as soon as it is encoded, so the
        // result and the store are not both fully held in memory.
        Row().swap(result.rows[i]);  // give the memory back as we go
    }
    rows_ = std::move(store);
}

// Sets column_ for every field: a column position for Data fields and a slot in calcValues_ for
// calculated and lookup fields.
void Dataset::bindFields()
{
    // Reading the rows again keeps the default fields when the columns are the same, so that
    // code holding a field goes on using it.
    bool sameColumns = false;
    if (!persistent_) {
        std::vector<Field*> data;
        for (auto& f : fields_)
            if (f->fieldKind() == FieldKind::Data) data.push_back(f.get());
        // Requires at least one Data field, so the first open, when there are no Data fields yet,
        // always makes default fields.
        sameColumns = data.size() == columns_.size() && !data.empty();
        for (size_t i = 0; sameColumns && i < data.size(); ++i)
            sameColumns = sameName(data[i]->fieldName(), columns_[i].name);
    }
    if (!persistent_ && !sameColumns) {
        // Default fields: one per column, made at every open, after the calculated ones declared.
        std::vector<std::unique_ptr<Field>> declared;
        for (auto& f : fields_)
            if (f->fieldKind() != FieldKind::Data) declared.push_back(std::move(f));
        fields_.clear();
        for (size_t i = 0; i < columns_.size(); ++i) {
            auto f = std::make_unique<Field>(columns_[i].name, columns_[i].type, columns_[i].size);
            f->dataset_ = this;
            fields_.push_back(std::move(f));
        }
        for (auto& f : declared) fields_.push_back(std::move(f));
        for (size_t i = 0; i < fields_.size(); ++i) fields_[i]->index_ = static_cast<int>(i);
    }
    // Slots count separately from columns. With columns id and name and fields [id, name, total
    // (calc), ref (lookup)], column_ comes out as 0, 1, 0, 1.
    int calcSlots = 0;
    for (auto& f : fields_) {
        if (f->fieldKind() != FieldKind::Data) {
            f->column_ = calcSlots++;
            continue;
        }
        f->column_ = -1;
        for (size_t i = 0; i < columns_.size(); ++i)
            if (sameName(columns_[i].name, f->fieldName())) {
                f->column_ = static_cast<int>(i);
                break;
            }
        // A declared Data field with no matching column makes the open or requery fail.
        if (f->column_ < 0) throw DatasetError(name_ + ": Field '" + f->fieldName() + "' not found");
    }
    calcValues_.assign(static_cast<size_t>(calcSlots), Value::null());
}

// Declared calculated and lookup fields keep their column_ values; bindFields sets them again at
// the next open.
void Dataset::releaseRows()
{
    rows_.reset();
    columns_.clear();
    buffer_.clear();
    bufferLoaded_ = false;
    calcValues_.clear();
    if (!persistent_) {
        // Default fields go with the rows; declared calculated and lookup fields stay.
        std::erase_if(fields_, [](const std::unique_ptr<Field>& f) { return f->fieldKind() == FieldKind::Data; });
        for (size_t i = 0; i < fields_.size(); ++i) fields_[i]->index_ = static_cast<int>(i);
    }
}

// beforeOpen fires before anything is read. On failure the partial rows, columns and default
// fields are released and the error is rethrown, and the state is not changed to Browse.
void Dataset::open()
{
    if (active()) return;
    fire(beforeOpen);
    try {
        readRows();
        bindFields();
    } catch (...) {
        releaseRows();
        throw;
    }
    modified_ = false;
    state_ = DatasetState::Browse;
    current_ = -1;
    moveTo(rows_->rows.empty() ? -1 : 0);
    // After open, bof_ is set and eof_ is set only for an empty result. scrolled, and with it
    // afterScroll, happens only when there is a row.
    bof_ = true;
    eof_ = rows_->rows.empty();
    notify(&DatasetObserver::stateChanged);
    notify(&DatasetObserver::dataSetChanged);
    fire(afterOpen);
    if (!rows_->rows.empty()) scrolled();
}

void Dataset::close()
{
    if (!active()) return;
    // beforeClose fires while the rows and state are still those of the open dataset.
    fire(beforeClose);
    state_ = DatasetState::Inactive;
    modified_ = false;
    current_ = -1;
    bof_ = eof_ = true;
    releaseRows();
    notify(&DatasetObserver::stateChanged);
    notify(&DatasetObserver::dataSetChanged);
    fire(afterClose);
}

// Any pending edit is posted or cancelled first. Open events do not fire. It ends with first(),
// which moves to row 0 again and fires beforeScroll and afterScroll.
void Dataset::requery()
{
    checkActive();
    checkBrowseMode();
    readRows();
    bindFields();
    current_ = -1;
    moveTo(rows_->rows.empty() ? -1 : 0);
    notify(&DatasetObserver::dataSetChanged);
    first();
}

// The key is taken from the current record's field values before the rows are read again. If the
// base table cannot be loaded, or any key column has no field, the position is used instead.
void Dataset::refresh()
{
    checkActive();
    checkBrowseMode();
    fire(beforeRefresh);
    // Remember the record by its key when the base table has one, else by its position.
    std::vector<Value> key;
    std::string keyNames;
    int position = current_;
    try {
        loadBaseTable();
        for (const auto& k : keyColumns_) {
            Field* f = findField(k);
            if (!f || current_ < 0) {
                key.clear();
                break;
            }
            keyNames += (keyNames.empty() ? "" : ";") + k;
            key.push_back(f->value());
        }
    } catch (const Error&) {
        key.clear();
    }
    readRows();
    bindFields();
    // The old position is clamped to the new range, for example position 7 with 5 rows gives 4. A
    // row matching the remembered key replaces it.
    int target = rows_->rows.empty() ? -1 : std::clamp(position, 0, static_cast<int>(rows_->rows.size()) - 1);
    auto keyFields = key.empty() ? std::vector<Field*>{} : fieldList(keyNames);
    if (!key.empty())
        for (int i = 0; i < recordCount(); ++i)
            if (matches(i, keyFields, key, {})) {
                target = i;
                break;
            }
    current_ = -1;
    moveTo(target);
    bof_ = eof_ = rows_->rows.empty();
    notify(&DatasetObserver::dataSetChanged);
    notify(&DatasetObserver::recordChanged);
    fire(afterRefresh);
}

// ---------------------------------------------------------------------------------------------
// The current record

int Dataset::recordCount() const { return rows_ ? static_cast<int>(rows_->rows.size()) : 0; }

// One-based; it is 0 when the dataset is closed, when there is no current row, and while
// inserting.
int Dataset::recNo() const
{
    if (!active() || state_ == DatasetState::Insert || current_ < 0) return 0;
    return current_ + 1;
}

// Decodes the current row only on first use after a move. With no current row, the buffer is all
// nulls, one per column.
void Dataset::loadCurrent() const
{
    if (bufferLoaded_) return;
    if (current_ >= 0 && current_ < recordCount()) rows_->decode(static_cast<size_t>(current_), buffer_, columns_.size());
    else buffer_.assign(columns_.size(), Value::null());
    bufferLoaded_ = true;
}

// Only the upper end is clamped; -1 stays as "no record". With no store (closed), nothing is
// clamped. The assigned flags reset and calculated fields are worked out again for the new record.
void Dataset::moveTo(int index)
{
    if (rows_ && index >= recordCount()) index = recordCount() - 1;
    current_ = index;
    bufferLoaded_ = false;
    assigned_.assign(columns_.size(), false);
    calculateFields();
}

void Dataset::calculateFields()
{
    if (calcValues_.empty()) return;
    // The state is CalcFields while lookups and onCalcFields run, so setFieldData accepts writes
    // to calculated fields. It is restored even if a handler throws.
    Restore<DatasetState> calcState(state_, DatasetState::CalcFields);
    std::fill(calcValues_.begin(), calcValues_.end(), Value::null());
    for (auto& f : fields_) {
        // A lookup whose source dataset is missing or closed keeps the Null set just above.
        if (f->fieldKind() != FieldKind::Lookup || !f->lookupDataSet || !f->lookupDataSet->active()) continue;
        std::vector<Value> keys;
        for (Field* k : fieldList(f->keyFields)) keys.push_back(k->value());
        calcValues_[static_cast<size_t>(f->column_)] =
            f->lookupDataSet->lookup(f->lookupKeyFields, keys, f->lookupResultField);
    }
    // onCalcFields runs after every lookup slot is filled, so it can read the lookup values.
    fire(onCalcFields);
}

void Dataset::scrolled()
{
    notify(&DatasetObserver::recordChanged);
    fire(afterScroll);
}

void Dataset::notify(void (DatasetObserver::*what)(Dataset&))
{
    // A copy: an observer may remove itself while being told.
    auto list = observers_;
    for (auto* o : list) (o->*what)(*this);
}

// Adding the same observer twice has no effect.
void Dataset::addObserver(DatasetObserver* o)
{
    if (std::find(observers_.begin(), observers_.end(), o) == observers_.end()) observers_.push_back(o);
}

void Dataset::removeObserver(DatasetObserver* o) { std::erase(observers_, o); }

// Observers hear only real changes.
void Dataset::setState(DatasetState s)
{
    if (state_ == s) return;
    state_ = s;
    notify(&DatasetObserver::stateChanged);
}

// ---------------------------------------------------------------------------------------------
// Navigation

void Dataset::first()
{
    // checkBrowseMode may post or cancel a pending edit before the move; a failing post aborts the
    // move.
    checkActive();
    checkBrowseMode();
    fire(beforeScroll);
    moveTo(recordCount() ? 0 : -1);
    bof_ = true;
    eof_ = recordCount() == 0;
    scrolled();
}

void Dataset::last()
{
    checkActive();
    checkBrowseMode();
    fire(beforeScroll);
    // With no rows this moves to -1, and then bof_ and eof_ are both set.
    moveTo(recordCount() - 1);
    eof_ = true;
    bof_ = recordCount() == 0;
    scrolled();
}

void Dataset::next() { moveBy(1); }

void Dataset::prior() { moveBy(-1); }

// Returns the distance actually moved. With 5 rows at index 3, moveBy(4) clamps to 4, sets eof_
// and returns 1. Moving forward at eof_, backward at bof_, or by 0 moves nothing and returns 0,
// but scrolled still fires afterScroll.
int Dataset::moveBy(int distance)
{
    checkActive();
    checkBrowseMode();
    fire(beforeScroll);
    int moved = 0;
    int count = recordCount();
    if (count == 0) {
        bof_ = eof_ = true;
    } else if ((distance > 0 && !eof_) || (distance < 0 && !bof_)) {
        long target = static_cast<long>(current_) + distance;
        if (distance > 0) {
            bof_ = false;
            if (target > count - 1) {
                target = count - 1;
                eof_ = true;
            }
        } else {
            eof_ = false;
            if (target < 0) {
                target = 0;
                bof_ = true;
            }
        }
        moved = static_cast<int>(target) - current_;
        if (moved != 0) moveTo(static_cast<int>(target));
    }
    scrolled();
    return moved;
}

void Dataset::setRecNo(int recNo)
{
    checkActive();
    checkBrowseMode();
    // A record number outside 1..count is ignored with no scroll events, though a pending edit has
    // already been posted or cancelled.
    if (recNo < 1 || recNo > recordCount()) return;
    fire(beforeScroll);
    moveTo(recNo - 1);
    bof_ = eof_ = false;
    scrolled();
}

namespace {

// Null or Empty matches only Null or Empty. If either side is text, both are compared as strings,
// with partialKey meaning a prefix: "Smith" matches "smi" when case is ignored. Numbers compare as
// Currency if either is Currency, otherwise as Float, otherwise as integers. A value that cannot
// be converted does not match.
bool valueMatches(const Value& have, const Value& want, const LocateOptions& o)
{
    if (want.isNullOrEmpty() || have.isNullOrEmpty()) return want.isNullOrEmpty() && have.isNullOrEmpty();
    try {
        if (have.type() == ValueType::Text || want.type() == ValueType::Text) {
            std::string a = have.asString(), b = want.asString();
            if (o.caseInsensitive) a = lower(a), b = lower(b);
            return o.partialKey ? a.compare(0, b.size(), b) == 0 : a == b;
        }
        if (have.isNumber() && want.isNumber()) {
            if (have.type() == ValueType::Currency || want.type() == ValueType::Currency)
                return have.asCurrency() == want.asCurrency();
            if (have.type() == ValueType::Float || want.type() == ValueType::Float)
                return have.asFloat() == want.asFloat();
            return have.asInteger() == want.asInteger();
        }
        if (have.type() == ValueType::Boolean || want.type() == ValueType::Boolean)
            return have.asBoolean() == want.asBoolean();
        if (have.type() == ValueType::DateTime || want.type() == ValueType::DateTime)
            return have.asDateTime() == want.asDateTime();
    } catch (const ConversionError&) {
        return false;
    }
    return have == want;
}

}  // namespace

// Data fields are decoded straight from the store without moving the record. Calculated and lookup
// fields need readRow, so that their values are computed for that row. Missing values count as
// Null.
bool Dataset::matches(int row, const std::vector<Field*>& fields, std::span<const Value> values, LocateOptions options)
{
    for (size_t i = 0; i < fields.size(); ++i) {
        Value have;
        if (fields[i]->fieldKind() == FieldKind::Data) {
            have = rows_->decodeColumn(static_cast<size_t>(row), static_cast<size_t>(fields[i]->column_));
        } else {
            readRow(row, [&] { have = fields[i]->value(); });
        }
        if (!valueMatches(have, i < values.size() ? values[i] : Value::null(), options)) return false;
    }
    return true;
}

// When nothing matches, false is returned and the current record stays, though beforeScroll has
// already fired.
bool Dataset::locate(std::string_view keyFields, std::span<const Value> keyValues, LocateOptions options)
{
    checkActive();
    checkBrowseMode();
    auto fields = fieldList(keyFields);
    fire(beforeScroll);
    for (int i = 0; i < recordCount(); ++i)
        if (matches(i, fields, keyValues, options)) {
            moveTo(i);
            bof_ = eof_ = false;
            scrolled();
            return true;
        }
    return false;
}

// Leaves the current record and any edit in place; only the first matching row is used, and only
// the first field named in resultField. An empty resultField throws.
Value Dataset::lookup(std::string_view keyFields, std::span<const Value> keyValues, std::string_view resultField)
{
    checkActive();
    auto fields = fieldList(keyFields);
    auto result = fieldList(resultField);
    if (result.empty()) throw DatasetError(name_ + ": Field '' not found");
    for (int i = 0; i < recordCount(); ++i)
        if (matches(i, fields, keyValues, {})) {
            Value v;
            readRow(i, [&] { v = result[0]->value(); });
            return v;
        }
    return Value::null();
}

Dataset::Bookmark Dataset::bookmark() const
{
    // Zero means no bookmark: the dataset is closed, there is no current row, or a new record is
    // being inserted.
    if (!active() || current_ < 0 || state_ == DatasetState::Insert) return 0;
    return rows_->rows[static_cast<size_t>(current_)].id;
}

bool Dataset::bookmarkValid(Bookmark b) const { return active() && b != 0 && rows_->indexOf(b) >= 0; }

Dataset::Bookmark Dataset::bookmarkAt(int index) const
{
    if (!active() || index < 0 || index >= recordCount()) return 0;
    return rows_->rows[static_cast<size_t>(index)].id;
}

int Dataset::indexOfBookmark(Bookmark b) const { return active() && b != 0 ? rows_->indexOf(b) : -1; }

void Dataset::gotoBookmark(Bookmark b)
{
    checkActive();
    checkBrowseMode();
    int index = b ? rows_->indexOf(b) : -1;
    // An erased row's id is never found, so its bookmark throws here.
    if (index < 0) throw DatasetError(name_ + ": Record not found");
    fire(beforeScroll);
    moveTo(index);
    bof_ = eof_ = false;
    scrolled();
}

// Makes row index current with empty buffers and Browse state, computes its calculated fields, and
// runs reader. The Restore objects put back every saved member in reverse order on exit, even when
// reader throws. Because bufferLoaded_ is false, a Data field read inside reader decodes row
// index.
void Dataset::readRow(int index, const std::function<void()>& reader)
{
    checkActive();
    if (index < 0 || index >= recordCount())
        throw DatasetError(name_ + ": Row " + std::to_string(index) + " out of range");
    // The current record's buffers are set aside and put back whatever the reader does.
    Restore<std::vector<Value>> buffer(buffer_, {});
    Restore<bool> loaded(bufferLoaded_, false);
    Restore<std::vector<Value>> calc(calcValues_, std::vector<Value>(calcValues_.size()));
    Restore<std::vector<bool>> assigned(assigned_, {});
    Restore<int> current(current_, index);
    Restore<bool> modified(modified_, false);
    Restore<DatasetState> state(state_, DatasetState::Browse);
    calculateFields();
    reader();
}

// ---------------------------------------------------------------------------------------------
// Field values

Value Dataset::fieldData(const Field& f) const
{
    // While onValidate runs, the field being validated reads the proposed value before it is
    // stored.
    if (&f == validating_) return *validatingValue_;
    // A field of a closed dataset reads as empty, as the platform's fields did.
    if (!active()) return Value::null();
    if (f.fieldKind() != FieldKind::Data) return calcValues_[static_cast<size_t>(f.column_)];
    loadCurrent();
    return buffer_[static_cast<size_t>(f.column_)];
}

Value Dataset::oldFieldData(const Field& f) const
{
    if (!active()) return Value::null();
    if (f.fieldKind() != FieldKind::Data) return calcValues_[static_cast<size_t>(f.column_)];
    // The old value is read from the stored bytes, so edits in the buffer do not show. Calculated
    // fields have no old value and give their current one.
    if (state_ == DatasetState::Insert || current_ < 0) return Value::null();
    return rows_->decodeColumn(static_cast<size_t>(current_), static_cast<size_t>(f.column_));
}

void Dataset::setFieldData(Field& f, const Value& v)
{
    checkActive();
    bool data = f.fieldKind() == FieldKind::Data;
    bool editing = state_ == DatasetState::Edit || state_ == DatasetState::Insert;
    // Data fields are writable only in Edit or Insert. Calculated and lookup slots are also
    // writable in CalcFields, that is, from onCalcFields.
    if (!(editing || (!data && state_ == DatasetState::CalcFields)))
        throw DatasetError(name_ + ": Dataset not in edit or insert mode");
    if (f.onValidate) {
        Restore<const Field*> who(validating_, &f);
        Restore<const Value*> what(validatingValue_, &v);
        // onValidate runs before anything is stored, so throwing from it rejects the value.
        f.onValidate(f);
    }
    if (!data) {
        calcValues_[static_cast<size_t>(f.column_)] = v;
    } else {
        loadCurrent();
        buffer_[static_cast<size_t>(f.column_)] = v;
        // assigned_ records which columns were set: writeInsert sends only those, and writeUpdate
        // considers only those.
        assigned_[static_cast<size_t>(f.column_)] = true;
        modified_ = true;
    }
    // In CalcFields state the value is stored with no recalculation or events, so onCalcFields
    // cannot start itself again.
    if (state_ == DatasetState::CalcFields) return;
    if (data) calculateFields();
    if (f.onChange) f.onChange(f);
    for (auto* o : std::vector<DatasetObserver*>(observers_)) o->fieldChanged(*this, f);
}

// ---------------------------------------------------------------------------------------------
// Changes

void Dataset::doBeforeInsert() { fire(beforeInsert); }

void Dataset::doBeforeEdit() { fire(beforeEdit); }

void Dataset::doBeforeDelete() { fire(beforeDelete); }

// A modified record is posted and an unmodified one cancelled; a failing post throws out of the
// caller's move.
void Dataset::checkBrowseMode()
{
    checkActive();
    if (state_ == DatasetState::Edit || state_ == DatasetState::Insert) {
        if (modified_) post();
        else cancel();
    }
}

void Dataset::insert() { beginInsertAppend(false); }

void Dataset::append() { beginInsertAppend(true); }

void Dataset::beginInsertAppend(bool append)
{
    checkActive();
    checkBrowseMode();
    checkCanModify();
    doBeforeInsert();
    fire(beforeScroll);
    int count = recordCount();
    // Insert places the new row at the current position and pushes the current row down: with 10
    // rows and current 3 it goes in at 3. Append, or no current row, places it at the end.
    insertAt_ = append || current_ < 0 ? count : current_;
    buffer_.assign(columns_.size(), Value::null());
    // The buffer is marked loaded so that loadCurrent does not overwrite the blank record with the
    // current row.
    bufferLoaded_ = true;
    assigned_.assign(columns_.size(), false);
    modified_ = false;
    bool bof = bof_, eof = eof_;
    setState(DatasetState::Insert);
    try {
        calculateFields();
        fire(onNewRecord);
    } catch (...) {
        // Back to the record that was current before.
        state_ = DatasetState::Browse;
        bof_ = bof, eof_ = eof;
        moveTo(current_);
        notify(&DatasetObserver::stateChanged);
        throw;
    }
    // Values set for a new record are its defaults: an insert nobody typed into is cancelled,
    // not posted, when the dataset moves on.
    modified_ = false;
    bof_ = eof_ = false;
    notify(&DatasetObserver::recordChanged);
    fire(afterInsert);
    fire(afterScroll);
}

void Dataset::edit()
{
    checkActive();
    // Already editing or inserting: nothing happens.
    if (state_ == DatasetState::Edit || state_ == DatasetState::Insert) return;
    // An empty dataset has nothing to edit, so edit starts an insert instead.
    if (recordCount() == 0) {
        insert();
        return;
    }
    checkCanModify();
    doBeforeEdit();
    loadCurrent();
    assigned_.assign(columns_.size(), false);
    modified_ = false;
    setState(DatasetState::Edit);
    notify(&DatasetObserver::recordChanged);
    fire(afterEdit);
}

void Dataset::post()
{
    checkActive();
    if (state_ != DatasetState::Edit && state_ != DatasetState::Insert) return;
    fire(beforePost);
    loadCurrent();
    // Read-only fields are exempt from the required check.
    for (auto& f : fields_)
        if (f->fieldKind() == FieldKind::Data && f->required && !f->readOnly &&
            buffer_[static_cast<size_t>(f->column_)].isNullOrEmpty())
            throw DatasetError("Field '" + f->displayName() + "' must have a value");
    bool inserting = state_ == DatasetState::Insert;
    if (inserting) {
        // The database write comes first, so values returned from it merge into buffer_ before the
        // row is stored. If it throws, the dataset stays in Edit or Insert with the buffer intact.
        writeInsert();
        // A clone sharing the rows may have removed some meanwhile.
        insertAt_ = std::min(insertAt_, recordCount());
        rows_->insert(static_cast<size_t>(insertAt_), buffer_);
        current_ = insertAt_;
    } else {
        writeUpdate();
        rows_->replace(static_cast<size_t>(current_), buffer_);
    }
    modified_ = false;
    setState(DatasetState::Browse);
    bof_ = eof_ = false;
    // The buffer is decoded again from the row just stored, and calculated fields are worked out
    // for it.
    moveTo(current_);
    if (inserting) notify(&DatasetObserver::dataSetChanged);
    notify(&DatasetObserver::recordChanged);
    fire(afterPost);
}

void Dataset::cancel()
{
    checkActive();
    if (state_ != DatasetState::Edit && state_ != DatasetState::Insert) return;
    fire(beforeCancel);
    bool wasInsert = state_ == DatasetState::Insert;
    modified_ = false;
    setState(DatasetState::Browse);
    // Discards the buffer. After an insert, current_ never changed, so the record that was current
    // before comes back.
    moveTo(current_);
    if (current_ < 0) bof_ = eof_ = true;
    notify(&DatasetObserver::recordChanged);
    fire(afterCancel);
    if (wasInsert) fire(afterScroll);
}

void Dataset::deleteRecord()
{
    checkActive();
    // Deleting a record that is still being inserted only cancels it.
    if (state_ == DatasetState::Insert) {
        cancel();
        return;
    }
    if (recordCount() == 0) throw DatasetError(name_ + ": Cannot perform this operation on an empty dataset");
    checkCanModify();
    doBeforeDelete();
    fire(beforeScroll);
    // The database delete comes first, so if it fails the row stays in the store.
    writeDelete();
    rows_->erase(static_cast<size_t>(current_));
    modified_ = false;
    setState(DatasetState::Browse);
    // Stays on the same position, or on the new last row: deleting index 4 of 5 lands on index 3.
    moveTo(std::min(current_, recordCount() - 1));
    bof_ = eof_ = recordCount() == 0;
    notify(&DatasetObserver::dataSetChanged);
    notify(&DatasetObserver::recordChanged);
    fire(afterDelete);
    fire(afterScroll);
}

// The clone shares rows_ with this dataset but gets its own default fields. No declared fields,
// events or observers are copied, and no open events fire.
std::unique_ptr<Dataset> Dataset::clone(bool cloneReadOnly) const
{
    checkActive();
    auto c = std::make_unique<Dataset>(name_);
    c->connection_ = connection();
    c->commandText_ = commandText_;
    c->parameters = parameters;
    c->updateTable = updateTable;
    c->formatSettings = formatSettings;
    c->readOnly = cloneReadOnly || readOnly;
    c->columns_ = columns_;
    c->rows_ = rows_;
    c->bindFields();
    c->state_ = DatasetState::Browse;
    c->moveTo(c->recordCount() ? 0 : -1);
    c->bof_ = true;
    c->eof_ = c->recordCount() == 0;
    return c;
}

// ---------------------------------------------------------------------------------------------
// Write-back to the base table

std::string Dataset::baseTableName() const { return updateTable.empty() ? firstTableOf(commandText_) : updateTable; }

// Cached until the connection or command text changes. It throws when there is no connection or no
// table name, when the table has no columns, or when it has no primary key. Column and key names
// are kept lowercased.
void Dataset::loadBaseTable()
{
    if (baseLoaded_) return;
    Connection* conn = connection();
    if (!conn) throw DatasetError(name_ + ": Missing Connection or ConnectionString");
    baseTable_ = baseTableName();
    if (baseTable_.empty()) throw DatasetError(name_ + ": Cannot tell which table to update");
    keyColumns_.clear();
    tableColumns_.clear();
    for (const auto& c : conn->columns(baseTable_)) tableColumns_.push_back(lower(c.name));
    if (tableColumns_.empty()) throw DatasetError(name_ + ": Table '" + baseTable_ + "' not found");
    for (const auto& k : conn->primaryKey(baseTable_)) keyColumns_.push_back(lower(k));
    if (keyColumns_.empty()) throw DatasetError(name_ + ": Table '" + baseTable_ + "' has no primary key to update by");
    baseLoaded_ = true;
}

namespace {

int columnIndex(const std::vector<std::string>& names, std::string_view name)
{
    for (size_t i = 0; i < names.size(); ++i)
        if (sameName(names[i], name)) return static_cast<int>(i);
    return -1;
}

}  // namespace

// Values returned by the insert overwrite the buffer columns of the same name, so generated keys
// and defaults end up in the stored row. Returned columns that are not in the dataset are ignored.
void Dataset::mergeReturned(const std::vector<std::string>& names, const std::vector<Value>& values)
{
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t c = 0; c < columns_.size(); ++c)
            if (sameName(columns_[c].name, names[i])) buffer_[c] = values[i];
}

void Dataset::writeInsert()
{
    loadBaseTable();
    std::string cols, marks;
    std::vector<Value> params;
    for (size_t c = 0; c < columns_.size(); ++c) {
        // Only assigned columns that exist in the base table are sent, which skips joined or
        // computed columns. For example, assigned name and total, with total not in table Agr,
        // gives "INSERT INTO Agr (name) VALUES (?) RETURNING *".
        if (!assigned_[c] || columnIndex(tableColumns_, columns_[c].name) < 0) continue;
        if (!params.empty()) cols += ", ", marks += ", ";
        cols += columns_[c].name;
        marks += "?";
        params.push_back(buffer_[c]);
    }
    std::string sql = "INSERT INTO " + baseTable_ +
                      (params.empty() ? " DEFAULT VALUES" : " (" + cols + ") VALUES (" + marks + ")") + " RETURNING *";
    ResultSet r = connection()->query(sql, params);
    if (!r.rows.empty()) {
        std::vector<std::string> names;
        for (auto& c : r.columns) names.push_back(c.name);
        mergeReturned(names, r.rows[0]);
    }
}

void Dataset::writeUpdate()
{
    std::vector<size_t> changed;
    for (size_t c = 0; c < columns_.size(); ++c)
        if (assigned_[c] && !(buffer_[c] == rows_->decodeColumn(static_cast<size_t>(current_), c))) changed.push_back(c);
    if (changed.empty()) return;
    loadBaseTable();
    std::string sets;
    std::vector<Value> params;
    for (size_t c : changed) {
        if (columnIndex(tableColumns_, columns_[c].name) < 0) continue;
        if (!params.empty()) sets += ", ";
        sets += columns_[c].name + " = ?";
        params.push_back(buffer_[c]);
    }
    if (params.empty()) return;
    // keyCondition appends the key values after the SET values, matching the order of the '?'
    // marks in the statement.
    std::string where = keyCondition(params);
    int64_t n = connection()->execute("UPDATE " + baseTable_ + " SET " + sets + " WHERE " + where, params);
    // Exactly one row must be affected; zero or several rows both throw, and the record stays in
    // Edit.
    if (n != 1)
        throw DatasetError("Row cannot be located for updating. Some values may have been changed since it was last read.");
}

// "k1 = ? AND k2 = ?" over the key columns, with the current row's stored key values appended
// to params: the row is found by the key it was read with, even when the edit changed the key.
std::string Dataset::keyCondition(std::vector<Value>& params) const
{
    std::string where;
    for (const auto& k : keyColumns_) {
        int c = -1;
        // There is no break, so if a key column's name appears more than once in the dataset, the
        // last such column is used.
        for (size_t i = 0; i < columns_.size(); ++i)
            if (sameName(columns_[i].name, k)) c = static_cast<int>(i);
        if (c < 0)
            throw DatasetError(name_ + ": The key column '" + k + "' of table '" + baseTable_ + "' is not in the dataset");
        where += (where.empty() ? "" : " AND ") + k + " = ?";
        params.push_back(rows_->decodeColumn(static_cast<size_t>(current_), static_cast<size_t>(c)));
    }
    return where;
}

void Dataset::writeDelete()
{
    loadBaseTable();
    std::vector<Value> params;
    std::string where = keyCondition(params);
    int64_t n = connection()->execute("DELETE FROM " + baseTable_ + " WHERE " + where, params);
    if (n != 1)
        throw DatasetError("Row cannot be located for updating. Some values may have been changed since it was last read.");
}

}  // namespace data

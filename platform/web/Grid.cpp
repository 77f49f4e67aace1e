/*
 * Shows table data in the browser through two controls. DBGrid reads its rows from a dataset that
 * it observes, and turns the dataset's notifications into either a full reload (a new `version_`)
 * or a set of dirty display rows. writeProps then sends the column list when it changed, then
 * either one page of rows around the current row or only the dirty rows, then the multi-selection.
 * Browser events pass acceptsEvent before fireEvent runs them, so fireEvent can rely on the
 * arguments already checked there. StringGrid keeps its own rectangular table of strings and sends
 * every cell each time it is written.
 */
#include "platform/web/Grid.h"

#include "platform/web/DataControls.h"
#include "platform/web/Form.h"
#include "platform/web/Json.h"
#include "platform/web/Session.h"

#include <algorithm>
#include <charconv>

namespace web {

namespace {

// Any value other than Center and Right gives "left", though writeProps only calls this for
// alignments other than Left.
const char* alignText(TextAlign a) {
  switch (a) {
    case TextAlign::Center: return "center";
    case TextAlign::Right: return "right";
    default: return "left";
  }
}

// A default font writes no key at all, so the browser keeps the grid's own font; otherwise only
// the attributes that are set appear, e.g. a bold font with nothing else set gives {"b":true}.
void writeFont(JsonWriter& w, const char* key, const Font& f) {
  if (f == Font{}) return;
  w.key(key).beginObject();
  if (!f.family.empty()) w.field("fam", f.family);
  if (f.size) w.field("sz", f.size);
  if (f.bold) w.field("b", true);
  if (f.italic) w.field("i", true);
  if (f.underline) w.field("u", true);
  if (!f.color.isNone()) w.field("c", f.color.css());
  w.endObject();
}

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx): "né" is three bytes but
// counts as two, so accented titles do not widen a column too much.
size_t utf8Length(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// "1,4,7-9" as the row numbers it names; false for anything else (or too many rows).
bool parseRowList(std::string_view text, int limit, std::vector<int>& out) {
  out.clear();
  // Each comma-separated item is cut off in turn. A trailing comma just ends the loop, but an
  // empty item between two commas fails the number check below.
  while (!text.empty()) {
    size_t comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    size_t dash = item.find('-');
    int a = 0, b = 0;
    auto num = [](std::string_view s, int& v) {
      // At most nine characters, so from_chars cannot overflow an int, and the digits must run to
      // the end of the item, so "4x" is refused.
      if (s.empty() || s.size() > 9) return false;
      auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
      return ec == std::errc() && p == s.data() + s.size();
    };
    if (dash == std::string_view::npos) {
      if (!num(item, a)) return false;
      b = a;
    } else if (!num(item.substr(0, dash), a) || !num(item.substr(dash + 1), b) || b < a) {
      return false;
    }
    // `limit` bounds both the highest row and the total count, and repeated rows count again: with
    // limit 10, "0-9" passes but "0-9,3" (11 rows) fails.
    if (b >= limit || static_cast<int>(out.size()) + (b - a + 1) > limit) return false;
    for (int i = a; i <= b; ++i) out.push_back(i);
  }
  return true;
}

// True only for the five numeric types listed here.
bool isNumericType(data::FieldType t) {
  switch (t) {
    case data::FieldType::SmallInt:
    case data::FieldType::Integer:
    case data::FieldType::LargeInt:
    case data::FieldType::Float:
    case data::FieldType::Currency: return true;
    default: return false;
  }
}

// Width in pixels is 8 per character of the title or of the estimated data width, whichever is
// wider, plus 18, kept in 48..320. A String field of size 40 is capped at 30 characters, giving
// 30*8+18=258. A Boolean "Paid" column gives 4*8+18=50. A bare title "Id" gives 34, raised to 48.
int defaultWidth(const std::string& title, const data::Field* f) {
  size_t chars = utf8Length(title);
  if (f) {
    size_t data = 8;
    if (f->dataType() == data::FieldType::String) data = static_cast<size_t>(std::clamp(f->size(), 4, 30));
    else if (f->dataType() == data::FieldType::Memo) data = 30;
    else if (f->dataType() == data::FieldType::Boolean) data = 4;
    else if (f->displayWidth > 0) data = static_cast<size_t>(f->displayWidth);
    else if (isNumericType(f->dataType())) data = 10;
    else data = 10;
    chars = std::max(chars, data);
  }
  return std::clamp(static_cast<int>(chars) * 8 + 18, 48, 320);
}

// Only these key names are accepted for the "key" event of either grid.
bool validKey(std::string_view k) {
  static const char* const keys[] = {"Enter", "Space", "Delete", "Insert", "Escape", "F1", "F2", "F3", "F4",
                                     "F5",    "F6",    "F7",     "F8",     "F9",     "F10", "F11", "F12"};
  for (const char* key : keys)
    if (k == key) return true;
  return false;
}

}  // namespace

// --- DBGrid ---

DBGrid::DBGrid(Control* parent, std::string name) : Control(parent, std::move(name)) {}

// Stops the dataset from calling back into a grid that no longer exists.
DBGrid::~DBGrid() {
  if (dataset_) dataset_->removeObserver(this);
}

// The old selection's bookmarks belong to the previous dataset, so they are dropped. Auto columns
// are rebuilt from the new fields, and reload makes the browser fetch rows again.
void DBGrid::setDataSet(data::Dataset* ds) {
  if (ds == dataset_) return;
  if (dataset_) dataset_->removeObserver(this);
  dataset_ = ds;
  if (dataset_) dataset_->addObserver(this);
  selection_.clear();
  selectionDirty_ = true;
  if (autoColumns_) makeAutoColumns();
  reload();
}

// The first explicit column throws away the automatic ones, and every column added later keeps
// auto columns off.
GridColumn& DBGrid::addColumn(std::string fieldName, Text title, int width) {
  if (autoColumns_) columns_.clear();
  autoColumns_ = false;
  GridColumn c;
  c.fieldName = std::move(fieldName);
  c.title = std::move(title);
  c.width = width;
  columns_.push_back(std::move(c));
  columnsChanged();
  return columns_.back();
}

// Goes back to automatic columns, one per visible field of the dataset.
void DBGrid::clearColumns() {
  columns_.clear();
  autoColumns_ = true;
  makeAutoColumns();
  columnsChanged();
}

// A selected column past the end falls back to column 0, or to -1 when there are no columns.
void DBGrid::columnsChanged() {
  columnsDirty_ = true;
  if (selectedColumn_ >= static_cast<int>(columns_.size())) selectedColumn_ = columns_.empty() ? -1 : 0;
  reload();  // the cells the browser keeps follow the old columns
}

// Builds one column per visible field, but only while the dataset is active. When the field names
// match the current columns exactly, nothing changes and the column list is not sent again.
// Callers do the reload themselves.
void DBGrid::makeAutoColumns() {
  std::vector<GridColumn> made;
  if (dataset_ && dataset_->active())
    for (int i = 0; i < dataset_->fieldCount(); ++i) {
      const data::Field& f = dataset_->field(i);
      if (!f.visible) continue;
      GridColumn c;
      c.fieldName = f.fieldName();
      made.push_back(std::move(c));
    }
  bool same = made.size() == columns_.size() &&
              std::equal(made.begin(), made.end(), columns_.begin(),
                         [](const GridColumn& a, const GridColumn& b) { return a.fieldName == b.fieldName; });
  if (same) return;
  columns_ = std::move(made);
  columnsDirty_ = true;
  if (selectedColumn_ >= static_cast<int>(columns_.size()) || selectedColumn_ < 0) selectedColumn_ = columns_.empty() ? -1 : 0;
}

// Null when there is no active dataset, when the index is out of range, or when the dataset has no
// field of the column's name.
data::Field* DBGrid::columnField(int i) const {
  if (!dataset_ || !dataset_->active() || i < 0 || i >= columnCount()) return nullptr;
  return dataset_->findField(columns_[static_cast<size_t>(i)].fieldName);
}

// Colors and fonts travel with the column list, so the columns are marked for resending.
void DBGrid::setTitleStyle(Color color, const Font& font) {
  titleColor_ = color;
  titleFont_ = font;
  columnsDirty_ = true;
  changed();
}

void DBGrid::setCellStyle(Color color, const Font& font) {
  cellColor_ = color;
  cellFont_ = font;
  columnsDirty_ = true;
  changed();
}

// Per-column "ro" flags depend on this, hence the column resend.
void DBGrid::setReadOnly(bool r) {
  if (readOnly_ == r) return;
  readOnly_ = r;
  columnsDirty_ = true;
  changed();
}

void DBGrid::setRowSelect(bool on) {
  if (rowSelect_ == on) return;
  rowSelect_ = on;
  changed();
}

// Turning multi-select off discards the selection the browser showed.
void DBGrid::setMultiSelect(bool on) {
  if (multiSelect_ == on) return;
  multiSelect_ = on;
  if (!on) selection_.clear();
  selectionDirty_ = true;
  changed();
}

void DBGrid::setLoadMask(Text text) {
  loadMask_ = std::move(text);
  changed();
}

bool DBGrid::canEdit() const { return !readOnly_ && dataset_ && dataset_->active() && !dataset_->readOnly; }

// Plain data fields are edited directly. A lookup column is editable only with an active lookup
// dataset and a key field that is itself a writable data field. Any other field kind is refused.
bool DBGrid::canEditColumn(int i) const {
  if (!canEdit() || i < 0 || i >= columnCount()) return false;
  const GridColumn& c = columns_[static_cast<size_t>(i)];
  data::Field* f = columnField(i);
  if (!c.visible || c.readOnly || !f || f->readOnly) return false;
  if (f->fieldKind() == data::FieldKind::Data) return true;
  if (f->fieldKind() != data::FieldKind::Lookup || !f->lookupDataSet || !f->lookupDataSet->active()) return false;
  // A lookup column writes its key field (one field only).
  data::Field* key = dataset_->findField(f->keyFields);
  return key && !key->readOnly && key->fieldKind() == data::FieldKind::Data;
}

// -1 means no column; values out of range are ignored.
void DBGrid::setSelectedColumn(int i) {
  if (i < -1 || i >= columnCount()) return;
  if (selectedColumn_ == i) return;
  selectedColumn_ = i;
  changed();
}

// Bookmarks the dataset no longer finds are left out, and the rest are sorted by dataset index, so
// the order follows the rows, not the order of clicking.
std::vector<data::Dataset::Bookmark> DBGrid::selectedRows() const {
  std::vector<std::pair<int, data::Dataset::Bookmark>> rows;
  if (dataset_)
    for (auto b : selection_) {
      int index = dataset_->indexOfBookmark(b);
      if (index >= 0) rows.emplace_back(index, b);
    }
  std::sort(rows.begin(), rows.end());
  std::vector<data::Dataset::Bookmark> out;
  for (auto& [index, b] : rows) out.push_back(b);
  return out;
}

// Bookmark 0 is never stored, and asking for the state a row already has changes nothing.
void DBGrid::selectRow(data::Dataset::Bookmark b, bool selected) {
  auto it = std::find(selection_.begin(), selection_.end(), b);
  if (selected == (it != selection_.end()) || b == 0) return;
  if (selected) selection_.push_back(b);
  else selection_.erase(it);
  selectionDirty_ = true;
  changed();
}

void DBGrid::clearSelection() {
  if (selection_.empty()) return;
  selection_.clear();
  selectionDirty_ = true;
  changed();
}

void DBGrid::onKeyDown(std::function<void(const GridKey&)> h) {
  keyDown_ = std::move(h);
  setEvent(EventType::Key, static_cast<bool>(keyDown_));
}

// --- rows ---

int DBGrid::displayCount() const {
  // The row being inserted counts as one more: 5 records while inserting gives 6 display rows.
  if (!dataset_ || !dataset_->active()) return 0;
  return dataset_->recordCount() + (dataset_->state() == data::DatasetState::Insert ? 1 : 0);
}

// recNo is 1-based, display rows are 0-based; while inserting, the new row at insertIndex is the
// current one.
int DBGrid::currentDisplayRow() const {
  if (!dataset_ || !dataset_->active()) return -1;
  if (dataset_->state() == data::DatasetState::Insert) return dataset_->insertIndex();
  return dataset_->recNo() - 1;
}

// Maps a display row to a dataset index around the row being inserted. With insertIndex 2, display
// 1 maps to 1, display 2 maps to -1 (the new row), and display 3 maps to 2. Without an insert
// (k<0) the two numberings are the same.
int DBGrid::datasetIndex(int d) const {
  if (!dataset_) return -1;
  int k = dataset_->insertIndex();
  if (k < 0 || d < k) return d;
  return d == k ? -1 : d - 1;
}

// An explicit column style wins; otherwise Boolean fields draw as check boxes. `col` must be in
// range, as it indexes directly.
bool DBGrid::isCheckColumn(int col) const {
  const GridColumn& c = columns_[static_cast<size_t>(col)];
  if (c.style != CellStyle::Auto) return c.style == CellStyle::CheckBox;
  data::Field* f = columnField(col);
  return f && f->dataType() == data::FieldType::Boolean;
}

std::vector<int> DBGrid::visibleColumns() const {
  std::vector<int> out;
  for (int i = 0; i < columnCount(); ++i)
    if (columns_[static_cast<size_t>(i)].visible) out.push_back(i);
  return out;
}

// The range is clamped to the display rows: with 30 rows, from 25 and count 10 read 5 rows. `emit`
// gets the same cells vector for every row, refilled each time, so it must copy what it keeps.
template <class Emit>
void DBGrid::readCells(int from, int count, const std::vector<int>& cols, Emit emit) const {
  int n = displayCount();
  from = std::clamp(from, 0, n);
  count = std::clamp(count, 0, n - from);
  // Fields and kinds resolved once for all the rows.
  std::vector<data::Field*> fields;
  std::vector<bool> checks;
  for (int c : cols) {
    fields.push_back(columnField(c));
    checks.push_back(isCheckColumn(c));
  }
  // With these, the row being edited reads the live field values instead of the stored row.
  int current = dataset_ ? dataset_->recNo() - 1 : -1;
  bool editing = dataset_ && dataset_->state() == data::DatasetState::Edit;
  std::vector<std::string> cells(fields.size());
  // Check columns give "1", "0", or "" for null; other columns give the field's display text.
  auto read = [&] {
    for (size_t j = 0; j < fields.size(); ++j) {
      cells[j].clear();
      data::Field* f = fields[j];
      if (!f) continue;
      try {
        cells[j] = checks[j] ? (f->isNull() ? "" : f->asBoolean() ? "1" : "0") : f->displayText();
      } catch (const std::exception&) {
        cells[j].clear();  // a value the field cannot show is drawn empty
      }
    }
  };
  for (int d = from; d < from + count; ++d) {
    int i = datasetIndex(d);
    // The row being inserted or edited shows the values typed so far.
    if (i < 0 || (editing && i == current)) read();
    else dataset_->readRow(i, read);
    emit(d, cells);
  }
}

// One inner array of strings per row, its cells in the order of `cols`.
void DBGrid::writeRows(JsonWriter& w, int from, int count, const std::vector<int>& cols) const {
  w.beginArray();
  readCells(from, count, cols, [&](int, const std::vector<std::string>& cells) {
    w.beginArray();
    for (const auto& t : cells) w.value(t);
    w.endArray();
  });
  w.endArray();
}

std::vector<std::vector<std::string>> DBGrid::cellTexts(int from, int count) const {
  std::vector<std::vector<std::string>> out;
  readCells(from, count, visibleColumns(), [&](int, const std::vector<std::string>& cells) { out.push_back(cells); });
  return out;
}

// Lists the display texts of the lookup dataset's result field in row order. commitEdit turns the
// chosen position "x" back into a row of that same dataset, so the two orders must match.
std::vector<std::string> DBGrid::lookupItems(int col) const {
  std::vector<std::string> items;
  data::Field* f = columnField(col);
  if (!f || f->fieldKind() != data::FieldKind::Lookup || !f->lookupDataSet || !f->lookupDataSet->active()) return items;
  data::Dataset& list = *f->lookupDataSet;
  data::Field* result = list.findField(f->lookupResultField);
  if (!result) return items;
  for (int i = 0; i < list.recordCount(); ++i) list.readRow(i, [&] { items.push_back(result->displayText()); });
  return items;
}

// --- what the browser gets ---

void DBGrid::writeProps(JsonWriter& w) const {
  // A full write sends everything; an update sends the column list only when it changed, and rows
  // only when the version moved or rows are dirty.
  Control::writeProps(w);
  bool full = !writingUpdate();
  auto cols = visibleColumns();
  if (full || columnsDirty_) {
    w.key("cols").beginArray();
    for (int c : cols) {
      const GridColumn& col = columns_[static_cast<size_t>(c)];
      data::Field* f = columnField(c);
      std::string title = session().pick(col.title);
      if (title.empty() && f) title = f->displayName();
      if (title.empty()) title = col.fieldName;
      // An explicit alignment wins; otherwise check boxes are centered, numeric fields go right,
      // and the rest go left.
      TextAlign align = col.alignment ? *col.alignment
                        : isCheckColumn(c) ? TextAlign::Center
                        : f && f->isNumeric() ? TextAlign::Right
                                              : TextAlign::Left;
      w.beginObject().field("i", c).field("t", title);
      w.field("w", col.width > 0 ? col.width : defaultWidth(title, f));
      if (align != TextAlign::Left) w.field("a", alignText(align));
      if (!canEditColumn(c)) w.field("ro", true);
      if (isCheckColumn(c)) w.field("k", "b");
      if (f && f->fieldKind() == data::FieldKind::Lookup && canEditColumn(c)) {
        w.field("k", "l").key("items").beginArray();
        for (const auto& item : lookupItems(c)) w.value(item);
        w.endArray();
      } else if (f && canEditColumn(c)) {
        if (f->dataType() == data::FieldType::String && f->size() > 0) w.field("max", f->size());
        std::string chars = fieldInputChars(*f);
        if (!chars.empty()) w.field("chars", chars);
      }
      // A column's own color or font overrides the grid-wide cell and title styles; None or a
      // default font falls back to them.
      Color bg = col.color.isNone() ? cellColor_ : col.color;
      if (!bg.isNone()) w.field("bg", bg.css());
      writeFont(w, "f", col.font == Font{} ? cellFont_ : col.font);
      Color tbg = col.titleColor.isNone() ? titleColor_ : col.titleColor;
      if (!tbg.isNone()) w.field("tbg", tbg.css());
      writeFont(w, "tf", col.titleFont == Font{} ? titleFont_ : col.titleFont);
      w.endObject();
    }
    w.endArray();
    columnsDirty_ = false;
  }
  int n = displayCount();
  int cur = currentDisplayRow();
  w.field("rc", n).field("cur", cur).field("col", selectedColumn_).field("ver", version_);
  if (dataset_ && dataset_->state() == data::DatasetState::Insert) w.field("ins", cur);
  if (!canEdit()) w.field("ro", true);
  if (rowSelect_) w.field("rs", true);
  if (multiSelect_) w.field("ms", true);
  std::string mask = session().pick(loadMask_);
  if (!mask.empty()) w.field("mask", mask);
  // A new version resends a whole page, which also replaces any pending dirty rows.
  if (full || sentVersion_ != version_) {
    // The page that holds the current row comes with the grid, so it is drawn at once.
    int from = cur > 0 ? cur / kPageSize * kPageSize : 0;
    w.key("rows").beginObject().field("f", from).key("r");
    writeRows(w, from, kPageSize, cols);
    w.endObject();
    sentVersion_ = version_;
    dirtyRows_.clear();
  } else if (!dirtyRows_.empty()) {
    w.key("upd").beginArray();
    for (int d : dirtyRows_) {
      if (d < 0 || d >= n) continue;
      w.beginArray().value(d);
      writeRows(w, d, 1, cols);
      w.endArray();
    }
    w.endArray();
    dirtyRows_.clear();
  }
  if (multiSelect_ && (full || selectionDirty_)) {
    w.key("sel").beginArray();
    for (auto b : selectedRows()) {
      int i = dataset_->indexOfBookmark(b);
      int k = dataset_->insertIndex();
      // Dataset indexes become display rows by stepping over the inserted row: with insertIndex 2,
      // dataset index 2 is sent as 3.
      w.value(k >= 0 && i >= k ? i + 1 : i);
    }
    w.endArray();
    selectionDirty_ = false;
  }
  // Kept so recordChanged can redraw the row that was current when the grid was last sent.
  lastCurrent_ = cur;
}

// --- the dataset's changes ---

void DBGrid::reload() {
  // A new version makes the browser drop its cached rows. Dirty rows are cleared because the full
  // page now replaces them.
  ++version_;
  dirtyRows_.clear();
  changed();
}

// A negative row (no current row) marks nothing but still sends the other properties.
void DBGrid::rowChanged(int displayRow) {
  if (displayRow >= 0) dirtyRows_.insert(displayRow);
  changed();
}

// Entering or leaving insert adds or removes a display row, which shifts the rows after it, so
// everything reloads; any other state change only redraws the current row.
void DBGrid::stateChanged(data::Dataset& ds) {
  bool inserting = ds.state() == data::DatasetState::Insert;
  if (inserting != inserting_) {
    inserting_ = inserting;
    reload();  // a row came or went
  } else {
    rowChanged(currentDisplayRow());
  }
}

// Both the old and the new current row are redrawn, so the highlight moves.
void DBGrid::recordChanged(data::Dataset&) {
  rowChanged(lastCurrent_);
  rowChanged(currentDisplayRow());
}

// The selection is dropped when the dataset closes, since its bookmarks mean nothing then.
void DBGrid::dataSetChanged(data::Dataset&) {
  inserting_ = dataset_ && dataset_->state() == data::DatasetState::Insert;
  if (autoColumns_) makeAutoColumns();
  else columnsDirty_ = true;  // lookup lists and field kinds may have changed with it
  if (dataset_ && !dataset_->active()) selection_.clear();
  selectionDirty_ = true;
  reload();
}

void DBGrid::fieldChanged(data::Dataset&, data::Field&) { rowChanged(currentDisplayRow()); }

// The pointer is cleared here, so the destructor does not touch the dataset.
void DBGrid::dataSetDestroyed(data::Dataset&) {
  dataset_ = nullptr;
  selection_.clear();
  if (autoColumns_) makeAutoColumns();
  reload();
}

// --- the user's actions ---

bool DBGrid::acceptsEvent(std::string_view name, const EventArgs& a) const {
  // Checks each event's arguments so fireEvent can read them without further checks; row numbers
  // must stay below 1000000000.
  auto i = a.integer("i");
  auto c = a.integer("c");
  bool row = i && *i >= -1 && *i < 1000000000;
  bool col = !c || (*c >= -1 && *c < columnCount());
  if (name == "rows") {
    auto v = a.integer("v"), f = a.integer("f"), n = a.integer("n");
    // A "rows" request must carry a version, a start, and a count from 1 to 2*kPageSize.
    return v && f && n && *f >= 0 && *f < 1000000000 && *n > 0 && *n <= 2 * kPageSize;
  }
  if (name == "row" || name == "dbl") return row && col;
  if (name == "sel") {
    std::vector<int> rows;
    // Every row of the list must be below the current display count.
    return row && parseRowList(a.text("r"), displayCount(), rows);
  }
  // The shift bits must lie in 0..7.
  if (name == "key") return col && validKey(a.text("k")) && a.integer("s").value_or(0) >= 0 && a.integer("s").value_or(0) <= 7;
  // An edit needs a row, a column, and a value of some kind: text "t", list position "x", or flag
  // "b".
  if (name == "edit") return row && c && col && (a.find("t") || a.integer("x") || a.find("b"));
  return false;
}

// Moving to the row being inserted, to a row that is gone, or to the row already current (outside
// insert) does nothing.
void DBGrid::moveTo(int d) {
  if (!dataset_ || !dataset_->active()) return;
  int i = datasetIndex(d);
  if (i < 0 || i >= dataset_->recordCount()) return;  // the row being inserted, or gone
  if (dataset_->state() != data::DatasetState::Insert && i == dataset_->recNo() - 1) return;
  try {
    dataset_->setRecNo(i + 1);
  } catch (...) {
    // When the move fails, the grid is resent so the browser goes back to the dataset's current
    // row, and the error still reaches the caller.
    changed();  // the browser goes back to the dataset's current row
    throw;
  }
}

void DBGrid::fireEvent(std::string_view name, const EventArgs& a) {
  int d = static_cast<int>(a.integer("i").value_or(-1));
  int c = static_cast<int>(a.integer("c").value_or(selectedColumn_));
  if (name == "rows") {
    // A request made for an older version is ignored; that version's reload already sends fresh
    // rows.
    if (a.integer("v") != version_) return;  // the browser learns the new rows with the version
    JsonWriter w;
    int from = static_cast<int>(*a.integer("f"));
    w.beginObject().field("c", "ctl").field("id", id()).field("op", "rows").field("v", version_);
    w.field("f", from).key("r");
    writeRows(w, from, static_cast<int>(*a.integer("n")), visibleColumns());
    w.endObject();
    // The requested rows go back as a separate command, not among the grid's properties.
    session().command(w.take());
  } else if (name == "row") {
    setSelectedColumn(c);
    moveTo(d);
    changed();
  } else if (name == "sel") {
    std::vector<int> rows;
    // The list already passed acceptsEvent, so its result is not checked again.
    parseRowList(a.text("r"), displayCount(), rows);
    selection_.clear();
    if (multiSelect_ && dataset_)
      for (int r : rows)
        if (int i = datasetIndex(r); i >= 0) selection_.push_back(dataset_->bookmarkAt(i));
    selectionDirty_ = true;
    moveTo(d);
    changed();
  } else if (name == "key") {
    setSelectedColumn(c);
    if (keyDown_) keyDown_(GridKey{a.text("k"), static_cast<unsigned>(a.integer("s").value_or(0)), c});
  } else if (name == "dbl") {
    setSelectedColumn(c);
    moveTo(d);
    Control::fire(EventType::DblClick);
  } else if (name == "edit") {
    commitEdit(d, c, a);
  }
}

// Picks the column, moves to the row, checks the value's kind, and puts the dataset into edit
// before writing the field.
void DBGrid::commitEdit(int d, int col, const EventArgs& a) {
  setSelectedColumn(col);
  try {
    if (!canEditColumn(col)) {
      rowChanged(d);  // refused: the browser gets the cell's value back
      return;
    }
    if (d != currentDisplayRow()) moveTo(d);
    // Checked again because moveTo does nothing for the inserted row or a missing row, and may be
    // refused. The browser then gets the cell's old value back.
    if (d != currentDisplayRow()) {
      rowChanged(d);
      return;
    }
    data::Field* f = columnField(col);
    bool lookup = f->fieldKind() == data::FieldKind::Lookup;
    bool check = isCheckColumn(col);
    // Lookup columns take "x", check columns "b", and other columns "t".
    if (lookup ? !a.integer("x") : check ? !a.find("b") : !a.find("t")) {
      rowChanged(d);  // a value of another kind than the column takes
      return;
    }
    auto state = dataset_->state();
    if (state != data::DatasetState::Edit && state != data::DatasetState::Insert) dataset_->edit();
    // The field is looked up again after edit(), and the edit stops if the column no longer finds
    // one.
    f = columnField(col);
    if (!f) return;
    if (lookup) {
      int x = static_cast<int>(a.integer("x").value_or(-1));
      data::Dataset& list = *f->lookupDataSet;
      data::Field* key = dataset_->findField(f->keyFields);
      data::Field* listKey = list.findField(f->lookupKeyFields);
      if (!key || !listKey) return;
      data::Value chosen = data::Value::null();
      // A position outside the lookup list writes a null key.
      if (x >= 0 && x < list.recordCount()) list.readRow(x, [&] { chosen = listKey->value(); });
      key->setValue(chosen);
    } else if (check) {
      f->setAsBoolean(a.flag("b"));
    } else {
      f->setTextValue(a.text("t"));
    }
  } catch (...) {
    // On failure both the current row and the edited row are redrawn with the dataset's values,
    // and the error is passed on.
    rowChanged(currentDisplayRow());
    rowChanged(d);
    throw;
  }
}

// --- StringGrid ---

StringGrid::StringGrid(Control* parent, std::string name) : Control(parent, std::move(name)) {
  // Starts with one row of colCount_ empty cells.
  cells_.assign(1, std::vector<std::string>(static_cast<size_t>(colCount_)));
}

// At least one column. Every row is resized so the table stays rectangular, and the current column
// is pulled back inside it.
void StringGrid::setColCount(int n) {
  n = std::max(1, n);
  colCount_ = n;
  for (auto& r : cells_) r.resize(static_cast<size_t>(n));
  if (col_ >= n) col_ = n - 1;
  changed();
}

// New rows are filled with colCount_ empty cells; with 0 rows the current row becomes -1.
void StringGrid::setRowCount(int n) {
  n = std::max(0, n);
  cells_.resize(static_cast<size_t>(n), std::vector<std::string>(static_cast<size_t>(colCount_)));
  if (row_ >= n) row_ = n - 1;
  changed();
}

// The grid grows so that it holds at least the fixed rows.
void StringGrid::setFixedRows(int n) {
  fixedRows_ = std::max(0, n);
  if (rowCount() < fixedRows_) setRowCount(fixedRows_);
  changed();
}

void StringGrid::setFixedCols(int n) {
  fixedCols_ = std::clamp(n, 0, colCount_);
  changed();
}

// Out of range returns a shared empty string instead of failing.
const std::string& StringGrid::cell(int col, int row) const {
  static const std::string none;
  if (row < 0 || row >= rowCount() || col < 0 || col >= colCount_) return none;
  return cells_[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

// Negative positions are ignored; positions past the edge grow the grid to include them.
void StringGrid::setCell(int col, int row, std::string text) {
  if (col < 0 || row < 0) return;
  if (col >= colCount_) setColCount(col + 1);
  if (row >= rowCount()) setRowCount(row + 1);
  cells_[static_cast<size_t>(row)][static_cast<size_t>(col)] = std::move(text);
  changed();
}

// A longer row widens the whole grid; a shorter one is padded with empty cells.
int StringGrid::addRow(std::vector<std::string> texts) {
  if (static_cast<int>(texts.size()) > colCount_) setColCount(static_cast<int>(texts.size()));
  texts.resize(static_cast<size_t>(colCount_));
  cells_.push_back(std::move(texts));
  changed();
  return rowCount() - 1;
}

// Fixed rows and rows out of range cannot be deleted.
void StringGrid::deleteRow(int row) {
  if (row < fixedRows_ || row >= rowCount()) return;
  cells_.erase(cells_.begin() + row);
  if (row_ >= rowCount()) row_ = rowCount() - 1;
  changed();
}

// Keeps only the fixed rows and leaves no current row.
void StringGrid::clearRows() {
  if (rowCount() > fixedRows_) cells_.resize(static_cast<size_t>(fixedRows_));
  row_ = -1;
  changed();
}

// An unset or non-positive width gives 100.
int StringGrid::colWidth(int col) const {
  return col >= 0 && col < static_cast<int>(widths_.size()) && widths_[static_cast<size_t>(col)] > 0
             ? widths_[static_cast<size_t>(col)]
             : 100;
}

void StringGrid::setColWidth(int col, int width) {
  if (col < 0) return;
  if (col >= static_cast<int>(widths_.size())) widths_.resize(static_cast<size_t>(col) + 1, 0);
  widths_[static_cast<size_t>(col)] = width;
  changed();
}

void StringGrid::setRowSelect(bool on) {
  rowSelect_ = on;
  changed();
}

// -1 means no current row; anything else is clamped to the last row.
void StringGrid::setRow(int row) {
  row_ = std::clamp(row, -1, rowCount() - 1);
  changed();
}

void StringGrid::setCol(int col) {
  col_ = std::clamp(col, -1, colCount_ - 1);
  changed();
}

void StringGrid::onKeyDown(std::function<void(const GridKey&)> h) {
  keyDown_ = std::move(h);
  setEvent(EventType::Key, static_cast<bool>(keyDown_));
}

// A row or double-click must name an existing row, or -1; a key event only needs a valid column
// and key name.
bool StringGrid::acceptsEvent(std::string_view name, const EventArgs& a) const {
  auto i = a.integer("i");
  auto c = a.integer("c");
  bool cellOk = i && *i >= -1 && *i < rowCount() && (!c || (*c >= -1 && *c < colCount_));
  if (name == "row" || name == "dbl") return cellOk;
  if (name == "key") return (!c || (*c >= -1 && *c < colCount_)) && validKey(a.text("k"));
  return false;
}

// A key event only records the column and runs the handler, without resending the grid.
void StringGrid::fireEvent(std::string_view name, const EventArgs& a) {
  int c = static_cast<int>(a.integer("c").value_or(col_));
  if (name == "key") {
    col_ = c;
    if (keyDown_) keyDown_(GridKey{a.text("k"), static_cast<unsigned>(a.integer("s").value_or(0)), c});
    return;
  }
  // Present, because acceptsEvent required "i" for these events.
  int r = static_cast<int>(*a.integer("i"));
  bool moved = r != row_ || c != col_;
  row_ = r;
  col_ = c;
  changed();
  // The selection handler runs only when the cell really changed.
  if (moved && selectCell_) selectCell_(col_, row_);
  if (name == "dbl") Control::fire(EventType::DblClick);
}

// Every cell is sent on each write, with no paging.
void StringGrid::writeProps(JsonWriter& w) const {
  Control::writeProps(w);
  w.key("cols").beginArray();
  for (int c = 0; c < colCount_; ++c) w.beginObject().field("i", c).field("w", colWidth(c)).endObject();
  w.endArray();
  w.field("fr", fixedRows_).field("fc", fixedCols_).field("cur", row_).field("col", col_);
  if (rowSelect_) w.field("rs", true);
  w.key("cells").beginArray();
  for (const auto& r : cells_) {
    w.beginArray();
    for (const auto& t : r) w.value(t);
    w.endArray();
  }
  w.endArray();
}

}  // namespace web

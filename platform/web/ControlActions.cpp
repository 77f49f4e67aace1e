/*
 * Test helpers that act on controls as the browser client would. Each one builds the EventArgs of
 * a control's own named event, under the short keys the control reads, and passes it to
 * TestDriver::event. fetchRows also parses the driver's last answer as JSON and collects the rows
 * sent back for the grid. typeInto uses the driver's enter path instead of an event.
 */
#include "platform/web/ControlActions.h"

#include <nlohmann/json.hpp>

namespace web::actions {

namespace {

// Row under "i" and column under "c"; clicks, double clicks and edits share these.
EventArgs cellArgs(int row, int col) {
  EventArgs a;
  a.items = {{"i", static_cast<int64_t>(row)}, {"c", static_cast<int64_t>(col)}};
  return a;
}

// Key name under "k", modifier bits (KeyShift) under "s", column under "c".
EventArgs keyArgs(const std::string& key, unsigned shift, int col) {
  EventArgs a;
  a.items = {{"k", key}, {"s", static_cast<int64_t>(shift)}, {"c", static_cast<int64_t>(col)}};
  return a;
}

template <class Grid>
int columnOr(const Grid& g, int col) {
  // A negative column means the grid's current one; DBGrid names it selectedColumn and other grids
  // col, so if constexpr picks the call.
  if constexpr (std::is_same_v<Grid, DBGrid>) return col >= 0 ? col : g.selectedColumn();
  else return col >= 0 ? col : g.col();
}

}  // namespace

// Click and double click send the same cell arguments, as the events "row" and "dbl".
void clickRow(TestDriver& d, DBGrid& g, int row, int col) { d.event(g, "row", cellArgs(row, columnOr(g, col))); }
void clickRow(TestDriver& d, StringGrid& g, int row, int col) { d.event(g, "row", cellArgs(row, columnOr(g, col))); }
void dblClickRow(TestDriver& d, DBGrid& g, int row, int col) { d.event(g, "dbl", cellArgs(row, columnOr(g, col))); }
void dblClickRow(TestDriver& d, StringGrid& g, int row, int col) { d.event(g, "dbl", cellArgs(row, columnOr(g, col))); }

// A key is sent with the grid's current column.
void pressKey(TestDriver& d, DBGrid& g, const std::string& key, unsigned shift) {
  d.event(g, "key", keyArgs(key, shift, g.selectedColumn()));
}

void pressKey(TestDriver& d, StringGrid& g, const std::string& key, unsigned shift) {
  d.event(g, "key", keyArgs(key, shift, g.col()));
}

// All edits use the event "edit"; the key of the added value tells its kind: "t" text, "b" a tick,
// "x" a list index.
void editCell(TestDriver& d, DBGrid& g, int row, int col, const std::string& text) {
  EventArgs a = cellArgs(row, col);
  a.items.emplace_back("t", text);
  d.event(g, "edit", std::move(a));
}

void tickCell(TestDriver& d, DBGrid& g, int row, int col, bool on) {
  EventArgs a = cellArgs(row, col);
  a.items.emplace_back("b", on);
  d.event(g, "edit", std::move(a));
}

void chooseCell(TestDriver& d, DBGrid& g, int row, int col, int listIndex) {
  EventArgs a = cellArgs(row, col);
  a.items.emplace_back("x", static_cast<int64_t>(listIndex));
  d.event(g, "edit", std::move(a));
}

void selectRows(TestDriver& d, DBGrid& g, const std::vector<int>& rows, int current) {
  std::string list;
  // Example: rows {2, 5, 7} become "2,5,7", and no rows give an empty text; the current row goes
  // under "i".
  for (int r : rows) list += (list.empty() ? "" : ",") + std::to_string(r);
  EventArgs a;
  a.items = {{"r", list}, {"i", static_cast<int64_t>(current)}};
  d.event(g, "sel", std::move(a));
}

std::vector<std::vector<std::string>> fetchRows(TestDriver& d, DBGrid& g, int from, int count) {
  EventArgs a;
  // Sends the grid's current rowsVersion together with the first row and the count.
  a.items = {{"v", static_cast<int64_t>(g.rowsVersion())}, {"f", static_cast<int64_t>(from)}, {"n", static_cast<int64_t>(count)}};
  d.event(g, "rows", std::move(a));
  std::vector<std::vector<std::string>> out;
  auto answer = nlohmann::json::parse(d.lastAnswer());
  // Only "ctl" commands with op "rows" for this grid's id count, and each row is read as a list of
  // texts; an answer without such a command gives no rows.
  for (auto& c : answer["cmds"])
    if (c.value("c", "") == "ctl" && c.value("id", 0) == g.id() && c.value("op", "") == "rows")
      for (auto& r : c["r"]) out.push_back(r.get<std::vector<std::string>>());
  return out;
}

void selectTab(TestDriver& d, PageControl& pc, int index) {
  EventArgs a;
  a.items = {{"i", static_cast<int64_t>(index)}};
  d.event(pc, "tab", std::move(a));
}

void selectNode(TestDriver& d, TreeView& t, TreeNode& node) {
  EventArgs a;
  a.items = {{"n", static_cast<int64_t>(node.id())}};
  d.event(t, "sel", std::move(a));
}

void dblClickNode(TestDriver& d, TreeView& t, TreeNode& node) {
  EventArgs a;
  a.items = {{"n", static_cast<int64_t>(node.id())}};
  d.event(t, "dbl", std::move(a));
}

void clickMenu(TestDriver& d, MenuItem& item) {
  // The event goes to the item's menu and names the item by its id; an item on no menu throws.
  if (!item.menu()) throw std::logic_error("menu item " + item.name() + " is on no menu");
  EventArgs a;
  a.items = {{"m", static_cast<int64_t>(item.id())}};
  d.event(*item.menu(), "item", std::move(a));
}

// Typing goes through the driver's enter call, not an own event of the picker.
void typeInto(TestDriver& d, DateTimePicker& p, const std::string& text) { d.enter(p, text); }

void pickDay(TestDriver& d, DateTimePicker& p, const std::string& isoDate) {
  EventArgs a;
  // isoDate is sent exactly as given.
  a.items = {{"d", isoDate}};
  d.event(p, "pick", std::move(a));
}

void uploadFile(TestDriver& d, FileUpload& u, const std::string& name, const std::string& bytes) {
  EventArgs a;
  // The size is the text's length in bytes, and the data goes unchanged as a text item.
  a.items = {{"name", name}, {"size", static_cast<int64_t>(bytes.size())}, {"data", bytes}};
  d.event(u, "upload", std::move(a));
}

}  // namespace web::actions

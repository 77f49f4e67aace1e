#pragma once
// Grids: DBGrid draws a dataset as rows and columns and keeps its current row in step with the
// dataset's current record both ways; StringGrid holds texts that the screen puts in.
//
// A DBGrid never sends the whole dataset: the browser gets the rows around the current record
// with the grid and asks for further pages of rows as the user scrolls, so a grid on 100,000
// rows opens and scrolls as fast as one on a hundred. Rows changed in place (a field typed, a
// post, a cancel) are sent again one by one; rows added or removed make the browser read the
// rows it shows again.
#include "platform/data/Dataset.h"
#include "platform/web/Control.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace web {

// How a column's cells show their value.
enum class CellStyle : uint8_t {
  Auto,      // a check box for a Boolean field, else text
  Text,
  CheckBox,  // a flag (Boolean, or an integer 0/1)
};

struct GridColumn {
  std::string fieldName;
  Text title;  // empty: the field's display label
  int width = 0;  // pixels; 0: from the title and the field's size
  std::optional<TextAlign> alignment;  // none: numbers to the right, the rest to the left
  bool visible = true;
  bool readOnly = false;
  CellStyle style = CellStyle::Auto;
  Color color;  // cells; none: the grid's
  Font font;
  Color titleColor;  // the title; none: the grid's
  Font titleFont;
};

// A key pressed in a grid: "Enter", "Space", "Delete", "Insert", "Escape", "F1".."F12".
struct GridKey {
  std::string key;
  unsigned shift = 0;  // KeyShift bits
  int column = -1;     // the column of the current cell
};

class DBGrid : public Control, private data::DatasetObserver {
public:
  explicit DBGrid(Control* parent, std::string name = {});
  ~DBGrid() override;
  const char* kind() const override { return "dbgrid"; }

  // Rows fetched by the browser in one request, at most.
  static constexpr int kPageSize = 100;

  data::Dataset* dataSet() const { return dataset_; }
  void setDataSet(data::Dataset* ds);

  // Columns. Without columns of its own the grid shows every visible field of the dataset, made
  // again each time the dataset opens. Change a column through column(i), then columnsChanged().
  GridColumn& addColumn(std::string fieldName, Text title = {}, int width = 0);
  int columnCount() const { return static_cast<int>(columns_.size()); }
  GridColumn& column(int i) { return columns_.at(static_cast<size_t>(i)); }
  const GridColumn& column(int i) const { return columns_.at(static_cast<size_t>(i)); }
  void clearColumns();
  void columnsChanged();
  // The field a column shows (nullptr when the dataset is closed or has no such field).
  data::Field* columnField(int i) const;
  // The look of titles and cells of columns that have none of their own.
  Color titleColor() const { return titleColor_; }
  const Font& titleFont() const { return titleFont_; }
  void setTitleStyle(Color color, const Font& font);
  Color cellColor() const { return cellColor_; }
  const Font& cellFont() const { return cellFont_; }
  void setCellStyle(Color color, const Font& font);

  // Options.
  bool readOnly() const { return readOnly_; }
  void setReadOnly(bool r);
  bool rowSelect() const { return rowSelect_; }  // the whole row is shown selected
  void setRowSelect(bool on);
  bool multiSelect() const { return multiSelect_; }  // several rows can be selected
  void setMultiSelect(bool on);
  // The text shown while rows are being read ("Loading data..."); empty: none.
  void setLoadMask(Text text);
  // Cells can be edited now: the grid is not read-only and the dataset can be changed.
  bool canEdit() const;
  // The column's cells can be edited now (an editable grid, a writable data or lookup field).
  bool canEditColumn(int i) const;

  // The column of the current cell (-1: none).
  int selectedColumn() const { return selectedColumn_; }
  void setSelectedColumn(int i);
  data::Field* selectedField() const { return selectedColumn_ >= 0 ? columnField(selectedColumn_) : nullptr; }

  // Rows selected with Ctrl and Shift (multiSelect), as bookmarks in row order; rows gone from the
  // dataset are left out.
  std::vector<data::Dataset::Bookmark> selectedRows() const;
  int selectedCount() const { return static_cast<int>(selectedRows().size()); }
  void selectRow(data::Dataset::Bookmark b, bool selected = true);
  void clearSelection();

  // Keys pressed in the grid (the browser leaves them to the handler).
  void onKeyDown(std::function<void(const GridKey&)> h);

  // The protocol: events "rows" (a page of rows), "row" (the user moved to a row and column),
  // "sel" (the selection), "key", "dbl" (double click on a cell) and "edit" (a cell typed).
  bool acceptsEvent(std::string_view name, const EventArgs& args) const override;
  void fireEvent(std::string_view name, const EventArgs& args) override;
  bool passiveEvent(std::string_view name) const override { return name == "rows"; }
  // The display rows: the dataset's rows, with the row being inserted among them.
  int displayCount() const;
  int currentDisplayRow() const;  // -1: none
  // The cells of display rows [from, from + count) as the browser gets them (one text per
  // visible column; "1"/"0" for check boxes).
  std::vector<std::vector<std::string>> cellTexts(int from, int count) const;
  // Bumped whenever rows were added or removed; the browser asks for rows of its version.
  int rowsVersion() const { return version_; }

protected:
  void writeProps(JsonWriter& w) const override;

private:
  void stateChanged(data::Dataset&) override;
  void recordChanged(data::Dataset&) override;
  void dataSetChanged(data::Dataset&) override;
  void fieldChanged(data::Dataset&, data::Field&) override;
  void dataSetDestroyed(data::Dataset&) override;

  void reload();  // rows added or removed: the browser reads its rows again
  void rowChanged(int displayRow);
  void makeAutoColumns();
  std::vector<int> visibleColumns() const;
  template <class Emit>
  void readCells(int from, int count, const std::vector<int>& cols, Emit emit) const;
  void writeRows(JsonWriter& w, int from, int count, const std::vector<int>& cols) const;
  bool isCheckColumn(int col) const;
  int datasetIndex(int displayRow) const;  // -1 for the row being inserted
  void moveTo(int displayRow);
  void commitEdit(int displayRow, int col, const EventArgs& args);
  std::vector<std::string> lookupItems(int col) const;

  data::Dataset* dataset_ = nullptr;
  std::vector<GridColumn> columns_;
  bool autoColumns_ = true;
  Color titleColor_, cellColor_;
  Font titleFont_, cellFont_;
  Text loadMask_;
  bool readOnly_ = false;
  bool rowSelect_ = false;
  bool multiSelect_ = false;
  int selectedColumn_ = 0;
  std::vector<data::Dataset::Bookmark> selection_;
  std::function<void(const GridKey&)> keyDown_;
  bool inserting_ = false;

  // What the browser has to learn at the next answer.
  mutable int version_ = 1;       // bumped when rows were added or removed
  mutable int sentVersion_ = 0;
  mutable bool columnsDirty_ = true;
  mutable bool selectionDirty_ = true;
  mutable std::set<int> dirtyRows_;
  mutable int lastCurrent_ = -1;
};

// A grid of texts: fixed title rows (and columns) and rows the screen adds.
class StringGrid : public Control {
public:
  explicit StringGrid(Control* parent, std::string name = {});
  const char* kind() const override { return "strgrid"; }

  int colCount() const { return colCount_; }
  void setColCount(int n);
  int rowCount() const { return static_cast<int>(cells_.size()); }
  void setRowCount(int n);
  int fixedRows() const { return fixedRows_; }
  void setFixedRows(int n);
  int fixedCols() const { return fixedCols_; }
  void setFixedCols(int n);
  const std::string& cell(int col, int row) const;
  void setCell(int col, int row, std::string text);
  // A row of texts added below the last; returns its index.
  int addRow(std::vector<std::string> texts);
  void deleteRow(int row);
  // Rows below the fixed ones removed.
  void clearRows();
  int colWidth(int col) const;
  void setColWidth(int col, int width);
  bool rowSelect() const { return rowSelect_; }
  void setRowSelect(bool on);

  // The current cell (row and column among all rows, fixed ones included; -1: none).
  int row() const { return row_; }
  int col() const { return col_; }
  void setRow(int row);
  void setCol(int col);
  // Runs after the user moved to another cell.
  void onSelectCell(std::function<void(int col, int row)> h) { selectCell_ = std::move(h); }
  void onKeyDown(std::function<void(const GridKey&)> h);

  bool acceptsEvent(std::string_view name, const EventArgs& args) const override;
  void fireEvent(std::string_view name, const EventArgs& args) override;

protected:
  void writeProps(JsonWriter& w) const override;

private:
  int colCount_ = 5;
  int fixedRows_ = 1;
  int fixedCols_ = 0;
  std::vector<std::vector<std::string>> cells_;
  std::vector<int> widths_;
  int row_ = -1, col_ = -1;
  bool rowSelect_ = false;
  std::function<void(int, int)> selectCell_;
  std::function<void(const GridKey&)> keyDown_;
};

}  // namespace web

#pragma once
// What a user does to grids, page controls, trees, menus, pickers and uploads, for screen tests:
// each action goes through the TestDriver as the browser's event for it would, so the control's
// own checks and the session's rules (dialogs, modal windows) apply.
#include "platform/web/DateTimePicker.h"
#include "platform/web/FileUpload.h"
#include "platform/web/Grid.h"
#include "platform/web/Menus.h"
#include "platform/web/PageControl.h"
#include "platform/web/TestDriver.h"
#include "platform/web/TreeView.h"

#include <string>
#include <vector>

namespace web::actions {

// Grids (rows are display rows; a string grid counts its title rows; col -1: the current column).
void clickRow(TestDriver& d, DBGrid& g, int row, int col = -1);
void clickRow(TestDriver& d, StringGrid& g, int row, int col = -1);
void dblClickRow(TestDriver& d, DBGrid& g, int row, int col = -1);
void dblClickRow(TestDriver& d, StringGrid& g, int row, int col = -1);
// "Enter", "Space", "Delete", ... with KeyShift bits, on the current cell.
void pressKey(TestDriver& d, DBGrid& g, const std::string& key, unsigned shift = 0);
void pressKey(TestDriver& d, StringGrid& g, const std::string& key, unsigned shift = 0);
// A cell typed into (text), ticked (flag) or chosen from a lookup list (the list's row index).
void editCell(TestDriver& d, DBGrid& g, int row, int col, const std::string& text);
void tickCell(TestDriver& d, DBGrid& g, int row, int col, bool on);
void chooseCell(TestDriver& d, DBGrid& g, int row, int col, int listIndex);
// Ctrl/Shift selection: the rows selected afterwards, and the row clicked last.
void selectRows(TestDriver& d, DBGrid& g, const std::vector<int>& rows, int current);
// The rows the browser gets when it scrolls to [from, from + count): one text per visible column.
std::vector<std::vector<std::string>> fetchRows(TestDriver& d, DBGrid& g, int from, int count);

void selectTab(TestDriver& d, PageControl& pc, int index);
void selectNode(TestDriver& d, TreeView& t, TreeNode& node);
void dblClickNode(TestDriver& d, TreeView& t, TreeNode& node);
void clickMenu(TestDriver& d, MenuItem& item);
// A text typed into a picker, or a day chosen in its calendar ("2024-03-15").
void typeInto(TestDriver& d, DateTimePicker& p, const std::string& text);
void pickDay(TestDriver& d, DateTimePicker& p, const std::string& isoDate);
// A file chosen in the upload dialog and sent.
void uploadFile(TestDriver& d, FileUpload& u, const std::string& name, const std::string& bytes);

}  // namespace web::actions

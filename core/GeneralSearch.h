#pragma once
// The pick list: the rows of a caller's query in a grid (a key and a name), one of which the
// user picks. PickFromList fills the session's window (kept between uses) and shows it modally;
// after Ok the caller's callback reads SelectedID (0 for a null key) and SelectedName ("0" for a
// null name).
#include <functional>
#include <memory>
#include <string>

#include "core/FormSetup.h"
#include "library/Tx60ADODataSet.h"
#include "platform/web/Controls.h"
#include "platform/web/Form.h"
#include "platform/web/Grid.h"

class TGeneralSearch : public web::Form {
public:
  explicit TGeneralSearch(web::Session& Session);

  web::Panel* FormCap;
  web::DBGrid* GValueList;
  std::unique_ptr<Tx60ADODataSet> dbgen;
  web::Panel* pnlButtons;
  web::SpeedButton* btnOk;
  web::SpeedButton* btnCancel;

  // Set by PickFromList.
  std::string SQL;
  std::string KeyField;
  std::string NameField;
  std::string KeyTitle;
  std::string NameTitle;
  // Read by the callers after Ok.
  int SelectedID = 0;
  std::string SelectedName;

  // Opens the grid on SQL with the titles and equal column widths.
  void OpenGrid();
  void btnOkClick();
  void btnCancelClick();
};

// The session's pick-list window (made on first use).
TGeneralSearch* GeneralSearch();

// The query and its two columns; the record keeps the names from being passed in the wrong order.
struct TPickListArgs {
  std::string SQL{};
  std::string KeyField{};
  std::string NameField{};
  std::string KeyTitle{};
  std::string NameTitle{};
};

using TPickListCallback = std::function<void(TGeneralSearch& Sender, web::ModalResult Result)>;
void PickFromList(TPickListCallback Callback, const TPickListArgs& Args);

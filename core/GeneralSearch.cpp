/*
 * Serves the session's pick-list window, which shows the rows of a caller's query in a read-only
 * grid and hands back the key and name of the chosen row. PickFromList copies the query and column
 * names into the window and calls OpenGrid, which opens the shared dataset and titles and sizes
 * the columns, then shows the window modally. Ok, by button, double click, Enter or F12, reads the
 * current row into SelectedID and SelectedName; Cancel or Escape only sets the modal result. The
 * callback given to PickFromList runs once the window closes, with the window and that result.
 */
#include "core/GeneralSearch.h"

#include "core/CoreSession.h"
#include "core/LangMessages.h"
#include "core/SessionData.h"
#include "platform/web/Session.h"

#include <cmath>
#include <cxxabi.h>
#include <typeinfo>

namespace {

// The class name of an error, as the message of an unexpected failure shows it.
std::string ClassName(const std::exception& e) {
  int Status = 0;
  // A null output buffer makes the demangler allocate its own, which is freed below; when
  // demangling fails, the raw type name is used.
  char* Name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &Status);
  std::string Out = Status == 0 && Name ? Name : typeid(e).name();
  std::free(Name);
  return Out;
}

}  // namespace

TGeneralSearch::TGeneralSearch(web::Session& Session) : Form(Session, "GeneralSearch") {
  setCaption("General search", "شاشة البحث");
  setBounds(0, 0, 420, 360);
  setKeyPreview(true);
  setCloseAction(web::CloseAction::Hide);
  FormCap = new web::Panel(this, "FormCap");
  FormCap->setAlign(web::Align::Top);
  FormCap->setHeight(40);
  FormCap->setCaption("General search", "شاشة البحث");
  FormCap->setHint("شاشة البحث");
  // The x values passed to the bar buttons (212, 316) place Ok and Cancel side by side within the
  // 420-pixel-wide form.
  pnlButtons = MakeButtonBar(*this, "pnlButtons");
  btnOk = MakeBarButton(*pnlButtons, "btnOk", web::Text("Ok", "موافق"), web::Text("F12/ُEnter  موافق"), 212);
  btnCancel = MakeBarButton(*pnlButtons, "btnCancel", web::Text("Cancel", "إهمال"), web::Text("إهمال [ESC]"), 316);
  GValueList = new web::DBGrid(this, "GValueList");
  GValueList->setAlign(web::Align::Client);
  GValueList->setWidth(420);
  GValueList->setReadOnly(true);
  GValueList->setRowSelect(true);
  GValueList->setLoadMask("Loading data...");
  GValueList->onDblClick([this] { btnOkClick(); });
  GValueList->onKeyDown([this](const web::GridKey& K) {
    if (K.key == "Enter" || K.key == "F12") btnOkClick();
    else if (K.key == "Escape") btnCancelClick();
  });
  btnOk->onClick([this] { btnOkClick(); });
  btnCancel->onClick([this] { btnCancelClick(); });
  // With key preview on, the form's handler sees keys before its controls: Enter confirms the
  // pick, and any other key reaching it cancels.
  onKeyDown([this](web::Key K) {
    if (K == web::Key::Enter) btnOkClick();
    else btnCancelClick();
  });
  setActiveControl(GValueList);

  PrepareForm(*this);
  // Nobody logged in: the window goes away as soon as it is shown (its caller hears Cancel).
  onShow([this] {
    const TCoreSession* Core = FindCoreSession();
    // A missing core session counts the same as User_id 0, so the window closes and the caller's
    // callback receives Cancel.
    if (!Core || Core->UserInfo.User_id == 0) close();
  });
}

void TGeneralSearch::OpenGrid() {
  try {
    // The dataset is made on the first call only and is reused by every later pick in this
    // session; OpenDataSet reopens it on the new SQL.
    if (!dbgen) dbgen = std::make_unique<Tx60ADODataSet>("dbgen", name());
    OpenDataSet(name(), dbgen, "General_SearchF", SQL, false);
    GValueList->setDataSet(dbgen.get());
    int Count = GValueList->columnCount();
    // Titles are set only when the query gives at least two columns: the first is taken as the key
    // and the second as the name.
    if (Count >= 2) {
      GValueList->column(0).title = web::Text(KeyTitle);
      GValueList->column(1).title = web::Text(NameTitle);
    }
    if (Count > 0) {
      // Each column gets an equal share of the grid width, rounded to the nearest integer with
      // ties going to even. For example, 420 pixels over 8 columns is 52.5, which becomes 52.
      int Width = static_cast<int>(std::nearbyint(static_cast<double>(GValueList->width()) / Count));  // halves to even
      for (int i = 0; i < Count; ++i) GValueList->column(i).width = Width;
    }
    GValueList->columnsChanged();
  } catch (const std::exception& e) {
    // The error is only shown, not aborted, so the window still opens, possibly on an empty grid.
    ShowMsg(this, ClassName(e) + ": " + e.what());
  }
}

void TGeneralSearch::btnOkClick() {
  data::Dataset* Ds = dbgen.get();
  // An unopened, inactive or empty dataset yields nulls rather than reading a field.
  bool Rows = Ds && Ds->active() && !Ds->isEmpty();
  // No rows (or no query): the key and the name read as null.
  data::Value Key = Rows ? Ds->fieldByName(KeyField).value() : data::Value::null();
  data::Value Name = Rows ? Ds->fieldByName(NameField).value() : data::Value::null();
  // A key that is null or empty becomes 0, and a name that is null or empty becomes the text "0".
  // Callers can test for these to detect that nothing was picked.
  SelectedID = Key.isNullOrEmpty() ? 0 : static_cast<int>(Key.asInteger());
  SelectedName = Name.isNullOrEmpty() ? "0" : Name.asString();
  setModalResult(web::ModalResult::Ok);
}

void TGeneralSearch::btnCancelClick() { setModalResult(web::ModalResult::Cancel); }

TGeneralSearch* GeneralSearch() {
  web::Session* S = web::Session::current();
  if (!S) throw std::logic_error("the pick list needs a browser session");
  return S->form<TGeneralSearch>();
}

void PickFromList(TPickListCallback Callback, const TPickListArgs& Args) {
  // The window is kept per session, so the arguments of a previous pick are overwritten here
  // before the grid is reopened.
  TGeneralSearch* W = GeneralSearch();
  W->SQL = Args.SQL;
  W->KeyField = Args.KeyField;
  W->NameField = Args.NameField;
  W->KeyTitle = Args.KeyTitle;
  W->NameTitle = Args.NameTitle;
  W->OpenGrid();
  // The lambda captures the window pointer and moves the callback into itself. An empty callback
  // is allowed and simply is not called.
  W->showModal([W, Callback = std::move(Callback)](web::ModalResult R) {
    if (Callback) Callback(*W, R);
  });
}

/*
 * Holds the set-up every form runs when it is created, plus helpers that screens share.
 * PrepareForm walks the form's components once, styling each by type and name under the session's
 * reading direction. The combo helpers load "code: name" items through the private FillCombo and
 * read codes back from the text before ":". The remaining functions switch edits between editable
 * and read-only, format date pickers, bind lookup combos, build the users tree, load pictures, and
 * refresh a dataset; each works on the controls passed in and the current core session.
 */
#include "core/FormSetup.h"

#include "core/CommonRoutines.h"
#include "core/CoreSession.h"
#include "core/LangMessages.h"
#include "core/SessionData.h"
#include "library/T11.h"
#include "platform/data/SwallowedErrors.h"
#include "platform/web/Grid.h"

#include <algorithm>
#include <cctype>

namespace {

// Lowercases byte by byte; the cast to unsigned char keeps std::tolower defined for bytes above
// 127.
std::string Lower(std::string S) {
  for (auto& c : S) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return S;
}

// Both the name and each part are lowercased, so "btnPrint" matches "BTNPRINT" or "btnprint".
bool ContainsAny(const std::string& LowerName, std::initializer_list<const char*> Parts) {
  for (const char* p : Parts)
    if (LowerName.find(Lower(p)) != std::string::npos) return true;
  return false;
}

// The code of a "code: name" item.
std::string CodeOf(const std::string& Item) {
  std::string Code;
  // For an item such as "12: Rome", the code is "12".
  TextBeforeChars(Item, ":", Code);
  return Code;
}

void FillCombo(Tx11AdoConnection& Conn, bool RightToLeft, web::ItemsControl& Combo, const TComboSQL& Source) {
  // A failed query gives no rows, and the combo is then set to an empty list. A missing code or
  // name field leaves that side of ": " empty.
  auto Rows = OpenRecordset(Conn, Source.SQL, true);
  std::vector<std::string> Items;
  if (Rows) {
    data::Field* Code = Rows->findField(Source.CodeField);
    data::Field* Name = Rows->findField(RightToLeft ? Source.ArabicNameField : Source.EnglishNameField);
    for (Rows->first(); !Rows->eof(); Rows->next())
      Items.push_back((Code ? Code->asString() : std::string()) + ": " + (Name ? Name->asString() : std::string()));
    Rows->close();
  }
  Combo.setItems(std::move(Items));
}

bool FormRightToLeft(const web::Form& Form) { return Form.rightToLeft(); }

}  // namespace

// --- PrepareForm ---

std::vector<std::string> ButtonImageNames(const std::string& ButtonName, bool RightToLeft) {
  // Example: "btnEditCancel" lowercases to "btneditcancel" and yields Edit.bmp (from "edit"),
  // cancel.bmp and Edit.bmp again (from "btnedit"), in that order.
  std::string n = Lower(ButtonName);
  std::vector<std::string> Images;
  auto has = [&](std::initializer_list<const char*> parts) { return ContainsAny(n, parts); };
  if (has({"btn_Up"})) {
    Images.push_back("Up.bmp");
  } else if (!has({"btn_Post", "btnAdditionType"})) {
    if (has({"btn_Down"})) Images.push_back("Down.bmp");
    else if (has({"edit"})) Images.push_back("Edit.bmp");
    else if (has({"add"})) Images.push_back("add.bmp");
  }
  if (has({"btnok", "btn_ok"})) Images.push_back("OK2.bmp");
  if (has({"delete", "btn_del", "btndel"})) Images.push_back("Delete2.bmp");
  if (has({"cancel"})) Images.push_back("cancel.bmp");
  if (has({"save"})) Images.push_back("save.bmp");
  if (has({"close"})) Images.push_back("Exit.bmp");
  if (has({"btnedit"})) Images.push_back("Edit.bmp");
  if (has({"btnfind", "btn_find"})) Images.push_back("Search.bmp");
  if (has({"btnPrint", "btn_Print"})) Images.push_back("Print.bmp");
  if (has({"btnRefresh", "btn_Refresh"})) Images.push_back("Refresh.bmp");
  // On right-to-left forms the First/Last and Prev/Next pictures are swapped, so each arrow points
  // the way the rows run.
  if (has({"btnFirst", "btn_First"})) Images.push_back(RightToLeft ? "Last.bmp" : "First.bmp");
  if (has({"btnPrior", "btn_Prior", "btnPrev", "btn_Prev"})) Images.push_back(RightToLeft ? "Next.bmp" : "Prev.bmp");
  if (has({"btnNext", "btn_Next"})) Images.push_back(RightToLeft ? "Prev.bmp" : "Next.bmp");
  if (has({"btnlast", "btn_Last"})) Images.push_back(RightToLeft ? "First.bmp" : "Last.bmp");
  if (has({"btnJump", "btn_Jump"})) Images.push_back("select.bmp");
  return Images;
}

// The three int parameters are accepted and ignored.
bool PrepareForm(web::Form& Form, int, int, int) {
  TCoreSession* Session = FindCoreSession();
  // Without a core session the form is left untouched.
  if (!Session) return false;
  Form.setRightToLeft(Session->RTL);
  // The direction is read back from the form after setting it, and that value drives the labels,
  // button images and message holders below.
  const bool RTL = Form.rightToLeft();
  const std::string Imgs = ResolvePathCase(AppPath + "imgs") + "/";
  for (web::Component* C : Form.components()) {
    if (auto* Button = dynamic_cast<web::SpeedButton*>(C)) {
      // The first picture that cannot be read ends the button's pictures.
      for (const auto& File : ButtonImageNames(Button->name(), RTL))
        if (!Button->loadGlyph(ResolvePathCase(Imgs + File))) break;
    } else if (auto* Label = dynamic_cast<web::Label*>(C)) {
      // Only right-aligned labels are flipped to left-aligned, and only on right-to-left forms;
      // other alignments stay.
      if (RTL && Label->alignment() == web::TextAlign::Right) Label->setAlignment(web::TextAlign::Left);
    } else if (auto* Panel = dynamic_cast<web::Panel*>(C)) {
      if (Panel->name() == "FormCap" || Panel->name() == "PFCaption") {
        Panel->setCaptionBar(true);
        Panel->setColor(web::Color::fromBgr(14475740));
        web::Font F = Panel->font();
        F.size = 16;
        F.bold = true;
        F.color = web::Color::fromBgr(0x800000);
        Panel->setFont(F);
      }
    } else if (auto* Grid = dynamic_cast<web::DBGrid*>(C)) {
      // Rows go to the browser as the user scrolls, so the grid has no pages to turn.
      web::Font Title;
      Title.family = "Microsoft Sans Serif";
      Title.color = web::Color::fromBgr(0x800080);
      web::Font Cell;
      Cell.color = web::Color::fromRgb(0x000000);  // the window-text colour
      Grid->setTitleStyle(web::Color::fromBgr(13168890), Title);
      Grid->setCellStyle(web::Color::fromRgb(0xFFFFFF), Cell);
      for (int i = 0; i < Grid->columnCount(); ++i) {
        auto& Col = Grid->column(i);
        Col.titleColor = web::Color::fromBgr(13168890);
        Col.titleFont = Title;
        Col.color = web::Color::fromRgb(0xFFFFFF);
        Col.font = Cell;
      }
      // The columns' styles are applied only when the grid has columns.
      if (Grid->columnCount()) Grid->columnsChanged();
    } else if (auto* Holder = dynamic_cast<TMsgHolderComponent*>(C)) {
      Holder->ISintraweb = true;
      Holder->IsArabic = RTL;
    }
  }
  return false;
}

web::Panel* MakeButtonBar(web::Form& Form, const std::string& Name, int Height) {
  auto* Bar = new web::Panel(&Form, Name);
  Bar->setAlign(web::Align::Bottom);
  Bar->setHeight(Height);
  return Bar;
}

web::SpeedButton* MakeBarButton(web::Panel& Bar, const std::string& Name, web::Text Caption, web::Text Hint, int Left,
                                int Top) {
  auto* B = new web::SpeedButton(&Bar, Name);
  B->setCaption(std::move(Caption));
  B->setHint(std::move(Hint));
  B->setBounds(Left, Top, 96, 34);
  return B;
}

// --- editing switches and pickers ---

void SetControlsEditable(std::span<web::Control* const> Controls, bool Editable) {
  // Edits (DBEdit, DBMemo, Edit) toggle read-only and get a white or grey background. Any other
  // control is only enabled or disabled, and its colour is left as it is; null entries are
  // skipped.
  const web::Color Face = web::Color::fromBgr(15790320);  // the button-face colour
  for (web::Control* C : Controls) {
    if (!C) continue;
    web::Color Back = Editable ? web::Color::fromRgb(0xFFFFFF) : Face;
    if (auto* E = dynamic_cast<web::DBEdit*>(C)) E->setReadOnly(!Editable);
    else if (auto* M = dynamic_cast<web::DBMemo*>(C)) M->setReadOnly(!Editable);
    else if (auto* P = dynamic_cast<web::Edit*>(C)) P->setReadOnly(!Editable);
    else {
      C->setEnabled(Editable);
      continue;
    }
    C->setColor(Back);
  }
}

void SetPickerFormat(web::DateTimePicker& Picker, bool IsDate) {
  const auto& Setup = CoreSession().AppSetup;
  // Each '/' of the format becomes the separator; with "-" the default "dd/mm/yyyy" becomes
  // "dd-mm-yyyy", and an empty separator removes the slashes.
  std::string Format = Setup.DateFormat.empty() ? "dd/mm/yyyy" : Setup.DateFormat;
  std::string Separator = Setup.DateSeparator;
  std::string Dated;
  for (char c : Format) Dated += c == '/' ? Separator : std::string(1, c);
  Picker.setDateFormat(Dated);
  Picker.setTimeFormat(Setup.TimeAM_PM ? "HH:mm AM" : "HH:mm");
  Picker.setKind(IsDate ? web::PickerKind::Date : web::PickerKind::Time);
}

// --- combos ---

void FillComboFromSQL(web::ItemsControl& Combo, const TComboSQL& Source) {
  TCoreSession& S = CoreSession();
  FillCombo(S.Conn, S.RTL, Combo, Source);
}

void FillComboFromSQLDir(bool RightToLeft, web::ItemsControl& Combo, const TComboSQL& Source) {
  FillCombo(CoreSession().Conn, RightToLeft, Combo, Source);
}

void FillComboFromHotelSQL(web::ItemsControl& Combo, const TComboSQL& Source) {
  TCoreSession& S = CoreSession();
  FillCombo(S.Tessaroven, S.RTL, Combo, Source);
}

// The first match wins. When nothing matches, the result is 0 and the selection is not changed.
int SelectComboByCode(web::ItemsControl& Combo, const std::string& Code) {
  const auto& Items = Combo.items();
  for (size_t i = 0; i < Items.size(); ++i)
    if (CodeOf(Items[i]) == Code) {
      Combo.setItemIndex(static_cast<int>(i));
      return static_cast<int>(i);
    }
  return 0;
}

void ComboSelectedCode(const web::ItemsControl& Combo, std::string& Code) {
  // An index below 0 means nothing is selected, and the code "0" is returned.
  Code = Combo.itemIndex() < 0 ? "0" : CodeOf(Combo.selectedText());
}

namespace {

void BindLookup(web::Form& Form, web::DBLookupComboBox& Combo, data::Dataset* List, const TLookupComboSetup& Setup) {
  Combo.setDataField(Setup.DataField);
  // The list field shown follows the form's reading direction, not the session's.
  Combo.setListField(FormRightToLeft(Form) ? Setup.ArabicListField : Setup.EnglishListField);
  Combo.setKeyField(Setup.KeyField);
  Combo.setListDataSet(List);
  Combo.refreshList();
}

}  // namespace

void SetupDBLookupCombo(web::Form& Form, web::DBLookupComboBox& Combo, std::unique_ptr<Tx60ADODataSet>& ListDataSet,
                        const TLookupComboSetup& Setup) {
  // With Reopen false, the dataset already in ListDataSet is bound as it is.
  if (Setup.Reopen) OpenListDataSet(Form.name(), ListDataSet, Setup.SQL, false);
  try {
    // Any std::exception from binding is reported and swallowed, unlike in SetupDBLookupComboAdo,
    // where it propagates to the caller.
    BindLookup(Form, Combo, ListDataSet.get(), Setup);
  } catch (const std::exception& e) {
    // A list that cannot be attached leaves the combo without rows; the screen goes on.
    data::reportSwallowedError("SetupDBLookupCombo", e.what());
  }
}

void SetupDBLookupComboAdo(web::Form& Form, web::DBLookupComboBox& Combo, std::unique_ptr<data::Dataset>& ListDataSet,
                           const TLookupComboSetup& Setup) {
  if (Setup.Reopen) OpenListAdoDataSet(Form.name(), ListDataSet, Setup.SQL, false);
  BindLookup(Form, Combo, ListDataSet.get(), Setup);
}

// --- users tree ---

void FillUsersTree(web::Form&, web::TreeView& Tree) {
  // Rows come ordered by Parent_id, so the top-level rows (Parent_id 0) are added before any row
  // that names them as its group.
  auto Rows = OpenRecordset(CoreSession().Conn,
                            "Select User_ID, Parent_id, User_name,User_name as User_namee From secUsers Order By "
                            "Parent_id, User_ID;",
                            true);
  if (!Rows) return;
  // Finds a node by the code before ":" in its text, scanning Tree.nodes() from the start each
  // time.
  auto NodeOf = [&](const std::string& Id) -> web::TreeNode* {
    for (web::TreeNode* N : Tree.nodes())
      if (CodeOf(N->text()) == Id) return N;
    return nullptr;
  };
  Tree.beginUpdate();
  Tree.clear();
  for (Rows->first(); !Rows->eof(); Rows->next()) {
    std::string Id = Rows->fieldByName("User_ID").asString();
    std::string Parent = Rows->fieldByName("Parent_id").asString();
    std::string Name = Rows->fieldByName("User_name").asString();
    if (Rows->fieldByName("Parent_id").asInteger() == 0) {
      Tree.add(nullptr, Id + ":" + Name);
    } else if (web::TreeNode* Group = NodeOf(Parent)) {
      Tree.add(Group, Id + ":" + Name);
    } else {
      // A row whose parent node is not found is reported and skipped, so it also gets no node
      // data.
      ShowMsg(nullptr, Parent + ": Not found");
      continue;
    }
    if (web::TreeNode* Node = NodeOf(Id))
      Node->data = TUserTreeNode{data::Currency::fromInt(Rows->fieldByName("User_ID").asInteger()),
                                 data::Currency::fromInt(Rows->fieldByName("Parent_id").asInteger()), Name, Name};
  }
  Tree.endUpdate();
}

// --- uploads, pictures and refresh ---

void LocalizeFileUpload(web::FileUpload& Upload) {
  TFileUploadTexts T = FileUploadTexts();
  Upload.texts = {T.Title,      T.BrowseButton, T.CancelButton, T.NoFileChosen, T.PleaseWait,
                  T.Processing, T.UploadButton, T.UploadError,  T.Uploading};
}

void LoadImages(web::Control*, web::Image& Image, const std::string& FileName, const std::string& Folder) {
  // The image is cleared first, so an empty name, "0", or a file that cannot be read leaves it
  // blank.
  Image.clear();
  if (FileName.empty() || FileName == "0") return;
  std::string Path = ResolvePathCase(Folder + FileName);
  if (!Image.loadFromFile(Path)) WriteLog("LoadImages:Cannot open file \"" + Path + "\"");
}

void RefreshAndLocate(data::Dataset& DataSet, const std::string& KeyFields, std::span<const data::Value> KeyValues) {
  // Only data::Error from the refresh or the locate is caught and reported; other exceptions
  // propagate.
  try {
    DataSet.refresh();
    DataSet.locate(KeyFields, KeyValues);
  } catch (const data::Error& e) {
    data::reportSwallowedError("RefreshAndLocate", e.what());
  }
}

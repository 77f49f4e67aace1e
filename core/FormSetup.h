#pragma once
// The common set-up every form runs when it is created (PrepareForm), and the helpers screens
// share: "code: name" combo boxes from SQL, data-aware lookup combos, the users tree, date and
// time picker formats, switching groups of edits between editable and read-only, pictures from
// files, and refreshing a dataset while keeping its row.
//
// Calls whose argument lists have been written in more than one order take a record of named
// fields (TComboSQL, TLookupComboSetup), so that they cannot be called with two names swapped.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "library/Tx60ADODataSet.h"
#include "library/Tx60MsgHolder.h"
#include "platform/data/Dataset.h"
#include "platform/web/Controls.h"
#include "platform/web/DataControls.h"
#include "platform/web/DateTimePicker.h"
#include "platform/web/FileUpload.h"
#include "platform/web/Form.h"
#include "platform/web/TreeView.h"

// A form's message holder as a component of the form, so that the common set-up finds it and
// switches it to the session's language.
class TMsgHolderComponent : public web::Component, public Tx60MsgHolder {
public:
  TMsgHolderComponent(web::Form& Owner, const std::string& Name)
      : web::Component(&Owner, Name), Tx60MsgHolder(Name, Owner.name()) {}
};

// The values every form passes (a sizeable border, the normal style, the screen's centre).
constexpr int bsSizeable = 2;
constexpr int fsNormal = 0;
constexpr int poScreenCenter = 4;

// The common set-up: the session's reading direction, button images by name from the "imgs"
// folder, right-justified labels turned left on right-to-left forms, the caption bars ("FormCap",
// "PFCaption"), the grids' colours and the message holders' language. Nothing happens without a
// session. The border, style and position are those of a browser window and are taken as given.
// Always False.
bool PrepareForm(web::Form& Form, int BorderStyle = bsSizeable, int FormStyle = fsNormal,
                 int Position = poScreenCenter);

// The image a speed button gets from its name (the file names in the order they are loaded; the
// last one that loads stays), for a left-to-right or a right-to-left form.
std::vector<std::string> ButtonImageNames(const std::string& ButtonName, bool RightToLeft);

// The dialogs' parts: a bar of buttons along the form's foot, and a button on it (96 wide).
web::Panel* MakeButtonBar(web::Form& Form, const std::string& Name, int Height = 52);
web::SpeedButton* MakeBarButton(web::Panel& Bar, const std::string& Name, web::Text Caption, web::Text Hint, int Left,
                                int Top = 9);

// Edits become editable (white) or read-only (grey); any other control enabled or disabled.
void SetControlsEditable(std::span<web::Control* const> Controls, bool Editable);
inline void SetControlsEditable(std::initializer_list<web::Control*> Controls, bool Editable) {
  SetControlsEditable(std::span<web::Control* const>(Controls.begin(), Controls.size()), Editable);
}

// The session's date format (its DateFormat with "/" replaced by its DateSeparator) and time
// format ("HH:mm AM" with TimeAM_PM, else "HH:mm"); a date picker when IsDate, else a time picker.
void SetPickerFormat(web::DateTimePicker& Picker, bool IsDate);

// Where the items of a "code: name" combo come from.
struct TComboSQL {
  std::string SQL{};
  std::string CodeField{};
  std::string ArabicNameField{};
  std::string EnglishNameField{};
};

// The combo's items become one "code: name" per row of the SQL, in its order: the name of the
// session's language (FillComboFromSQLDir: of the language given). A failed query shows its
// message and leaves the combo empty.
void FillComboFromSQL(web::ItemsControl& Combo, const TComboSQL& Source);
void FillComboFromSQLDir(bool RightToLeft, web::ItemsControl& Combo, const TComboSQL& Source);
// The same on the session's hotel-system connection.
void FillComboFromHotelSQL(web::ItemsControl& Combo, const TComboSQL& Source);
// Selects the first item whose code (the text before ":") is Code and returns its index; when
// none has it the selection stays and the result is 0 (as for the first item).
int SelectComboByCode(web::ItemsControl& Combo, const std::string& Code);
// The selected item's code; "0" when nothing is selected.
void ComboSelectedCode(const web::ItemsControl& Combo, std::string& Code);

// A data-aware lookup combo: its list from the SQL, shown by the list field of the form's
// language, standing for KeyField and bound to DataField of the combo's dataset.
struct TLookupComboSetup {
  std::string SQL{};
  std::string DataField{};
  std::string KeyField{};
  std::string ArabicListField{};
  std::string EnglishListField{};
  bool Reopen = true;  // (re)open the list dataset with SQL first
};
void SetupDBLookupCombo(web::Form& Form, web::DBLookupComboBox& Combo, std::unique_ptr<Tx60ADODataSet>& ListDataSet,
                        const TLookupComboSetup& Setup);
// The same with a plain list dataset.
void SetupDBLookupComboAdo(web::Form& Form, web::DBLookupComboBox& Combo, std::unique_ptr<data::Dataset>& ListDataSet,
                           const TLookupComboSetup& Setup);

// The groups (top level) and their users ("id:name"), each node carrying a TUserTreeNode; a user
// whose group is not found is reported with "<group id>: Not found" and left out.
void FillUsersTree(web::Form& Form, web::TreeView& Tree);

// The upload dialog's title, buttons and messages in the session's language.
void LocalizeFileUpload(web::FileUpload& Upload);

// Clears the image and, for a file name other than "" and "0", shows Folder + FileName; a file
// that cannot be read is written to the log.
void LoadImages(web::Control* Sender, web::Image& Image, const std::string& FileName, const std::string& Folder);

// Reads the dataset again and moves to the row with these key values; a failure is logged.
void RefreshAndLocate(data::Dataset& DataSet, const std::string& KeyFields, std::span<const data::Value> KeyValues);
inline void RefreshAndLocate(data::Dataset& DataSet, const std::string& KeyFields, const data::Value& KeyValue) {
  RefreshAndLocate(DataSet, KeyFields, std::span<const data::Value>(&KeyValue, 1));
}

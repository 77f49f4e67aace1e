// The common form set-up and the shared dialogs (calendar, value prompt, about box) through the
// test driver, in both languages.
#include <gtest/gtest.h>

#include "core/AppAbout.h"
#include "core/FormCalendar.h"
#include "core/CommonRoutines.h"
#include "core/FormSetup.h"
#include "core/UniFormAskFor.h"
#include "platform/web/ControlActions.h"
#include "platform/web/Grid.h"
#include "platform/web/Images.h"
#include "tests/core/FormsHarness.h"

namespace {

using web::ModalResult;
using Names = std::vector<std::string>;

// Each button name maps to a list of picture files: the btn prefix is matched in any case, with or
// without underscores, some names give no picture at all, and passing true swaps the direction
// pictures, so First gives Last and Prev gives Next.
TEST(FormSetup, ButtonPicturesByName) {
  EXPECT_EQ(ButtonImageNames("btnCancelSave", false), (Names{"cancel.bmp", "save.bmp"}));
  EXPECT_EQ(ButtonImageNames("btnEditCancel", false), (Names{"Edit.bmp", "cancel.bmp", "Edit.bmp"}));
  EXPECT_EQ(ButtonImageNames("btnAdditionType", false), Names{});
  EXPECT_EQ(ButtonImageNames("btn_Post_Add", false), Names{});
  EXPECT_EQ(ButtonImageNames("btn_Add_db", false), Names{"add.bmp"});
  EXPECT_EQ(ButtonImageNames("BTN_UP", false), Names{"Up.bmp"});
  EXPECT_EQ(ButtonImageNames("btn_Del_db2", false), Names{"Delete2.bmp"});
  EXPECT_EQ(ButtonImageNames("btn_First", true), Names{"Last.bmp"});
  EXPECT_EQ(ButtonImageNames("btn_Prev", true), Names{"Next.bmp"});
  EXPECT_EQ(ButtonImageNames("btnNext", false), Names{"Next.bmp"});
  EXPECT_EQ(ButtonImageNames("btn_Close", false), Names{"Exit.bmp"});
  EXPECT_EQ(ButtonImageNames("btn_Jump", false), Names{"select.bmp"});
}

// One control of each kind that PrepareForm handles, so one run shows what it does to each kind.
class SetupForm : public web::Form {
public:
  explicit SetupForm(web::Session& s) : Form(s, "SetupForm") {
    // These five speed buttons have no member pointers; glyph() finds them by name, so it may only
    // be called with one of these names.
    for (const char* n : {"btnCancelSave", "btnEditCancel", "btnAdditionType", "btn_First", "btnDelSave"})
      new web::SpeedButton(this, n);
    plain = new web::Button(this, "btnSave");  // not a speed button: no picture
    right = new web::Label(this, "lblRight");
    right->setAlignment(web::TextAlign::Right);
    centre = new web::Label(this, "lblCentre");
    centre->setAlignment(web::TextAlign::Center);
    // Only the panel named exactly FormCap gets the caption colours and font below; FormCaption
    // keeps no colour.
    cap = new web::Panel(this, "FormCap");
    other = new web::Panel(this, "FormCaption");
    grid = new web::DBGrid(this, "G");
    grid->addColumn("Name");
    // PrepareForm sets this holder's ISintraweb and IsArabic flags, checked at the end of the
    // loop.
    msg = new TMsgHolderComponent(*this, "Msg1");
    edit = new web::Edit(this, "xName");
    memo = new web::DBMemo(this, "xNotes");
    box = new web::CheckBox(this, "chActive");
    picker = new web::DateTimePicker(this, "xDate");
  }
  // The picture URL now set on the named speed button, or empty text when it has none.
  std::string glyph(const char* n) { return find<web::SpeedButton>(n)->glyphUrl(); }
  web::Button* plain;
  web::Label *right, *centre;
  web::Panel *cap, *other;
  web::DBGrid* grid;
  TMsgHolderComponent* msg;
  web::Edit* edit;
  web::DBMemo* memo;
  web::CheckBox* box;
  web::DateTimePicker* picker;
};

// Each language gets its own harness, so the Arabic pass cannot see state left by the English one.
TEST(FormSetup, PrepareFormInBothLanguages) {
  for (bool arabic : {false, true}) {
    FormsHarness h(arabic);
    // Registers the harness's copy of an image in the ImageStore and returns the URL that a glyph
    // is expected to hold after set-up.
    auto url = [&](const char* file) { return web::ImageStore::instance().addFile(h.image(file)); };
    SetupForm* f = nullptr;
    h.ui->run([&] {
      f = h.ui->session().form<SetupForm>();
      // PrepareForm runs inside run, where the session is current, and returns false here with
      // these style arguments.
      EXPECT_FALSE(PrepareForm(*f, bsSizeable, fsNormal, poScreenCenter));
    });
    EXPECT_EQ(f->rightToLeft(), arabic);
    EXPECT_EQ(f->glyph("btnCancelSave"), url("save.bmp"));
    EXPECT_EQ(f->glyph("btnEditCancel"), url("Edit.bmp"));
    EXPECT_EQ(f->glyph("btnAdditionType"), "");
    // The Arabic form shows the mirrored picture, as ButtonImageNames gives when passed true.
    EXPECT_EQ(f->glyph("btn_First"), url(arabic ? "Last.bmp" : "First.bmp"));
    EXPECT_EQ(f->glyph("btnDelSave"), "");  // "Delete2.bmp" is missing: no later picture either
    EXPECT_EQ(f->plain->glyphUrl(), "");
    // A right-aligned label turns to left alignment on an Arabic form, while a centred label keeps
    // its alignment.
    EXPECT_EQ(f->right->alignment(), arabic ? web::TextAlign::Left : web::TextAlign::Right);
    EXPECT_EQ(f->centre->alignment(), web::TextAlign::Center);
    EXPECT_EQ(f->cap->color(), web::Color::fromRgb(0xDCE1DC));
    EXPECT_EQ(f->cap->font().color, web::Color::fromRgb(0x000080));
    EXPECT_TRUE(f->cap->font().bold);
    EXPECT_EQ(f->cap->font().size, 16);
    EXPECT_TRUE(f->other->color().isNone());
    // The grid styling reaches each column's title colour and the title font.
    EXPECT_EQ(f->grid->column(0).titleColor, web::Color::fromRgb(0xFAF0C8));
    EXPECT_EQ(f->grid->titleFont().family, "Microsoft Sans Serif");
    EXPECT_EQ(f->grid->titleFont().color, web::Color::fromRgb(0x800080));
    EXPECT_TRUE(f->msg->ISintraweb);
    EXPECT_EQ(f->msg->IsArabic, arabic);
  }
  // Without a session nothing happens.
  FormsHarness h;
  SetupForm* f = nullptr;
  h.ui->run([&] { f = h.ui->session().form<SetupForm>(); });
  // Called outside run and with default style arguments: it returns false, and no button gets a
  // picture.
  EXPECT_FALSE(PrepareForm(*f));
  EXPECT_EQ(f->glyph("btnCancelSave"), "");
}

// SetControlsEditable makes edits and memos read-only and turns check boxes off, and sets a grey
// or white background for each.
TEST(FormSetup, EditableSwitchPickerFormatsAndComboCodes) {
  FormsHarness h;
  SetupForm* f = nullptr;
  h.ui->run([&] { f = h.ui->session().form<SetupForm>(); });
  SetControlsEditable({f->edit, f->memo, f->box}, false);
  EXPECT_TRUE(f->edit->readOnly());
  EXPECT_TRUE(f->memo->readOnly());
  EXPECT_FALSE(f->box->enabled());
  EXPECT_EQ(f->edit->color(), web::Color::fromRgb(0xF0F0F0));
  SetControlsEditable({f->edit, f->memo, f->box}, true);
  EXPECT_FALSE(f->edit->readOnly());
  EXPECT_TRUE(f->box->enabled());
  EXPECT_EQ(f->edit->color(), web::Color::fromRgb(0xFFFFFF));

  // SetPickerFormat builds the picker's formats from AppSetup: the separator replaces each slash,
  // so dd/mm/yyyy becomes dd-mm-yyyy, and AM_PM adds an AM marker to HH:mm.
  h.core().AppSetup.DateFormat = "dd/mm/yyyy";
  h.core().AppSetup.DateSeparator = "-";
  h.core().AppSetup.TimeAM_PM = true;
  h.ui->run([&] { SetPickerFormat(*f->picker, true); });
  EXPECT_EQ(f->picker->dateFormat(), "dd-mm-yyyy");
  EXPECT_EQ(f->picker->timeFormat(), "HH:mm AM");
  // The second argument chooses the kind: true gives a date picker and false a time picker.
  EXPECT_EQ(f->picker->pickerKind(), web::PickerKind::Date);
  h.core().AppSetup.TimeAM_PM = false;
  h.ui->run([&] { SetPickerFormat(*f->picker, false); });
  EXPECT_EQ(f->picker->timeFormat(), "HH:mm");
  EXPECT_EQ(f->picker->pickerKind(), web::PickerKind::Time);

  web::ComboBox* combo = nullptr;
  std::string code;
  h.ui->run([&] {
    combo = new web::ComboBox(f, "cboPay");
    // With no items and no selection, the code read back is 0.
    ComboSelectedCode(*combo, code);
    EXPECT_EQ(code, "0");
    combo->setItems({"3: Card", "12: Cash", "120: Cheque"});
    // Items are "code: text"; the call returns the index it selected, here 1 for the code 12.
    EXPECT_EQ(SelectComboByCode(*combo, "12"), 1);
    ComboSelectedCode(*combo, code);
    EXPECT_EQ(code, "12");
    // A code that matches nothing also returns 0 and leaves the selection at 1, so a result of 0
    // alone does not show whether the first item was chosen.
    EXPECT_EQ(SelectComboByCode(*combo, "7"), 0);  // none: the selection stays
    EXPECT_EQ(combo->itemIndex(), 1);
  });
}

TEST(FormSetup, LoadImagesClearsAndLogsWhatItCannotRead) {
  FormsHarness h;
  web::Image* img = nullptr;
  h.ui->run([&] {
    auto* f = h.ui->session().form<SetupForm>();
    // Each call passes null as the first argument and the harness's image folder as the last one.
    img = new web::Image(f, "Img");
    LoadImages(nullptr, *img, "up.BMP", h.image(""));  // letter case does not matter
    EXPECT_FALSE(img->empty());
    // The name 0 clears the image.
    LoadImages(nullptr, *img, "0", h.image(""));
    EXPECT_TRUE(img->empty());
    LoadImages(nullptr, *img, "missing.jpg", h.image(""));
  });
  EXPECT_TRUE(img->empty());
  // The log file is read only after run returns; a file that cannot be read leaves the image empty
  // and writes its name after LoadImages: in this log.
  std::ifstream log(h.start / "files" / "Morvanell.LOG");
  std::string text((std::istreambuf_iterator<char>(log)), {});
  EXPECT_NE(text.find("LoadImages:"), std::string::npos);
  EXPECT_NE(text.find("missing.jpg"), std::string::npos);
}

// An Arabic session: the no-file text is localized, while the uploading text is the default from
// FileUploadTexts.
TEST(FormSetup, UploadDialogInTheSessionsLanguage) {
  FormsHarness h(true);
  h.ui->run([&] {
    auto* f = h.ui->session().form<SetupForm>();
    auto* upload = new web::FileUpload(f, "Upload");
    LocalizeFileUpload(*upload);
    EXPECT_EQ(upload->texts.noFileChosen, "من فضلك اختر الملف");
    EXPECT_EQ(upload->texts.uploading, FileUploadTexts().Uploading);
  });
}

// --- the calendar ---

class CalendarTest : public ::testing::Test {
protected:
  // The calendar on a date, as PickDate shows it.
  TTUniFormCalendar& open(int ymd, bool hijri, ModalResult* result = nullptr, int* date = nullptr) {
    // PickDate opens the calendar with a callback that copies the result and the final SelDate
    // into the optional outputs; the test then moves it to the date asked for and redraws it with
    // ShowDate.
    h.ui->run([&] {
      PickDate([result, date](TTUniFormCalendar& w, ModalResult r) {
        if (result) *result = r;
        if (date) *date = w.SelDate;
      }, hijri, nullptr);
      auto* w = h.ui->session().findForm<TTUniFormCalendar>();
      w->SelDate = ymd;
      w->ShowDate();
    });
    return *h.ui->find<TTUniFormCalendar>();
  }
  // The captions of the grid, week by week ("-" for a disabled button).
  static std::string grid(TTUniFormCalendar& w) {
    std::string out;
    // Buttons is indexed by week, then by weekday, starting from Saturday.
    for (auto& week : w.Buttons) {
      for (auto* b : week) out += (b->enabled() ? b->caption() : "-") + " ";
      out += "| ";
    }
    return out;
  }
  FormsHarness h;
};

TEST_F(CalendarTest, March2024InTheGregorianCalendar) {
  auto& w = open(20240315, false);
  // 1 March 2024 is a Friday: the seventh row of the first week.
  EXPECT_FALSE(w.Buttons[0][5]->enabled());
  EXPECT_EQ(w.Buttons[0][5]->caption(), "");
  EXPECT_EQ(w.Buttons[0][6]->caption(), "1");  // W17
  EXPECT_EQ(w.Buttons[1][0]->caption(), "2");  // W21
  EXPECT_EQ(w.Buttons[1][6]->caption(), "8");  // W27
  EXPECT_EQ(w.Buttons[2][6]->caption(), "15");  // W37
  EXPECT_EQ(w.Buttons[5][0]->caption(), "30");  // W61
  EXPECT_EQ(w.Buttons[5][1]->caption(), "31");  // W62
  // 31 March is a Sunday, so Monday to Friday of the sixth week are disabled.
  for (int wd = 2; wd < 7; ++wd) EXPECT_FALSE(w.Buttons[5][wd]->enabled());
  // A button's name is W, then its week counted from 1, then its weekday counted from 1:
  // Buttons[2][6] is W37.
  EXPECT_EQ(w.Buttons[2][6]->name(), "W37");
  // The selection box sits one pixel above and to the left of the selected day's button, here the
  // 15th.
  EXPECT_EQ(w.Box->left(), w.Buttons[2][6]->left() - 1);
  EXPECT_EQ(w.Box->top(), w.Buttons[2][6]->top() - 1);
  EXPECT_EQ(w.ToolBar->caption(), "15-03-2024");
  EXPECT_EQ(w.DayLabels[0]->caption(), "Saturday");
  EXPECT_EQ(w.caption(), "Calendar");

  // A day, the arrows, and the type switched twice back to the start.
  h.ui->click(*w.Buttons[1][0]);
  // Clicking a day button sets SelDate and writes the day into edtDay.
  EXPECT_EQ(w.SelDate, 20240302);
  EXPECT_EQ(w.edtDay->text(), "2");
  // The month arrow keeps the day, and the year arrow keeps the day and the month.
  h.ui->click(*w.btnMonthUp);
  EXPECT_EQ(w.SelDate, 20240402);
  h.ui->click(*w.btnYearDown);
  EXPECT_EQ(w.SelDate, 20230402);
  // Switching to Hijri and back leaves SelDate at the same Gregorian date.
  h.ui->select(*w.G, 1);
  EXPECT_TRUE(w.IsHijri);
  h.ui->select(*w.G, 0);
  EXPECT_FALSE(w.IsHijri);
  EXPECT_EQ(w.SelDate, 20230402);
}

TEST_F(CalendarTest, Ramadan1445InTheHijriCalendar) {
  ModalResult result = ModalResult::None;
  int date = 0;
  // ToggleCalendarYMD gives the Hijri yyyymmdd value of a Gregorian one, so the calendar opens on
  // 2 Ramadan 1445.
  auto& w = open(ToggleCalendarYMD(20240311), true, &result, &date);
  EXPECT_EQ(w.ToolBar->caption(), "02-09-1445");
  EXPECT_EQ(w.G->itemIndex(), 1);
  int enabled = 0;
  for (auto& week : w.Buttons)
    for (auto* b : week) enabled += b->enabled();
  // Only as many buttons are enabled as the month has days: 30 here.
  EXPECT_EQ(enabled, 30);
  h.ui->click(*w.btnOk);
  EXPECT_EQ(result, ModalResult::Ok);
  // In Hijri mode, Ok hands back the Hijri yyyymmdd value.
  EXPECT_EQ(date, 14450902);
  EXPECT_EQ(h.ui->find<TTUniFormCalendar>(), nullptr);  // closing frees the window
}

TEST_F(CalendarTest, TypingAndRefusedDates) {
  ModalResult result = ModalResult::None;
  int date = -1;
  auto& w = open(20240315, false, &result, &date);
  // Values out of range are not kept: day 45 becomes 1 and year 2051 goes back to 2024.
  h.ui->type(*w.edtDay, "45");
  EXPECT_EQ(w.edtDay->text(), "1");
  h.ui->type(*w.edtYear, "2051");
  EXPECT_EQ(w.edtYear->text(), "2024");
  h.ui->type(*w.edtMonth, "4");
  h.ui->type(*w.edtDay, "31");
  // 31 April does not exist: the window says so and stays open.
  h.ui->click(*w.btnOk);
  EXPECT_EQ(h.ui->lastMessage(), "The date 31-4-2024 does not exist.");
  h.ui->answer(ModalResult::Ok);
  // A refused Ok does not call the callback, so the result stays None.
  EXPECT_EQ(result, ModalResult::None);
  h.ui->type(*w.edtDay, "");
  h.ui->click(*w.btnOk);
  EXPECT_EQ(h.ui->lastMessage(), "Enter the day, the month and the year.");
  h.ui->answer(ModalResult::Ok);
  // Cancel: result 2, and the caller keeps its field.
  h.ui->click(*w.btnCancel);
  EXPECT_EQ(result, ModalResult::Cancel);
  // Cancel still runs the callback with SelDate, which typing into the edits did not change.
  EXPECT_EQ(date, 20240315);
}

TEST(CalendarArabic, CaptionsAndEnterKey) {
  FormsHarness h(true);
  ModalResult result = ModalResult::None;
  // With nullptr as the date, the calendar opens on today's date.
  h.ui->run([&] { PickDate([&](TTUniFormCalendar&, ModalResult r) { result = r; }, false, nullptr); });
  auto& w = *h.ui->find<TTUniFormCalendar>();
  EXPECT_EQ(w.caption(), " التقويم");
  EXPECT_EQ(w.G->caption(), " نوع التقويم ");
  EXPECT_EQ(w.G->items(), (Names{"ميلادي", "هجري"}));
  EXPECT_EQ(w.DayLabels[0]->caption(), DayNames[nrArabic][1]);
  EXPECT_EQ(w.SelDate, DateToYMD(data::now()));
  // Enter works as the Ok button.
  h.ui->press(w, web::Key::Enter);
  EXPECT_EQ(result, ModalResult::Ok);
}

// --- the value prompt ---

TEST(AskForValue, RefusesABlankAndGivesTheTextAsTyped) {
  for (bool arabic : {false, true}) {
    FormsHarness h(arabic);
    std::vector<std::pair<ModalResult, std::string>> answers;
    // Opens the prompt with a callback that records the result and F1's text as typed.
    auto ask = [&](const std::string& caption, const std::string& def) {
      h.ui->run([&] {
        AskForValue([&](TUniFormAskFor& w, ModalResult r) { answers.emplace_back(r, w.F1->text()); },
                    {.Caption = caption, .Prompt = "Member no.", .Default = def});
      });
      return h.ui->find<TUniFormAskFor>();
    };
    auto* w = ask("Select", "");
    EXPECT_EQ(w->caption(), "Select");
    EXPECT_EQ(w->Prompt_1->caption(), "Member no.");
    // Text made only of spaces counts as blank: a message in the session's language, the window
    // stays open, and no answer is recorded.
    h.ui->type(*w->F1, "   ");
    h.ui->click(*w->btnOk);
    EXPECT_EQ(h.ui->lastMessage(), arabic ? "من فضلك أدخل البيانات المطلوبة أو إضغط مفتاح [إهمال]."
                                          : "Please enter specified data or press [Cancel] button.");
    h.ui->answer(ModalResult::Ok);
    EXPECT_TRUE(w->showing());
    EXPECT_TRUE(answers.empty());
    // The answer keeps its spaces; it is not trimmed.
    h.ui->type(*w->F1, " 12 ");
    h.ui->click(*w->btnOk);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], std::make_pair(ModalResult::Ok, std::string(" 12 ")));
    // The window is kept: the next prompt reuses it with new texts; Cancel asks nothing.
    auto* again = ask("Find", "");
    EXPECT_EQ(again, w);
    EXPECT_EQ(w->caption(), "Find");
    EXPECT_EQ(w->F1->text(), "");
    // Escape answers Cancel without another message, so the blank-text warning is still the only
    // one.
    h.ui->press(*w, web::Key::Escape);
    EXPECT_EQ(answers.back().first, ModalResult::Cancel);
    EXPECT_EQ(h.ui->messages().size(), 1u);
  }
}

TEST(AskForValue, RangeChecksAndNobodyLoggedIn) {
  FormsHarness h;
  ModalResult result = ModalResult::None;
  h.ui->run([&] { AskForValue([&](TUniFormAskFor&, ModalResult r) { result = r; }, {.Caption = "Count", .Default = "50"}); });
  auto* w = h.ui->find<TUniFormAskFor>();
  // The range check is turned on after the window opens, so the default 50 is checked against 1 to
  // 31 when Ok is clicked.
  w->CheckInteger = true;
  w->MinValue = 1;
  w->MaxValue = 31;
  h.ui->click(*w->btnOk);
  EXPECT_EQ(h.ui->lastMessage(), "Incorrect number. Please enter number between 1 and 31.");
  h.ui->answer(ModalResult::Ok);
  h.ui->type(*w->F1, "31");
  h.ui->click(*w->btnOk);
  EXPECT_EQ(result, ModalResult::Ok);

  // With no user logged in, the prompt answers Cancel at once and the kept window stays hidden.
  h.core().UserInfo.User_id = 0;
  result = ModalResult::None;
  h.ui->run([&] { AskForValue([&](TUniFormAskFor&, ModalResult r) { result = r; }, {.Caption = "Count"}); });
  EXPECT_EQ(result, ModalResult::Cancel);
  EXPECT_FALSE(w->showing());
}

// --- the about box ---

TEST(AppAbout, TextsAndTheEscKey) {
  // An Arabic session shows the captions in English with Arabic hints.
  FormsHarness h(true);
  h.ui->run([&] { AppAbout()->showModal(); });
  auto* w = h.ui->find<TAppAbout>();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->LVer->caption(), "Ver: 2.0.48");
  EXPECT_EQ(w->LVer->hint(), "الإصدار: 2.0.48");
  EXPECT_EQ(w->xappName->caption(), "Morvanell Management System");
  EXPECT_EQ(w->Info1->hint(), "  نظام إدارة النادي");
  EXPECT_EQ(w->color(), web::Color::fromRgb(0xF0F0F0));
  EXPECT_FALSE(w->Logo->empty());
  // Escape with Shift or with Ctrl and Alt is ignored; only a plain Escape closes and frees the
  // box, as Ok does.
  h.ui->press(*w, web::Key::Escape, web::ShiftDown);
  EXPECT_TRUE(w->showing());
  h.ui->press(*w, web::Key::Escape, web::CtrlDown | web::AltDown);
  EXPECT_TRUE(w->showing());
  h.ui->press(*w, web::Key::Escape);
  EXPECT_EQ(h.ui->find<TAppAbout>(), nullptr);
  h.ui->run([&] { AppAbout()->showModal(); });
  h.ui->click(*h.ui->find<TAppAbout>()->btnOk);
  EXPECT_EQ(h.ui->find<TAppAbout>(), nullptr);
}

}  // namespace

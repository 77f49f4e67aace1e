/*
 * Runs the date-picking dialog: a grid of 42 day buttons (Buttons[week][weekday]) shows one month
 * of the selected date in the Gregorian or the Hijri calendar, with edits for day, month and year,
 * month and year arrows, and Ok and Cancel. All state sits in SelDate, a YYYYMMDD integer in the
 * calendar shown, with its parts mirrored in SelYear, SelMonth and SelDay. Every handler that
 * changes SelDate then calls ShowParts, which refreshes the parts, the edits and the tool bar, and
 * then FillGrid, which redraws the grid and moves the frame. PickDate sets IsHijri and SelDate on
 * the session's window, calls ShowDate and opens it modally; Button_Click ends the modal run, and
 * the callback reads SelDate.
 */
#include "core/FormCalendar.h"

#include "core/CoreSession.h"
#include "core/LangMessages.h"
#include "core/SQLBuilders.h"
#include "library/T11.h"
#include "library/T11Text.h"
#include "platform/data/DateTime.h"
#include "platform/web/Session.h"

namespace {

// The grid's geometry: a column per week, a row per weekday, under the tool bar.
constexpr int kGridLeft = 100, kGridTop = 50, kPitch = 34, kCell = 32;

// Parses the edit's text; Ok reports whether it was a number, and V stays 0 when it was not.
int EditValue(const web::Edit& E, bool& Ok) {
  int V = 0;
  Ok = t11text::TryStrToInt(E.text(), V);
  return V;
}

// The weekday index of the grid's rows of a platform day of week (1 Sunday .. 7 Saturday):
// Saturday 1, Sunday 2, ..., Friday 7.
int GridWeekday(int DayOfWeek) { return DayOfWeek % 7 + 1; }

// The rows' captions, Saturday first; the Arabic names are the library's.
const char* const EnglishDays[7] = {"Saturday", "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday"};

}  // namespace

// Builds the controls in code. The rows' labels are placed by weekday and the buttons by week, so
// button Wkd sits at column k-1, row d-1, at a pitch of kPitch pixels.
TTUniFormCalendar::TTUniFormCalendar(web::Session& Session) : Form(Session, "TUniFormCalendar") {
  setCaption("Calendar", " التقويم");
  setBounds(0, 0, 312, 446);
  setKeyPreview(true);

  ToolBar = new web::Panel(this, "ToolBar");
  ToolBar->setAlign(web::Align::Top);
  ToolBar->setHeight(40);
  web::Font Big;
  Big.size = 17;
  Big.bold = true;
  Big.color = web::Color::fromRgb(0x0f2f63);
  ToolBar->setFont(Big);
  ToolBar->setColor(web::Color::fromRgb(0xe6eefa));

  for (int Wd = 1; Wd <= 7; ++Wd) {
    auto* L = new web::Label(this, "LD" + std::to_string(Wd));
    L->setCaption(EnglishDays[Wd - 1], DayNames[nrArabic][Wd]);
    L->setBounds(8, kGridTop + kPitch * (Wd - 1) + 5, kGridLeft - 16, 24);
    L->setAlignment(web::TextAlign::Right);
    DayLabels[static_cast<size_t>(Wd - 1)] = L;
  }
  // The frame goes under the buttons, so that only its edge shows around the selected day.
  Box = new web::Panel(this, "Box");
  Box->setColor(web::Color::fromRgb(0x1d5fb8));
  Box->setBounds(kGridLeft - 1, kGridTop - 1, kCell + 2, kCell + 2);
  for (int Week = 1; Week <= 6; ++Week)
    for (int Wd = 1; Wd <= 7; ++Wd) {
      auto* B = new web::SpeedButton(this, "W" + std::to_string(Week) + std::to_string(Wd));
      B->setBounds(kGridLeft + kPitch * (Week - 1), kGridTop + kPitch * (Wd - 1), kCell, kCell);
      B->onClick([this, B] { Calendar_Button_Click(*B); });
      Buttons[static_cast<size_t>(Week - 1)][static_cast<size_t>(Wd - 1)] = B;
    }

  G = new web::RadioGroup(this, "G");
  G->setCaption(" Calendar type ", " نوع التقويم ");
  G->setItems({web::Text("Gregorian", "ميلادي"), web::Text("Hijri", "هجري")});
  G->setColumns(2);
  G->setBounds(8, kGridTop + kPitch * 7 + 2, 294, 56);
  G->onChange([this] { GClick(); });

  // The date edits accept digits only and are capped at 2, 2 and 4 characters. Each onChange
  // handler checks for that full length before acting.
  BottomPanel = MakeButtonBar(*this, "BottomPanel", 94);
  auto edit = [&](const char* Name, int Left, int Width, int Max) {
    auto* E = new web::Edit(BottomPanel, Name);
    E->setBounds(Left, 8, Width, 34);
    E->setMaxLength(Max);
    E->setAllowedChars("0123456789");
    E->setAlignment(web::TextAlign::Center);
    return E;
  };
  auto arrow = [&](const char* Name, const char* Caption, int Left, int Top) {
    auto* B = new web::SpeedButton(BottomPanel, Name);
    B->setCaption(Caption);
    B->setBounds(Left, Top, 26, 17);
    return B;
  };
  edtDay = edit("edtDay", 8, 46, 2);
  edtMonth = edit("edtMonth", 62, 46, 2);
  btnMonthUp = arrow("btnMonthUp", "˄", 110, 8);
  btnMonthDown = arrow("btnMonthDown", "˅", 110, 25);
  edtYear = edit("edtYear", 146, 66, 4);
  btnYearUp = arrow("btnYearUp", "˄", 214, 8);
  btnYearDown = arrow("btnYearDown", "˅", 214, 25);
  btnOk = MakeBarButton(*BottomPanel, "btnOk", web::Text("Ok", "موافق"), web::Text("[Enter]"), 104, 52);
  btnCancel = MakeBarButton(*BottomPanel, "btnCancel", web::Text("Cancel", "إلغاء"), web::Text("[Esc]"), 206, 52);

  edtDay->onChange([this] { DayTyped(); });
  edtMonth->onChange([this] { MonthTyped(); });
  edtYear->onChange([this] { YearTyped(); });
  btnMonthUp->onClick([this] { MoveMonths(1); });
  btnMonthDown->onClick([this] { MoveMonths(-1); });
  btnYearUp->onClick([this] { MoveYears(1); });
  btnYearDown->onClick([this] { MoveYears(-1); });
  btnOk->onClick([this] { Button_Click(*btnOk); });
  btnCancel->onClick([this] { Button_Click(*btnCancel); });
  onKeyDown([this](web::Key K) { Button_Click(K == web::Key::Enter ? *btnOk : *btnCancel); });
  Msg = new TMsgHolderComponent(*this, "Msg");

  // The creation handler: the common set-up (no login is needed), then the display step.
  PrepareForm(*this);
  ShowDate();
}

void TTUniFormCalendar::ShowParts() {
  // Splits SelDate into the three parts; for example 20240305 gives year 2024, month 3 and day 5.
  DecodeYMD(SelDate, SelYear, SelMonth, SelDay);
  edtDay->setText(std::to_string(SelDay));
  edtMonth->setText(std::to_string(SelMonth));
  edtYear->setText(std::to_string(SelYear));
  ToolBar->setCaption(DateIntToStr(SelDate));
}

void TTUniFormCalendar::ShowDate() {
  // Setting the radio index can run GClick, which returns early because the index then matches
  // IsHijri, so SelDate is not converted a second time.
  G->setItemIndex(IsHijri ? 1 : 0);
  // A SelDate of 0 means no date has been set yet, so the window opens on today.
  if (SelDate == 0) SelDate = DateToYMD(data::now());
  ShowParts();
  FillGrid();
}

void TTUniFormCalendar::FillGrid() {
  int Y = 0, M = 0, D = 0;
  DecodeYMD(SelDate, Y, M, D);
  int First = 1, Days = 0;
  // For Hijri the weekday of the first of the month comes from that date converted by
  // ToggleCalendarYMD and read as a platform date, and the month's length comes from
  // DaysInYMDMonth.
  if (IsHijri) {
    data::DateTime Day1 = YMDToDate(ToggleCalendarYMD(EncodeYMD(Y, M, 1)));
    First = GridWeekday(data::dayOfWeek(Day1));
    Days = DaysInYMDMonth(SelDate);
  } else {
    data::DateTime Day1 = 0;
    // When the Gregorian first of the month cannot be encoded, Days stays 0, so every button is
    // disabled and blank.
    if (data::tryEncodeDate(Y, M, 1, Day1)) {
      First = GridWeekday(data::dayOfWeek(Day1));
      Days = data::daysInMonth(Y, M);
    }
  }
  for (int P = 0; P < 42; ++P) {
    web::Button* B = Buttons[static_cast<size_t>(P / 7)][static_cast<size_t>(P % 7)];
    // Position P is Buttons[P / 7][P % 7], and the day it shows is P - First + 2. For example,
    // when the first is a Monday (First 3), P 0 and 1 stay blank and P 2, the Monday of week 1,
    // shows day 1.
    int Day = P - (First - 1) + 1;
    bool Shown = Day >= 1 && Day <= Days;
    B->setEnabled(Shown);
    B->setCaption(Shown ? std::to_string(Day) : std::string());
  }
  // The frame goes round the button whose caption is SelDay. When no button shows that day, the
  // frame stays where it was.
  const std::string Wanted = std::to_string(SelDay);
  for (auto& Week : Buttons)
    for (web::Button* B : Week)
      if (B->caption() == Wanted) {
        Box->setBounds(B->left() - 1, B->top() - 1, B->width() + 2, B->height() + 2);
        return;
      }
}

void TTUniFormCalendar::Calendar_Button_Click(web::Button& Sender) {
  bool Ok = false;
  int Day = 0;
  // Disabled buttons have empty captions, so the parse fails and the click changes nothing.
  // Otherwise only the day of SelDate is replaced.
  Ok = t11text::TryStrToInt(Sender.caption(), Day);
  if (!Ok) return;
  SelDate = EncodeYMD(YMDYear(SelDate), YMDMonth(SelDate), Day);
  ShowParts();
  FillGrid();
}

void TTUniFormCalendar::MoveMonths(int Months) {
  SelDate = IncYMDMonths(SelDate, Months);
  ShowParts();
  FillGrid();
}

void TTUniFormCalendar::MoveYears(int Years) {
  SelDate = IncYMDYears(SelDate, Years);
  ShowParts();
  FillGrid();
}

void TTUniFormCalendar::GClick() {
  // SelDate is converted to the other calendar only when the choice actually changes, and IsHijri
  // flips after the conversion.
  bool WantHijri = G->itemIndex() == 1;
  if (WantHijri == IsHijri) return;
  SelDate = ToggleCalendarYMD(SelDate);
  IsHijri = WantHijri;
  ShowParts();
  FillGrid();
}

void TTUniFormCalendar::DayTyped() {
  if (edtDay->text().size() < 2) return;
  bool Ok = false;
  int V = EditValue(*edtDay, Ok);
  // A two-digit day outside 1..31 is replaced by "1"; a valid one moves the focus on to the month.
  if (V >= 32 || V <= 0) edtDay->setText("1");
  else edtMonth->setFocus();
}

void TTUniFormCalendar::MonthTyped() {
  if (edtMonth->text().size() < 2) return;
  bool Ok = false;
  int V = EditValue(*edtMonth, Ok);
  // A two-digit month outside 1..12 goes back to the stored month; a valid one moves the focus on
  // to the year.
  if (V > 12 || V <= 0) edtMonth->setText(std::to_string(SelMonth));
  else edtYear->setFocus();
}

void TTUniFormCalendar::YearTyped() {
  if (edtYear->text().size() < 4) return;
  bool Ok = false;
  int V = EditValue(*edtYear, Ok);
  // The accepted year ranges are 1334..1482 for Hijri and 1911..2049 for Gregorian. A four-digit
  // year outside its range goes back to SelYear.
  bool InRange = IsHijri ? V >= 1334 && V <= 1482 : V >= 1911 && V <= 2049;
  if (!InRange) edtYear->setText(std::to_string(SelYear));
  SelYear = EditValue(*edtYear, Ok);
  // SelDate is rebuilt from the new year and the stored SelMonth and SelDay, not from the day and
  // month edits.
  SelDate = EncodeYMD(SelYear, SelMonth, SelDay);
}

void TTUniFormCalendar::Button_Click(web::Button& Sender) {
  // Cancel leaves SelDate as it was and ends the modal run with Cancel.
  if (&Sender == btnCancel) {
    setModalResult(web::ModalResult::Cancel);
    return;
  }
  bool DayOk = false, MonthOk = false, YearOk = false;
  int Day = EditValue(*edtDay, DayOk);
  int Month = EditValue(*edtMonth, MonthOk);
  int Year = EditValue(*edtYear, YearOk);
  if (!DayOk || !MonthOk || !YearOk)
    ShowMsgAbort(LangText("أدخل اليوم والشهر والسنة.", "Enter the day, the month and the year."), this);
  // Only a date that exists in the calendar shown goes back to the caller.
  int Date = EncodeYMD(Year, Month, Day);
  // The date must have a month of 1..12, a day from 1 up to the month's length, and IsHijriYMD
  // must agree with the calendar shown. For example, 30-2-2024 fails because February 2024 has 29
  // days.
  bool Exists = Month >= 1 && Month <= 12 && Day >= 1 && IsValidYMD(Date) && IsHijriYMD(Date) == IsHijri &&
                Day <= DaysInYMDMonth(EncodeYMD(Year, Month, 1));
  if (!Exists) {
    std::string Text = std::to_string(Day) + "-" + std::to_string(Month) + "-" + std::to_string(Year);
    ShowMsgAbort(LangText("التاريخ " + Text + " غير موجود.", "The date " + Text + " does not exist."), this);
  }
  // Only a date that passed the checks is stored, and the modal run then ends with Ok.
  SelDay = Day;
  SelMonth = Month;
  SelYear = Year;
  SelDate = Date;
  setModalResult(web::ModalResult::Ok);
}

// Without a current browser session there is no window to return, so this throws logic_error;
// otherwise it returns the session's calendar form.
TTUniFormCalendar* FormCalendar() {
  web::Session* S = web::Session::current();
  if (!S) throw std::logic_error("the calendar needs a browser session");
  return S->form<TTUniFormCalendar>();
}

bool PickDate(TCalendarCallback Callback, bool Hijri, web::Component* Component) {
  TTUniFormCalendar* W = FormCalendar();
  W->IsHijri = Hijri;
  W->LinkedComponent = Component;
  W->SelDate = DateToYMD(data::now());
  // Today is taken as a Gregorian YYYYMMDD and converted only when a Hijri window is asked for and
  // the value is not already Hijri.
  if (Hijri && !IsHijriYMD(W->SelDate)) W->SelDate = ToggleCalendarYMD(W->SelDate);
  W->ShowDate();
  // The callback receives the same window W, so it can read SelDate after Ok; an empty callback is
  // skipped.
  W->showModal([W, Callback = std::move(Callback)](web::ModalResult R) {
    if (Callback) Callback(*W, R);
  });
  // The result is always false; the date arrives only through the callback.
  return false;
}

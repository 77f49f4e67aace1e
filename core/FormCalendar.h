#pragma once
// The calendar window: a month of day buttons (a column per week, a row per weekday, Saturday
// first) in the Gregorian or the Hijri calendar, arrows for months and years, the day, month and
// year typed in, Ok and Cancel. PickDate opens it modally on today; the caller's callback gets the
// window and the modal result (Ok, Cancel) and reads the date integer YYYYMMDD from SelDate, in
// the calendar shown (IsHijri).
#include <array>
#include <functional>
#include <string>

#include "core/FormSetup.h"
#include "platform/web/Controls.h"
#include "platform/web/Form.h"

class TTUniFormCalendar : public web::Form {
public:
  explicit TTUniFormCalendar(web::Session& Session);

  int SelYear = 0;
  int SelMonth = 0;
  int SelDay = 0;
  bool IsHijri = false;
  web::Component* LinkedComponent = nullptr;  // kept for the opener; the window does not use it
  int SelDate = 0;

  // Day buttons W11..W67: Buttons[week - 1][weekday - 1].
  std::array<std::array<web::Button*, 7>, 6> Buttons{};
  std::array<web::Label*, 7> DayLabels{};  // LD1..LD7
  web::Panel* Box;      // the frame around the selected day
  web::RadioGroup* G;   // calendar type
  web::Panel* ToolBar;  // the selected date as text
  web::Panel* BottomPanel;
  web::Edit* edtDay;
  web::Edit* edtMonth;
  web::Edit* edtYear;
  web::Button* btnMonthUp;
  web::Button* btnMonthDown;
  web::Button* btnYearUp;
  web::Button* btnYearDown;
  web::Button* btnOk;
  web::Button* btnCancel;
  TMsgHolderComponent* Msg;

  // The display step: the calendar type, the parts, the edits, the tool bar and the grid from
  // SelDate (0: today).
  void ShowDate();
  // The grid of the month of SelDate, and the frame on the selected day.
  void FillGrid();
  void Calendar_Button_Click(web::Button& Sender);
  void GClick();
  void MoveMonths(int Months);
  void MoveYears(int Years);
  void Button_Click(web::Button& Sender);
  // What typing into the day, month and year edits does when it ends.
  void DayTyped();
  void MonthTyped();
  void YearTyped();

private:
  void ShowParts();
};

// The session's calendar window (made on first use; closing frees it).
TTUniFormCalendar* FormCalendar();

using TCalendarCallback = std::function<void(TTUniFormCalendar& Sender, web::ModalResult Result)>;
// Opens the calendar modally on today (Hijri today when Hijri is set); Component is only stored.
bool PickDate(TCalendarCallback Callback, bool Hijri, web::Component* Component);

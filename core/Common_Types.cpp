/*
 * Keeps the process-wide procedure and screen registries and the small text helpers the records
 * use. InitCommonRegistries fills both registries once from the two fixed tables. Procedures start
 * out as empty placeholders, so the table's order is kept. Screen units then fill those
 * placeholders through RegisterProc, and FreezeRegistries closes both lists, after which any
 * registration throws. CallProc and GetScreenName look entries up by a linear scan that stops at
 * the first match. SetBadge trims a punch's badge number by characters rather than bytes.
 */
#include "core/Common_Types.h"

#include <mutex>
#include <stdexcept>

#include "core/LangMessages.h"
#include "core/CoreSession.h"

namespace {

// The procedures the screens open, in the order the program registers them.
const std::vector<TProcTableRow> kProcTable = {
    {"GenTransRead", "General_Trans_Read"},
    {"SaudiList", "Saudi_List"},
    {"JoinList", "Join_List"},
    {"AgrTimes", "Agr_Times"},
    {"ExtendMembers", "MemberShip_Extend"},
    {"CustList", "Cust_List"},
    {"AgrEdit", "Agr_Edit"},
    {"OpenGeneralSettings", "Options_Edit"},
    {"MemberTimes", "Agr_Mem_Times"},
    {"ShowBanksList", "Banks_List"},
    {"SvcList", "Svc_List"},
    {"AgrList", "Agr_List"},
    {"AgrMeasure", "Agr_Measure"},
    {"TimeSelect", "Time_Select"},
    {"Checkin", "Check_in"},
    {"CheckinList", "Checkin_List"},
    {"UnitSel2", "Unit_Sel_2"},
    {"SvcGuests", "Svc_Guest"},
    {"SvcVisitor", "Svc_Visitor"},
    {"SelectViewMemberinfo", "View_Member_info"},
    {"CashBook", "Cash_Book"},
    {"CashTransfer", "Cash_Transfer"},
    {"PrintRep402", ""},
    {"PrintRepTax", "Rep_Tax_Report"},
    {"PrintRep431", "Rep431_CustomersLedger"},
    {"PrintRep436", "Rep436_FinancialTrans"},
    {"PrintRep480", "Rep480_Membership"},
    {"PrintRep481", "Rep481_VisitorTrans"},
    {"PrintRep482", "Rep482_Agr_Measure"},
    {"PrintTaxVisiTor", "Tex_Rep_Visitor"},
    {"openTransList", "Trans_List"},
};

// Every securable screen, in the order the rights grid lists them. The titles are the ones the
// screens register, blanks included. Cash_Deposit comes twice: the cash draw screen works under
// the key of the cash deposit screen, so one right governs both, and lookups take the first.
const std::vector<TScreen_List> kScreenTable = {
    {"Group_Details", "Group_Details", "بيانات مجموعة"},  // 1
    {"User_Details", "User_Details", "بيانات مستخدم"},  // 2
    {"L_Dap_Manager", "L_Dap_Manager", "مدير الدليل النشط"},  // 3
    {"Group_Sec", "Group_Sec", "المجموعات والمستخدمين"},  // 4
    {"Rep_Generic", "Generic Report", " تقرير عام "},  // 5
    {"Rep400", "Departments tree Report", "الأقسام والإدارات"},  // 6
    {"Rep411", "Official holidays list Report", "قائمة العطلات الرسمية"},  // 7
    {"Rep401", "Schedules Report", "أوقات الدوام"},  // 8
    {"Rep402", "Employee List Report", "قوائم الموظفين"},  // 9
    {"Rep420", "Employee Vacations Report", "تقريرأجازات الموظفين"},  // 10
    {"Rep413", "Complete Transaction Report", "تقرير الحركات المكتملة"},  // 11
    {"Rep403", "Broken transactions", "الحركات الغير مكتملة"},  // 12
    {"Rep426", "Permissions Report", "تقرير إذونات الموظفين"},  // 13
    {"Rep424", "InCorrect Transaction Report", "تقرير الحركات الغير صحيحة"},  // 14
    {"Rep417", "Daily absent", "تقرير الغياب اليومي"},  // 15
    {"Rep418", "Daily start day Late  Report", "تقرير التأخيرعن بداية الدوام اليومي"},  // 16
    {"Rep404", "Absent in a period report", "الغياب خلال فترة"},  // 17
    {"Rep405", "Late in period report", " التأخير عن الدوام فى فترة"},  // 18
    {"Rep406", "Overtime - report", "ساعات العمل الإضافي"},  // 19
    {"Rep407", "Work in holidays", "العمل في أيام الأجازات"},  // 20
    {"Rep408", "Employees inside/outside the firm", "الموظفون المتواجدون داخل أو خارج المنشأة"},  // 21
    {"Rep409", "Time report - Summary", "تقرير الحضور والإنصراف - إجمالي"},  // 22
    {"Rep410-1", "Time report - Detailed", "تقرير الحضور والإنصراف - تفصيلي"},  // 23
    {"Rep428", "Time Sumary - Detailed", "تقرير الحضور والإنصراف اجمالى - تفصيلي"},  // 24
    {"Rep421", "Day Status", "حالة اليوم"},  // 25
    {"Rep427", "Day shifts", "الفترات اليوم"},  // 26
    {"Rep422", "Salary report- Summary", "تقريرالرواتب إجمالي"},  // 27
    {"Rep416", "System control", "التحكم في الدخول و الخروج"},  // 28
    {"Rep414", "Employee summary", "ملخص الحضور والانصراف"},  // 29
    {"Rep423", "Export Transactions Report", "تقرير تصدير حركات الموظفين"},  // 30
    {"Setup_list_Form", "Setup_list_Form", "اعداد قوائم البرنامج "},  // 31
    {"Setup_Clock", "Clock Settings", "إعدادات الساعات"},  // 32
    {"My_SQL_Form", "My_SQL_Form", "اعداد قوائم البرنامج "},  // 33
    {"General_Trans_Read", "General Clock read", "قراءة عامة للآلات"},  // 34
    {"AccessControl", "Access Control ", "ساعات التحكم فى الدخول والخروج"},  // 35
    {"Full_Auto_Pull", "Autopoll in progress", "جاري السحب التلقائي للحركات"},  // 36
    {"Saudi_List", "  Saudi sponsors list", "   قوائم الكفلاء"},  // 37
    {"Cust_Edit", "Customer details", "بيانات عميل"},  // 38
    {"Join_List", "Membership types", " أنواع الإشتراكات"},  // 39
    {"Agr_Times", "Service visits schedules", " جدول مواعيد خدمة"},  // 40
    {"MemberShip_Extend", "MemberShip Extend", "  تمديد العضوية"},  // 41
    {"Cust_List", "Customers list", " قوائم العملاء"},  // 42
    {"Agr_Upgrade", "Upgrade Memebership details", "ترقية العضوية "},  // 43
    {"Agr_Edit", "Member agreement details", "بيانات عضوية مشترك"},  // 44
    {"Migrate_Form", "Import Data", "استيراد البيانات "},  // 45
    {"Options_Edit", "Program options", "خيارات تشغيل البرنامج"},  // 46
    {"Mail_Sender", "(Mail - SMS) Sender ", "مرسل (البريد - SMS)"},  // 47
    {"Agr_Mem_Times", "Membership time", " اوقات تفعيل العضوية"},  // 48
    {"Banks_List", "Banks_List", " البنوك"},  // 49
    {"Svc_List", "Services list", " أنواع الخدمات"},  // 50
    {"Rep_402", "Print Collecting receipt", "طباعة  سند قبض"},  // 51
    {"Voucher_Collect", "Voucher_Collect", "إصدار/تعديل سند قبض"},  // 52
    {"Rep_410", "Print outlay receipt", "طباعة سند صرف"},  // 53
    {"Voucher_Outlay", "Voucher_Outlay", "إصدار/تعديل سند صرف نقدي"},  // 54
    {"Agr_List", "Members list", "قوائم العضوية"},  // 55
    {"Agr_Measure", "Member measurements", "قياسات العضو"},  // 56
    {"Time_Select", "Select schedule", "إختيار موعد"},  // 57
    {"Check_in", "Member checkin", "تسجيل دخول"},  // 58
    {"Checkin_List", "Checkin list", "حركات دخول الأعضاء"},  // 59
    {"Svc_Guest", "Hotel guest service", "خدمة نزيل الفندق"},  // 60
    {"Svc_Visitor", "Visitor service", "خدمة زائر"},  // 61
    {"View_Member_info", "Front Desk", "شاشة الاستقبال"},  // 62
    {"Rep_411", "Print cash deposit receipt", "طباعة سند إيداع نقدي بالصندوق"},  // 63
    {"Cash_Deposit", "Cash_Deposit", "إيداع نقدي بالصندوق"},  // 64
    {"Rep_412", "Print cash draw receipt", "طباعة سند سحب نقدي من الصندوق"},  // 65
    {"Cash_Deposit", "Cash_Deposit", "سحب نقدي من الصندوق"},  // 66
    {"Rep_406", "Print adjustment receipt", "طباعة سند تسوية"},  // 67
    {"Rep_432", "Print Vouchers List ", "طباعة قائمة سندات"},  // 68
    {"Vouchers_Preview", "Vouchers_Preview", "استعراض السندات"},  // 69
    {"Rep_413", "Print cheque draw receipt", "طباعة سند سحب شيك من الصندوق"},  // 70
    {"Cheque_Draw", "Cheque_Draw", "سحب شيك من الصندوق"},  // 71
    {"Rep_417", "Print credit card draw receipt", "طباعة سند سحب كارت إئتمان من الصندوق"},  // 72
    {"CreditCard_Draw", "CreditCard_Draw", "سحب كارت إئتمان من الصندوق"},  // 73
    {"Rep_407", "Cash book Report", "تقرير يومية الصندوق"},  // 74
    {"Cash_Book", "Cash book", "  يومية الصندوق "},  // 75
    {"New_Cash_Transfer", "New_Cash_Transfer", "سند تحويل من الصندوق"},  // 76
    {"Rep_456", "Transfer Vouchers Report", " تقرير التحويلات المالية"},  // 77
    {"Cash_Transfer", "Cash_Transfer", "عرض التحويلات المالية"},  // 78
    {"Rep_442", "Cash Insurance book", "يومية صندوق التأمين"},  // 79
    {"Rep_Tax_Report", "Tax Report", "تقرير الضريبة"},  // 80
    {"Rep431_CustomersLedger", "Customers Balance", "ارصدة العملاء"},  // 81
    {"Rep435_CashBook", "Cash book", "يومية الصندوق"},  // 82
    {"Rep436_FinancialTrans", "Financial transactions", "الحركات المالية"},  // 83
    {"Rep480_Membership", "Membership  Balance", "ارصدة العضوية"},  // 84
    {"Rep481_VisitorTrans", "Visitor transactions", "حركات الزائرين "},  // 85
    {"Rep482_Agr_Measure", "Member measurements", "قاياسات الاعضاء"},  // 86
    {"Tex_Rep_Visitor", "Visitor tax", "ضريبة الزائرين  "},  // 87
    {"User_Daily_Rep", "User Daily Report", "يومية المستخدم"},  // 88
    {"Trans_Edit", "Time Attendance record", "سجل حركة حضور وانصراف"},  // 89
    {"Trans_List", "Browse Transactions", "استعراض بيانات آلة الحضور والإنصراف"},  // 90
};

// Only the bytes of A-Z are shifted; every other byte, UTF-8 lead and continuation bytes included,
// passes through unchanged, so Arabic text compares byte for byte.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool SameTextAscii(const std::string& A, const std::string& B) {
  // LowerAscii maps one byte to one byte, so texts of different byte lengths can never match;
  // "CheckIn" and "checkin" pass this test and then match letter by letter.
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i)
    if (LowerAscii(A[i]) != LowerAscii(B[i])) return false;
  return true;
}

// Both registration methods call this before they touch a list, so a throw leaves a frozen
// registry unchanged.
void TCommonRegistry::CheckOpen() const {
  if (frozen_) throw std::logic_error("The registries are closed once the program has started");
}

void TCommonRegistry::RegisterProc(const std::string& Name, std::function<void()> Proc) {
  CheckOpen();
  // The name test here is exact and case-sensitive, unlike FindProc, so an opener fills a table
  // placeholder only when spelt with the table's case. Only the first empty entry of that name is
  // filled.
  for (auto& item : procs_) {
    if (item.Proc_Name == Name && !item.Proc_Ptr) {
      item.Proc_Ptr = std::move(Proc);
      return;
    }
  }
  // New names, and names whose entry already holds a procedure, go to the end, after all table
  // names; FindProc still returns the earlier entry.
  procs_.push_back({Name, std::move(Proc)});
}

void TCommonRegistry::RegisterScreen(const std::string& Key, const std::string& EnglishName,
                                     const std::string& ArabicName) {
  CheckOpen();
  // No duplicate check, which is how both Cash_Deposit rows of the table become entries.
  screens_.push_back({Key, EnglishName, ArabicName});
}

const ProcListItemRec* TCommonRegistry::FindProc(const std::string& Name) const {
  for (const auto& item : procs_)
    if (SameTextAscii(item.Proc_Name, Name)) return item.Proc_Ptr ? &item : nullptr;
  return nullptr;
}

const TScreen_List* TCommonRegistry::FindScreen(const std::string& Key) const {
  // Unlike FindProc, the key must match exactly, case included.
  for (const auto& screen : screens_)
    if (screen.Key == Key) return &screen;
  return nullptr;
}

TCommonRegistry& CommonRegistry() {
  // A function-local static, built on the first call; C++ makes that first construction
  // thread-safe.
  static TCommonRegistry registry;
  return registry;
}

// These return the fixed tables, not the registry, so they show no attached openers.
const std::vector<TProcTableRow>& RegisteredProcTable() { return kProcTable; }
const std::vector<TScreen_List>& RegisteredScreenTable() { return kScreenTable; }

void InitCommonRegistries() {
  static std::once_flag once;
  // call_once keeps concurrent or repeated start-up calls from appending the whole screen table a
  // second time.
  std::call_once(once, [] {
    auto& registry = CommonRegistry();
    // Each name is registered with no procedure, so it holds its table position until its screen
    // unit attaches the opener.
    for (const auto& row : kProcTable) registry.RegisterProc(row.Name, nullptr);
    // Both Cash_Deposit rows are appended; FindScreen and GetScreenName always see the first, the
    // deposit title.
    for (const auto& screen : kScreenTable)
      registry.RegisterScreen(screen.Key, screen.ScreenNameE, screen.ScreenNameA);
  });
}

// Nothing in this code clears the flag again, so every later RegisterProc or RegisterScreen throws
// std::logic_error.
void FreezeRegistries() { CommonRegistry().Freeze(); }

void RegisterProc(const std::string& Name, std::function<void()> Proc) {
  CommonRegistry().RegisterProc(Name, std::move(Proc));
}

void CallProc(const std::string& Name) {
  // An unknown name and a known name without an opener take the same path. For example,
  // CallProc("checkin") before the Checkin unit attaches shows the message with "checkin" as the
  // caller spelt it.
  if (const auto* item = CommonRegistry().FindProc(Name)) {
    item->Proc_Ptr();
    return;
  }
  ShowMsg(nullptr, "The specified procedure [" + Name + "] not registered.");
}

void RegisterScreen(const std::string& Key, const std::string& EnglishName,
                    const std::string& ArabicName) {
  CommonRegistry().RegisterScreen(Key, EnglishName, ArabicName);
}

std::string GetScreenName(const std::string& Key) {
  const auto* screen = CommonRegistry().FindScreen(Key);
  if (!screen) return {};
  // Picks one of the two stored titles for the session's language; blanks in the titles are
  // returned as registered.
  return LangText(screen->ScreenNameA, screen->ScreenNameE);
}

// The parameter is unnamed because the body does nothing with it.
void FormReactivated(const std::string&) {}

void TCust_Trans_Rec::SetBadge(const std::string& Text) {
  // Count characters, not bytes, so a cut never splits a UTF-8 sequence.
  std::size_t chars = 0, end = 0;
  // Each pass takes one lead byte, then skips the bytes of the form 10xxxxxx that continue it. A
  // 25-letter ASCII badge stops at end = 20; 30 two-byte Arabic letters stop at end = 40 after 20
  // characters; empty or short text is kept whole.
  while (end < Text.size() && chars < BadgeMaxLength) {
    ++end;
    while (end < Text.size() && (static_cast<unsigned char>(Text[end]) & 0xC0) == 0x80) ++end;
    ++chars;
  }
  // The cut is at a character boundary, so at most BadgeMaxLength characters remain, whatever
  // their byte count.
  Badge = Text.substr(0, end);
}

#include "core/ClubRules.h"

#include "core/CoreNotify.h"

using core_notify::Lang;

namespace {

const TAgrLogKind kKinds[] = {
    {" تغيير الى متاح", "Change Active", "Active"},
    {"تغيير الى غير متاح", "Change DeActive", "Not Active"},
    {"تمديد", "Extend", "Extended"},
    {"عضوية", "Membership", "Memeber Change"},
    {"تغيير الى مجمد", "Change Freeze", "Freeze"},
    {"تغيير الى غير مجمد", "Change unfreeze", "Unfreeze"},
    {"خدمة", "Service", "Service"},
    {"تكلفة اضافية", "Extra Cost", "OtherCost"},
    {"ترقية", "Upgrade", "Upgrade"},
};

}  // namespace

std::string BalanceText(data::Currency Amount) {
  if (Amount < data::Currency()) return (-Amount).toString() + " " + Lang("دائن", "Creditor");
  if (Amount > data::Currency()) return Amount.toString() + " " + Lang("مدين", "Debitor");
  return {};
}

const TAgrLogKind& AgrLogKind(int MoType_ID) {
  static const TAgrLogKind none{"", "", ""};
  return MoType_ID >= 0 && MoType_ID <= 8 ? kKinds[MoType_ID] : none;
}

void ClearAgrLog(TAgrLog& Log) { Log = TAgrLog{}; }

void SetAgrLogKind(TAgrLog& Log) {
  if (Log.ISModActive) Log.MoType_ID = 0;
  else if (Log.ISModDisActive) Log.MoType_ID = 1;
  else if (Log.Is_Extend) Log.MoType_ID = 2;
  else if (Log.Is_MemeberChange && !Log.ISModupgrade) Log.MoType_ID = 3;
  else if (Log.ISModFreeze) Log.MoType_ID = 4;
  else if (Log.ISModunfreeze) Log.MoType_ID = 5;
  else if (Log.Is_Sevice) Log.MoType_ID = 6;
  else if (Log.Is_OtherCost) Log.MoType_ID = 7;
  else if (Log.ISModupgrade) Log.MoType_ID = 8;

  const auto& kind = AgrLogKind(Log.MoType_ID);
  Log.ModType = Lang(kind.ModTypeA, kind.ModTypeE);
  if (Log.Is_Add) Log.ModType = Lang("اضافة", "Add") + " " + Log.ModType;
  else if (Log.Is_Edit) Log.ModType = Lang("تعديل", "Edit") + " " + Log.ModType;
  else if (Log.Is_Delete) Log.ModType = Lang("حذف", "Delete") + " " + Log.ModType;
  Log.Status_ID = Log.MoType_ID;
}

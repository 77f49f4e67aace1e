#include "library/Tx60ADODataSet.h"

#include "library/T11FormMsg.h"
#include "library/T60.h"
#include "library/MsgBoxes.h"
#include "library/T11.h"
#include "library/Tx60Security.h"
#include "platform/data/Abort.h"
#include "platform/data/SqlText.h"

Tx60ADODataSet::Tx60ADODataSet(std::string Name, std::string OwnerName)
    : Dataset(std::move(Name)), FOwnerName(std::move(OwnerName))
{
}

Tx60ADODataSet::~Tx60ADODataSet()
{
    // No close events here: the form whose handlers they would run is going away too.
    if (FAdoConnection) FAdoConnection->DetachDataSet(this);
}

void Tx60ADODataSet::SetConnection(Tx11AdoConnection* C)
{
    if (C == FAdoConnection) return;
    if (active()) close();
    if (FAdoConnection) FAdoConnection->DetachDataSet(this);
    FAdoConnection = C;
    if (C) C->AttachDataSet(this);
}

data::Connection* Tx60ADODataSet::connection() const
{
    return FAdoConnection ? FAdoConnection->Driver() : Dataset::connection();
}

// The owning form follows its session's language.
bool Tx60ADODataSet::FormRightToLeft() const { return LibRightToLeft(); }

void Tx60ADODataSet::doBeforeInsert()
{
    if (!_AllowAdd || (_Security && !_Security->CanAdd())) data::abortAction();
    Dataset::doBeforeInsert();
}

void Tx60ADODataSet::doBeforeEdit()
{
    if (!_AllowEdit || (_Security && !_Security->CanEdit())) data::abortAction();
    CheckPosted();
    if (_CheckMode == cm_Edit || _CheckMode == cm_All) CheckLinks();
    // A check that cannot be made does not skip the screen's own before-edit checks.
    Dataset::doBeforeEdit();
}

void Tx60ADODataSet::doBeforeDelete()
{
    if (!_AllowDel || (_Security && !_Security->CanDel())) data::abortAction();
    if (_CheckMode == cm_Delete || _CheckMode == cm_All) CheckLinks();
    // Whether the link check could be made or not, the posted lock, the confirmation and the
    // screen's own before-delete checks all run: a configuration gap must not open a way around
    // them.
    CheckPosted();
    if (_ConfirmDel && !FDeleteConfirmed) {
        bool rtl = FormRightToLeft();
        const std::string& confirmField = rtl ? _ConfirmFieldA : _ConfirmFieldE;
        std::string text = rtl ? "سيتم إلغاء بيانات السجل الحالي: " : "Current record will be deleted: ";
        if (!confirmField.empty()) text += fieldByName(confirmField).displayText();
        // The question does not block: the deletion ends here and is carried out again, on the
        // same record, when the answer is Yes.
        Bookmark record = bookmark();
        SureBox(text, false, [this, record](bool yes) {
            if (!yes || !active() || !bookmarkValid(record)) return;
            gotoBookmark(record);
            FDeleteConfirmed = true;
            try {
                deleteRecord();
            } catch (...) {
                FDeleteConfirmed = false;
                throw;
            }
            FDeleteConfirmed = false;
        });
        data::abortAction();
    }
    Dataset::doBeforeDelete();
}

void Tx60ADODataSet::CheckPosted()
{
    if (IsBlank(_PostedField)) return;
    if (!fieldByName(_PostedField).asBoolean()) return;
    bool blank = IsBlank(_PostedMsg_a) && IsBlank(_PostedMsg_e);
    std::string arabic = blank ? "لايمكن إلغاء أو تعديل بيانات السجل الحالي لأنه مرحل." : _PostedMsg_a;
    std::string english = blank ? "Can't edit or delete record because it is posted." : _PostedMsg_e;
    ShowErrorBoxAbort(FormRightToLeft() ? arabic : english);
}

Tx60ADODataSet::LinkCheck Tx60ADODataSet::CheckLinks()
{
    if (_CheckMode == cm_None) return LinkCheck::Passed;
    std::string where = FOwnerName + "." + name();
    if (IsBlank(_CheckSQL)) {
        ShowErrorBox(where + ".CheckSQL : not specified !.");
        return LinkCheck::CannotBeMade;
    }
    if (IsBlank(_CheckFields)) {
        ShowErrorBox(where + ".CheckFields : not specified !.");
        return LinkCheck::CannotBeMade;
    }
    std::vector<std::string> names;
    {
        std::string rest = _CheckFields, token;
        while (!rest.empty()) {
            size_t start = rest.find_first_not_of(';');
            if (start == std::string::npos) break;
            size_t end = rest.find(';', start);
            token = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
            rest = end == std::string::npos ? "" : rest.substr(end);
            if (!IsBlank(token)) names.push_back(token);
        }
    }
    if (names.empty()) {
        ShowErrorBox(where + ".CheckFields : incorrect fields.");
        return LinkCheck::CannotBeMade;
    }
    std::string criteria;
    for (const auto& fieldName : names) {
        data::Field& f = fieldByName(fieldName);
        std::string literal;
        switch (f.dataType()) {
        case data::FieldType::String:
        case data::FieldType::Memo:
            // The key's text as a literal with its quotes doubled: a quote in it cannot end the
            // literal early.
            if (!f.isNull()) literal = data::sql::quoteText(f.asString());
            break;
        case data::FieldType::Boolean:
            if (!f.isNull()) literal = f.asBoolean() ? "1" : "0";
            break;
        case data::FieldType::Blob:
        case data::FieldType::Unknown:
            ShowErrorBox(_CheckTable + "." + f.fieldName() + " : unhandled field data type.");
            return LinkCheck::CannotBeMade;
        default:
            // The stored value in the C locale (a date field's value, not its "d-m-yyyy" text).
            if (!f.isNull()) literal = f.value().asString();
        }
        if (literal.empty()) return LinkCheck::CannotBeMade;
        criteria += (criteria.empty() ? "" : " And ") + ("(" + f.fieldName() + "=" + literal + ")");
    }
    criteria += " And Exists (" + _CheckSQL + ")";
    std::string table = _CheckTable.substr(0, _CheckTable.find('.'));
    if (!connection()) return LinkCheck::CannotBeMade;
    if (Tx60DCount(*connection(), table, "*", criteria) > 0)
        ShowErrorBoxAbort(FormRightToLeft() ? "لايمكن إلغاء أو تعديل بيانات السجل الحالي لوجود بيانات أخرى مرتبطة به."
                                            : "Can't edit or delete current record because there is related data exists.");
    return LinkCheck::Passed;
}

void Tx60ADODataSet::BuildSQL()
{
    if (IsBlank(_SQLSelect)) return;
    std::string sql = _SQLSelect;
    if (!IsBlank(_SQLWhere)) sql += " Where " + _SQLWhere;
    if (!IsBlank(_SQLOrder)) sql += " Order By " + _SQLOrder;
    setCommandText(sql);
}

double Tx60ADODataSet::CalcFieldSum(const std::string& FieldName)
{
    data::Field* f = findField(FieldName);
    if (!f || !active()) return 0;
    // Each record is read in place of the current one, so the dataset's position does not move.
    double sum = 0;
    for (int i = 0; i < recordCount(); ++i) readRow(i, [&] { sum += f->asFloat(); });
    return sum;
}

#pragma once
// Tx60ADODataSet: the dataset every screen uses, with guards that can refuse an insertion, an edit
// or a deletion (plain switches, the rights of a function), a lock on posted records, a check for
// linked records, a delete confirmation, and two small operations on its SQL and its records.
// With the defaults every guard passes and the dataset behaves as the platform dataset.
#include <string>

#include "library/Tx11AdoConnection.h"
#include "platform/data/Dataset.h"

class Tx60AdoSecurity;

enum Tx60CheckModeType { cm_None, cm_Delete, cm_Edit, cm_All };

class Tx60ADODataSet : public data::Dataset, private Tx11AdoConnection::IDataSetLink {
public:
    // OwnerName names the owning form in the link check's messages.
    explicit Tx60ADODataSet(std::string Name = "", std::string OwnerName = "");
    ~Tx60ADODataSet() override;

    // The session's connection: the dataset reads and writes through it while it is connected,
    // and its Refresh re-queries the dataset while it is browsing. The connection must outlive
    // the dataset or be unset.
    Tx11AdoConnection* Connection() const { return FAdoConnection; }
    void SetConnection(Tx11AdoConnection* C);
    data::Connection* connection() const override;

    static std::string About() { return "v7.2013-10-25"; }
    const std::string& OwnerName() const { return FOwnerName; }

    bool _AllowAdd = true;
    bool _AllowEdit = true;
    bool _AllowDel = true;
    // Rights of one function; asked when set. The component must outlive the dataset or be unset.
    Tx60AdoSecurity* _Security = nullptr;
    std::string _PostedField;
    std::string _PostedMsg_a;
    std::string _PostedMsg_e;
    Tx60CheckModeType _CheckMode = cm_None;
    std::string _CheckTable;
    std::string _CheckFields;
    std::string _CheckSQL;
    bool _ConfirmDel = false;
    std::string _ConfirmFieldA;
    std::string _ConfirmFieldE;
    std::string _SQLSelect;
    std::string _SQLWhere;
    std::string _SQLOrder;

    // The command text from _SQLSelect, _SQLWhere and _SQLOrder (nothing when _SQLSelect is blank).
    void BuildSQL();
    // The sum of a field over all records (an empty value adds 0) without moving the current
    // record; 0 when there is no such field.
    double CalcFieldSum(const std::string& FieldName);

protected:
    void doBeforeInsert() override;
    void doBeforeEdit() override;
    void doBeforeDelete() override;

private:
    enum class LinkCheck { Passed, CannotBeMade };
    LinkCheck CheckLinks();
    void CheckPosted();
    bool FormRightToLeft() const;
    bool IsBrowsing() const override { return state() == data::DatasetState::Browse; }
    void Requery() override { requery(); }
    void ConnectionDestroyed() override { FAdoConnection = nullptr; }

    std::string FOwnerName;
    Tx11AdoConnection* FAdoConnection = nullptr;
    // Set while a deletion the user confirmed is carried out.
    bool FDeleteConfirmed = false;
};

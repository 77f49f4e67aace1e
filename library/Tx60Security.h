#pragma once
// The T60 generation's options database and function rights: Tx60AdoConnection (a small database
// of program options and per-function user rights, with domain functions of its own),
// Tx60Security (the rights of one function) and Tx60AdoSecurity (those rights read from such a
// database).
//
// The club's own data goes through the session's connection and the rights service; nothing of
// the club system creates these components. They are kept because the forms' dataset names them:
// its _Security guard asks a Tx60AdoSecurity, and its link check counts rows with Tx60DCount.
//
// The options database is an SQLite file here (the desktop program kept it in an Access file).
#include <memory>
#include <string>
#include <vector>

#include "platform/data/Connection.h"
#include "platform/data/Dataset.h"
#include "platform/data/Value.h"

class Tx60AdoConnection;

enum Tx60FuncTypes { ft_Unknown, ft_Form, ft_Report, ft_Proc };

class Tx60Security {
public:
    explicit Tx60Security(std::string OwnerName = "") : FOwnerName(std::move(OwnerName)) {}
    virtual ~Tx60Security() = default;

    Tx60FuncTypes Func_type = ft_Unknown;
    int Func_id = 0;
    std::string Desc_a, Desc_e;
    // Reading a refused right shows why.
    bool ShowError = false;
    static std::string About() { return "v7.2013-10-25"; }
    const std::string& OwnerName() const { return FOwnerName; }

    bool CanOpen() const { return Check(FCanOpen, "عفواً ليس لديك صلاحية تشغيل هذه الوظيفة.", "Sorry, you don't have permissions."); }
    bool CanAdd() const { return Check(FCanAdd, "عفواً ليس لديك صلاحية الإضافة.", "Sorry, you don't have Add permission."); }
    bool CanEdit() const { return Check(FCanEdit, "عفواً ليس لديك صلاحية التعديل.", "Sorry, you don't have Edit permission."); }
    bool CanDel() const { return Check(FCanDel, "عفواً ليس لديك صلاحية الإلغاء.", "Sorry, you don't have Delete permission."); }
    void SetCanOpen(bool V) { FCanOpen = V; }
    void SetCanAdd(bool V) { FCanAdd = V; }
    void SetCanEdit(bool V) { FCanEdit = V; }
    void SetCanDel(bool V) { FCanDel = V; }

private:
    bool Check(bool Right, const char* Arabic, const char* English) const;

    std::string FOwnerName;
    bool FCanOpen = true, FCanAdd = true, FCanEdit = true, FCanDel = true;
};

class Tx60AdoSecurity : public Tx60Security {
public:
    using Tx60Security::Tx60Security;
    ~Tx60AdoSecurity() override;
    Tx60AdoConnection* Connection() const { return FConnection; }
    // Binds the component to a connection's security list (an earlier connection keeps it listed).
    void SetConnection(Tx60AdoConnection* C);

private:
    friend class Tx60AdoConnection;
    Tx60AdoConnection* FConnection = nullptr;
};

// Rows of Table under Criteria, as "Select Count (Field) As The_Total_Count From Table
// Where (Criteria);" on the connection; a failure is shown (ShowErrorBox with the error and the
// SQL), logged, and counts 0.
int Tx60DCount(data::Connection& Conn, const std::string& TableName, const std::string& FieldName,
               const std::string& Criteria);

class Tx60AdoConnection {
public:
    Tx60AdoConnection();
    ~Tx60AdoConnection();
    Tx60AdoConnection(const Tx60AdoConnection&) = delete;
    Tx60AdoConnection& operator=(const Tx60AdoConnection&) = delete;

    std::string _DatabaseFile;
    // Kept in its Base64 form; SQLite files have no password, so it is only kept.
    std::string DataPassword() const;
    void SetDataPassword(const std::string& Password);
    std::string _TableOptions = "Options";
    std::string _TableFunctions = "sec_Functions";
    std::string _TableUsers = "sec_Users";
    std::string _TablePerm = "sec_Perm";
    const std::string& Identifier() const { return FIdentifier; }
    void SetIdentifier(const std::string& Value) { FIdentifier = Value.find_first_not_of(' ') == std::string::npos ? "Data path" : Value; }

    bool Connected() const { return FConn != nullptr; }
    data::Connection* Conn() const { return FConn.get(); }
    const std::string& DataPath() const { return FDataPath; }

    // Opens the database file in the data folder (ini section "App", key Identifier(), default the
    // program's "Data/" folder) and brings the functions table up to the bound components. The
    // desktop program offered a file-open dialog for a missing file; a server cannot, so a missing
    // file gives False.
    bool OpenDatabase();
    // Uses an open connection as the options database (instead of the file OpenDatabase opens).
    void Attach(std::unique_ptr<data::Connection> Conn);
    bool RelocateData();

    void DLookup(const std::string& TableName, const std::string& FieldName, data::Value& Value,
                 const std::string& Criteria);
    int DCount(const std::string& TableName, const std::string& FieldName, const std::string& Criteria);
    int DCount(const std::string& TableName, const data::Field& AField);
    data::Value DFirst(const std::string& TableName, const std::string& FieldName, const std::string& Criteria);
    data::Value DLast(const std::string& TableName, const std::string& FieldName, const std::string& Criteria);
    data::Value DMax(const std::string& TableName, const std::string& FieldName, const std::string& Criteria);
    data::Value DMin(const std::string& TableName, const std::string& FieldName, const std::string& Criteria);
    data::Value DSum(const std::string& TableName, const std::string& FieldName, const std::string& Criteria);
    bool DExist(const std::string& TableName, const data::Field& F, const std::string& Criteria);
    bool DValid(const std::string& TableName, const std::vector<const data::Field*>& Fields);
    // The SQL literal of a field's value: texts quoted (quotes doubled), numbers in the C locale,
    // Booleans 1 or 0, NULL for a null value; other types end the action with a message.
    static void FieldValueAsString(const data::Field& Field, std::string& Text);
    bool Exec(const std::string& SQL, bool RollBack);
    bool ExecSql(const std::string& SQL);
    std::unique_ptr<data::Dataset> OpenRecordSet(const std::string& SQL, bool ReadOnly);
    bool FieldExists(const std::string& TableName, const std::string& FieldName);
    bool TableExists(const std::string& TableName);

    data::Value ReadOption(const std::string& OptionName, const data::Value& Default, int User_id);
    void SaveOption(const std::string& OptionName, const data::Value& OptionData, int User_id);
    void CopyUserOptions(int SourceUserID, int DestUserID);
    void CopyUserPerm(int SourceUserID, int DestUserID);
    void ReadPermissions(int User_id);

private:
    friend class Tx60AdoSecurity;
    void Failed(const std::string& Text);
    void SyncFunctions();
    data::Value EndValue(const std::string& TableName, const std::string& FieldName, const std::string& Criteria,
                         bool Last);
    std::vector<data::Row> Rows(const std::string& SQL, std::span<const data::Value> Params = {});

    std::unique_ptr<data::Connection> FConn;
    std::string FDataPath;
    std::string FIdentifier = "Data path";
    std::string FPasswordBase64;
    std::vector<Tx60AdoSecurity*> FSecurityList;
};

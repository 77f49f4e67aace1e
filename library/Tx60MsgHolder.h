#pragma once
// Tx60MsgHolder: a form's numbered texts, each with an Arabic and an English side. Screens read
// their messages and captions with GetItem (in the form's language) and their SQL texts from the
// English side with GetStrE. A form declares its holder's items in a C++ table in its own unit
// and loads them when the form is created:
//
//     const MsgHolderItemRec MsgItems[] = {{1, "...", "..."}, {2, "db1", "Select ..."}};
//     Msg.LoadItems(MsgItems);
#include <memory>
#include <span>
#include <string>
#include <vector>

struct MsgHolderItemRec {
    int Item_id = 0;
    std::string Name_a;
    std::string Name_e;
};

class Tx60MsgHolder {
public:
    // Name is the holder's component name, OwnerName the name of its form (or module); both go
    // into the failure texts.
    explicit Tx60MsgHolder(std::string Name = "Msg", std::string OwnerName = "");
    ~Tx60MsgHolder();
    Tx60MsgHolder(const Tx60MsgHolder&) = delete;
    Tx60MsgHolder& operator=(const Tx60MsgHolder&) = delete;

    const std::string& Name() const { return FName; }
    const std::string& OwnerName() const { return FOwnerName; }
    static std::string About() { return "v7.2013-10-25"; }

    // Published flags. The common form set-up sets ISintraweb and IsArabic from the session's
    // language; a holder left alone answers GetItem with its English side.
    bool Encrypt = false;
    bool ISintraweb = false;
    bool IsArabic = false;

    // Fills the holder as the form loader does: clears, adds every item (a number listed twice
    // keeps its first texts) and sorts by number.
    void LoadItems(std::span<const MsgHolderItemRec> Items);

    std::string GetItem(int ID) const;
    std::string GetStrE(int ID) const;
    std::string GetStrA(int ID) const;
    int GetIndex(int ID) const;
    MsgHolderItemRec GetItemRec(int Index) const;
    int Count() const { return static_cast<int>(FItems.size()); }

    // Appends a new number; for a number already held, asks whether to replace its texts (No by
    // default) and replaces them on Yes.
    void Add(int ID, const std::string& StrA, const std::string& StrE);
    void Replace(int Index, const MsgHolderItemRec& R);
    void Delete(int ID);
    void DeleteAt(int Index);
    void Clear();
    void Assign(const Tx60MsgHolder* Source);

    // The items as a text file: the count, then per item its number, the Arabic lines, a line
    // "{$END$}", the English lines and "{$END$}"; lines end with CR LF, UTF-8.
    void LoadFromFile(const std::string& Filename);
    void SaveToFile(const std::string& Filename) const;

private:
    const MsgHolderItemRec& Find(int ID, const char* operation, bool withOwner) const;
    void SortItems();

    std::string FName;
    std::string FOwnerName;
    std::vector<MsgHolderItemRec> FItems;
    // Lets a pending replace question find out that the holder is gone.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

#pragma once
// Bilingual string lists: TxBiStrings (numbered texts in Arabic and English, kept sorted by
// number), Tx11BiDiStrings (a form's list) and Tx11Strings (a form's plain list of text lines,
// where modules keep their SQL scripts). Forms declare their items in C++ tables in their own unit.
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

struct TxBilingualItem {
    int ID = 0;
    std::string StrArabic;
    std::string StrEnglish;
};

// What Add does with a number the list already holds.
enum TxAddMode {
    amReplace = 0,  // the item takes the new texts
    amKeep = 1,     // nothing changes
    amError = 2,    // error and the silent abort
    amAsk = 3,      // ask; Yes replaces, No keeps
    amNextID = 4,   // the new texts go in under the next free number (max + 1)
};

class TxBiStrings {
public:
    TxBiStrings() = default;
    TxBiStrings(const TxBiStrings& Source) { Assign(&Source); }
    TxBiStrings& operator=(const TxBiStrings& Source)
    {
        Assign(&Source);
        return *this;
    }

    void Add(int ID, const std::string& Arabic, const std::string& English, int Mode = amReplace);
    // The text of the library's language (Arabic under right to left); a missing number ends
    // the action after the message "The item (ID) does not exist.".
    std::string GetItem(int ID) const;
    TxBilingualItem GetBilingualItem(int Index) const;
    int GetCount() const { return static_cast<int>(FItems.size()); }
    void Delete(int ID);
    void Clear() { FItems.clear(); }
    // Clears this list and adds every item of Source in replace mode; Source must be a list.
    void Assign(const TxBiStrings* Source);
    // Fills the list as the form loader does: clears it and adds in keep-the-first mode.
    void LoadItems(std::span<const TxBilingualItem> Items);

private:
    int IndexOf(int ID) const;
    void Sort();

    std::vector<TxBilingualItem> FItems;
};

class Tx11BiDiStrings {
public:
    explicit Tx11BiDiStrings(std::string Name = "") : FName(std::move(Name)) {}
    const std::string& Name() const { return FName; }
    TxBiStrings& BiStrings() { return FBiStrings; }
    void SetBiStrings(const TxBiStrings& Value) { FBiStrings.Assign(&Value); }
    std::string GetBiMsg(int ID) const { return FBiStrings.GetItem(ID); }

private:
    std::string FName;
    TxBiStrings FBiStrings;
};

class Tx11Strings {
public:
    explicit Tx11Strings(std::string Name = "", std::vector<std::string> Lines = {})
        : FName(std::move(Name)), FStrings(std::move(Lines))
    {
    }
    const std::string& Name() const { return FName; }
    const std::vector<std::string>& Strings() const { return FStrings; }
    void SetStrings(std::vector<std::string> Lines) { FStrings = std::move(Lines); }
    // The line at a 0-based index; outside the list the action ends after
    // "<name>.GetString: Index out of range.".
    std::string GetString(int Index) const;
    // All lines joined with CR LF, as the list's text.
    std::string Text() const;

private:
    std::string FName;
    std::vector<std::string> FStrings;
};

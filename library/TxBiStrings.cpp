/*
 * Keeps numbered Arabic/English text pairs in a vector sorted by number, so that each lookup is a
 * linear search by number. Add settles a number the list already holds by its mode, where amAsk
 * changes the list only when the answer comes back. Assign and LoadItems rebuild the list through
 * Add, and Tx11Strings serves a plain list of lines by index or as one text.
 */
#include "library/TxBiStrings.h"

#include <algorithm>

#include "library/T11FormMsg.h"
#include "library/T60.h"
#include "library/MsgBoxes.h"

int TxBiStrings::IndexOf(int ID) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].ID == ID) return static_cast<int>(i);
    return -1;
}

void TxBiStrings::Sort()
{
    // Exchange sort by ascending number; equal numbers keep their order.
    for (size_t i = 0; i + 1 < FItems.size(); ++i)
        for (size_t j = i + 1; j < FItems.size(); ++j)
            if (FItems[j].ID < FItems[i].ID) std::swap(FItems[i], FItems[j]);
}

// A new number is appended and the list is sorted again, so the items stay in ascending order
// whatever order Add is called in.
void TxBiStrings::Add(int ID, const std::string& Arabic, const std::string& English, int Mode)
{
    int index = IndexOf(ID);
    if (index < 0) {
        FItems.push_back({ID, Arabic, English});
        Sort();
        return;
    }
    // The lambda searches for the number again instead of using index, because under amAsk it runs
    // later, when the list may have changed. It holds its own copies of the texts and does nothing
    // if the number is gone by then.
    auto replace = [this, ID, Arabic, English] {
        int at = IndexOf(ID);
        if (at < 0) return;
        FItems[static_cast<size_t>(at)].StrArabic = Arabic;
        FItems[static_cast<size_t>(at)].StrEnglish = English;
    };
    switch (Mode) {
    case amReplace:
        replace();
        break;
    case amKeep:
        break;
    case amError:
        ShowErrorAbort("TxBiStrings.Add\r\nItem ID already exists.");
    case amAsk:
        // The answer arrives after the call; the list is changed then. A list asked this way
        // must outlive the question (lists live with their form).
        SelectYes("TxBiStrings.Add\r\nItem ID already exists. Do you want to replace existing item?", false,
                  [replace](bool yes) {
                      if (yes) replace();
                  });
        break;
    // The passed ID is ignored here. Since the list is sorted, back() holds the largest number:
    // with items 1, 3 and 7, the new texts go in under 8, and an empty list starts at 1.
    case amNextID: {
        int next = FItems.empty() ? 1 : FItems.back().ID + 1;
        FItems.push_back({next, Arabic, English});
        Sort();
        break;
    }
    default:
        break;
    }
}

std::string TxBiStrings::GetItem(int ID) const
{
    int index = IndexOf(ID);
    if (index < 0) ShowErrorAbort("The item (" + std::to_string(ID) + ") does not exist.");
    const auto& item = FItems[static_cast<size_t>(index)];
    return LibRightToLeft() ? item.StrArabic : item.StrEnglish;
}

TxBilingualItem TxBiStrings::GetBilingualItem(int Index) const
{
    if (Index < 0 || Index >= GetCount()) ShowErrorAbort("TxBiStrings.GetBilingualItem: item index out of range.");
    return FItems[static_cast<size_t>(Index)];
}

void TxBiStrings::Delete(int ID)
{
    int index = IndexOf(ID);
    if (index < 0) ShowErrorAbort("Item (" + std::to_string(ID) + ") does not exist.");
    FItems.erase(FItems.begin() + index);
}

void TxBiStrings::Assign(const TxBiStrings* Source)
{
    if (!Source) ShowErrorAbort("TxBiStrings.Assign: Incompatible source.");
    // Without this check a self-assignment would clear the very items it is about to copy.
    if (Source == this) return;
    FItems.clear();
    for (const auto& item : Source->FItems) Add(item.ID, item.StrArabic, item.StrEnglish, amReplace);
}

void TxBiStrings::LoadItems(std::span<const TxBilingualItem> Items)
{
    FItems.clear();
    // Keep mode means that when the table repeats a number, the first item with it is the one
    // kept.
    for (const auto& item : Items) Add(item.ID, item.StrArabic, item.StrEnglish, amKeep);
}

std::string Tx11Strings::GetString(int Index) const
{
    if (Index < 0 || static_cast<size_t>(Index) >= FStrings.size())
        ShowErrorAbort(FName + ".GetString: Index out of range.");
    return FStrings[static_cast<size_t>(Index)];
}

std::string Tx11Strings::Text() const
{
    std::string text;
    // Every line, the last one included, ends with CR LF, and an empty list gives an empty text.
    for (const auto& line : FStrings) text += line + "\r\n";
    return text;
}

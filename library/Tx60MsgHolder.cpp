/*
 * Keeps a form's numbered two-language texts in a vector; only LoadItems sorts it by number, while
 * Add appends at the end. Lookups by number scan the vector through GetIndex, and Find turns a
 * missing number into an error box that names the holder. Add asks before overwriting a number
 * already held and applies the answer in a callback guarded by the shared FAlive flag, so the
 * reply may arrive after the holder is gone. SaveToFile and LoadFromFile write and read the
 * header's text format, Base64-encoding each text when Encrypt is set, and both show failures
 * instead of throwing.
 */
#include "library/Tx60MsgHolder.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "library/T11FormMsg.h"
#include "library/T60.h"

namespace {
const std::string CRLF = "\r\n";
const std::string EndMark = "{$END$}";
}  // namespace

Tx60MsgHolder::Tx60MsgHolder(std::string Name, std::string OwnerName)
    : FName(std::move(Name)), FOwnerName(std::move(OwnerName))
{
}

// Clearing the flag makes any replace question still waiting do nothing when it is answered.
Tx60MsgHolder::~Tx60MsgHolder()
{
    *FAlive = false;
    FItems.clear();
}

void Tx60MsgHolder::LoadItems(std::span<const MsgHolderItemRec> Items)
{
    // Each number is checked against the items already taken, so for {{3,..},{3,..}} only the
    // first 3 stays; the check is linear, which makes a load quadratic in the table size.
    FItems.clear();
    for (const auto& item : Items)
        if (GetIndex(item.Item_id) < 0) FItems.push_back(item);
    SortItems();
}

void Tx60MsgHolder::SortItems()
{
    // Exchange sort by ascending number, as the loader always did; equal numbers keep their order.
    for (size_t i = 0; i + 1 < FItems.size(); ++i)
        for (size_t j = i + 1; j < FItems.size(); ++j)
            if (FItems[j].Item_id < FItems[i].Item_id) std::swap(FItems[i], FItems[j]);
}

// The failure text starts with the holder name, prefixed by the owner's for GetStrE and GetStrA,
// e.g. Main.Msg.GetStrE, then CR LF and Item ID (7) not found.
const MsgHolderItemRec& Tx60MsgHolder::Find(int ID, const char* operation, bool withOwner) const
{
    int index = GetIndex(ID);
    if (index < 0) {
        std::string where = withOwner ? FOwnerName + "." + FName : FName;
        ShowErrorBoxAbort(where + operation + CRLF + "Item ID (" + std::to_string(ID) + ") not found.");
    }
    return FItems[static_cast<size_t>(index)];
}

std::string Tx60MsgHolder::GetItem(int ID) const
{
    const auto& item = Find(ID, ".GetItem", false);
    // A holder the form set-up has prepared follows the session's language; any other holder
    // follows the application's direction, which the server leaves left to right.
    bool arabic = ISintraweb ? IsArabic : false;
    // The Arabic side is chosen only when ISintraweb and IsArabic are both true; IsArabic alone
    // still yields Name_e.
    return arabic ? item.Name_a : item.Name_e;
}

std::string Tx60MsgHolder::GetStrE(int ID) const { return Find(ID, ".GetStrE", true).Name_e; }

std::string Tx60MsgHolder::GetStrA(int ID) const { return Find(ID, ".GetStrA", true).Name_a; }

// Returns the position in FItems, not the number, or -1 when absent; positions shift after
// DeleteAt or a new load.
int Tx60MsgHolder::GetIndex(int ID) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].Item_id == ID) return static_cast<int>(i);
    return -1;
}

MsgHolderItemRec Tx60MsgHolder::GetItemRec(int Index) const
{
    if (Index < 0 || Index >= Count())
        ShowErrorBoxAbort(FName + ".GetItemRec" + CRLF + "Index (" + std::to_string(Index) + ") out of range.");
    return FItems[static_cast<size_t>(Index)];
}

void Tx60MsgHolder::Add(int ID, const std::string& StrA, const std::string& StrE)
{
    if (GetIndex(ID) < 0) {
        FItems.push_back({ID, StrA, StrE});
        return;
    }
    // The reply may come after this call returns, so the callback keeps only a weak reference to
    // the alive flag and looks the number up again, because its position may have changed or the
    // item may have been deleted meanwhile.
    std::weak_ptr<bool> alive = FAlive;
    SelectYesBox("Item number " + std::to_string(ID) + " already exists. Do you want to replace ?", false,
                 [this, alive, ID, StrA, StrE](bool yes) {
                     auto isAlive = alive.lock();
                     if (!yes || !isAlive || !*isAlive) return;
                     int index = GetIndex(ID);
                     if (index >= 0) {
                         FItems[static_cast<size_t>(index)].Name_a = StrA;
                         FItems[static_cast<size_t>(index)].Name_e = StrE;
                     }
                 });
}

void Tx60MsgHolder::Replace(int Index, const MsgHolderItemRec& R)
{
    if (Index < 0 || Index >= Count())
        ShowErrorBoxAbort(FName + ".Replace" + CRLF + "Index (" + std::to_string(Index) + ") out of range.");
    FItems[static_cast<size_t>(Index)] = R;
}

void Tx60MsgHolder::Delete(int ID)
{
    int index = GetIndex(ID);
    if (index >= 0) DeleteAt(index);
}

void Tx60MsgHolder::DeleteAt(int Index)
{
    // Out-of-range indexes are ignored without a message, unlike GetItemRec and Replace, which
    // report them.
    if (Index >= 0 && Index < Count()) FItems.erase(FItems.begin() + Index);
}

void Tx60MsgHolder::Clear() { FItems.clear(); }

void Tx60MsgHolder::Assign(const Tx60MsgHolder* Source)
{
    if (!Source || Source == this) return;
    FItems.clear();
    // Items are copied through Add in Source's order and are not re-sorted; a number repeated in
    // Source would raise the replace question.
    for (const auto& item : Source->FItems) Add(item.Item_id, item.Name_a, item.Name_e);
}

void Tx60MsgHolder::SaveToFile(const std::string& Filename) const
{
    try {
        // Written beside the target and renamed over it, so a failed write never leaves half a file.
        std::string temp = Filename + ".tmp";
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            if (!out) throw std::runtime_error("Cannot create file " + temp);
            // With Encrypt each text is Base64-encoded, so the file must be read back with the
            // same Encrypt setting.
            auto text = [&](const std::string& s) { return Encrypt ? Base64Encode(s) : s; };
            out << FItems.size() << CRLF;
            for (const auto& item : FItems) {
                out << item.Item_id << CRLF;
                out << text(item.Name_a) << CRLF << EndMark << CRLF;
                out << text(item.Name_e) << CRLF << EndMark << CRLF;
            }
            out.flush();
            if (!out) throw std::runtime_error("Cannot write file " + temp);
        }
        std::filesystem::rename(temp, Filename);
    } catch (const std::exception& e) {
        ShowErrorBox(FName + ".SaveToFile" + CRLF + e.what());
    }
}

void Tx60MsgHolder::LoadFromFile(const std::string& Filename)
{
    // A missing file gets its own message before the try; any later failure is shown and stops the
    // load, leaving the items read so far in place.
    if (!std::filesystem::exists(Filename)) ShowErrorBoxAbort(FName + ".LoadFromFile" + CRLF + "File not found.");
    try {
        std::ifstream in(Filename, std::ios::binary);
        if (!in) throw std::runtime_error("Cannot open file " + Filename);
        auto readLine = [&](std::string& line) {
            if (!std::getline(in, line)) throw std::runtime_error("Unexpected end of file.");
            if (!line.empty() && line.back() == '\r') line.pop_back();
        };
        // A text's lines are joined with CR LF again, so multi-line texts such as SQL come back
        // as they were saved.
        auto readText = [&]() {
            std::string text, line;
            bool first = true;
            // Reads lines up to the {$END$} marker, e.g. the lines Select * and From T give Select
            // * then CR LF then From T; a marker straight away gives an empty text.
            for (readLine(line); line != EndMark; readLine(line)) {
                if (!first) text += CRLF;
                text += line;
                first = false;
            }
            return Encrypt ? Base64Decode(text) : text;
        };
        FItems.clear();
        std::string line;
        readLine(line);
        // std::stoi throws on a count or number that is not numeric, and the catch below reports
        // that just like a short file.
        int count = std::stoi(line);
        for (int i = 0; i < count; ++i) {
            readLine(line);
            int id = std::stoi(line);
            std::string a = readText();
            std::string e = readText();
            // Items go through Add in file order, so a number that appears twice raises the
            // replace question, and the holder is not re-sorted.
            Add(id, a, e);
        }
    } catch (const std::exception& e) {
        ShowErrorBox(FName + ".LoadFromFile" + CRLF + e.what());
    }
}

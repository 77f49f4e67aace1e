// T11: ini files with the semantics of Windows' profile files, read on every call and replaced
// atomically on every write.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "library/T11.h"
#include "library/T11Text.h"

using namespace t11text;

namespace {

// Read-modify-write of ini files goes one at a time, so two writers never lose each other's keys.
std::mutex GIniWriteMutex;

// Strips space, tab, CR, VT and FF from both ends and returns a view into S.
std::string_view Trim(std::string_view S)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    while (!S.empty() && blank(S.front())) S.remove_prefix(1);
    while (!S.empty() && blank(S.back())) S.remove_suffix(1);
    return S;
}

// What one line of the file is.
struct IniLine {
    // The name and value views point into the line given to Classify, so an IniLine must not
    // outlive that string.
    enum Kind { Other, Section, Key } kind = Other;
    std::string_view name;   // section or key name, trimmed
    std::string_view value;  // key value, trimmed, without one pair of enclosing quotes
};

IniLine Classify(std::string_view Line)
{
    IniLine r;
    const std::string_view t = Trim(Line);
    // Blank lines and lines that start with ; or # after trimming are Other, and so is any line
    // without =.
    if (t.empty() || t[0] == ';' || t[0] == '#') return r;
    if (t[0] == '[') {
        r.kind = IniLine::Section;
        // The name is what lies between [ and the first ], trimmed, or the rest of the line when
        // there is no ]; for [ Main ] ;x it is Main.
        r.name = Trim(t.substr(1, t.find(']') == std::string_view::npos ? t.npos : t.find(']') - 1));
        return r;
    }
    // Only the first = splits the line, so a value may hold = itself: a=b=c is key a with value
    // b=c.
    const size_t eq = t.find('=');
    if (eq == std::string_view::npos) return r;
    r.kind = IniLine::Key;
    r.name = Trim(t.substr(0, eq));
    r.value = Trim(t.substr(eq + 1));
    // Quotes come off only as a matching pair of one kind: k = "a b" reads as a b, while 'x" stays
    // as written.
    if (r.value.size() >= 2 && (r.value[0] == '"' || r.value[0] == '\'') &&
        r.value.back() == r.value[0])
        r.value = r.value.substr(1, r.value.size() - 2);
    return r;
}

// The file as lines, with what a rewrite must keep: its line ending and byte order mark.
struct IniDoc {
    // lines hold the text without line endings; eol becomes CRLF when any line ended so, and then
    // every line is written back with it; mode is 0644 for a file that does not exist yet.
    std::vector<std::string> lines;
    std::string eol = "\n";
    bool bom = false;
    bool exists = false;
    mode_t mode = 0644;
};

[[noreturn]] void ThrowIo(const std::string& What, const std::string& FileName)
{
    throw std::system_error(errno, std::generic_category(), What + " \"" + FileName + "\"");
}

std::string Utf16FileToUtf8(const std::string& Bytes, bool BigEndian)
{
    std::u16string units;
    // Starts after the two-byte mark and drops an odd last byte; each pair is combined in the byte
    // order the mark gave.
    for (size_t i = 2; i + 1 < Bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(Bytes[i]), b = static_cast<unsigned char>(Bytes[i + 1]);
        units += char16_t(BigEndian ? (a << 8 | b) : (b << 8 | a));
    }
    return Utf16ToUtf8(units);
}

// A missing file is an empty one. A file that exists but cannot be read is empty for a reader
// (the defaults apply) and an error for a writer, which must not replace what it could not read.
IniDoc Load(const std::string& FileName, bool ForWrite = false)
{
    IniDoc doc;
    std::ifstream in(FileName, std::ios::binary);
    if (!in) {
        if (ForWrite && access(FileName.c_str(), F_OK) == 0) ThrowIo("Cannot read", FileName);
        return doc;
    }
    struct stat st {};
    if (stat(FileName.c_str(), &st) == 0) doc.mode = st.st_mode & 07777;
    doc.exists = true;
    std::ostringstream buf;
    buf << in.rdbuf();
    std::string text = buf.str();
    // A UTF-16 file, in either byte order, is converted to UTF-8 with bom set, so Save writes it
    // back as UTF-8 with a UTF-8 mark; a UTF-8 mark is only stripped.
    if (text.size() >= 2 && (text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0)) {
        text = Utf16FileToUtf8(text, text[0] == '\xFE');
        doc.bom = true;
    } else if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        text.erase(0, 3);
        doc.bom = true;
    }
    if (text.find("\r\n") != std::string::npos) doc.eol = "\r\n";
    size_t from = 0;
    // A final newline adds no empty line: a\nb\n loads as two lines, and Save writes the same
    // bytes back.
    while (from < text.size()) {
        size_t nl = text.find('\n', from);
        if (nl == std::string::npos) nl = text.size();
        std::string line = text.substr(from, nl - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        doc.lines.push_back(std::move(line));
        from = nl + 1;
    }
    return doc;
}

void Save(const std::string& FileName, const IniDoc& Doc)
{
    std::string text = Doc.bom ? "\xEF\xBB\xBF" : "";
    for (const std::string& line : Doc.lines) text += line + Doc.eol;

    // The temporary file sits beside the target, so rename replaces the target within one file
    // system in a single step; readers see either the old file or the new one.
    std::string temp = FileName + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) ThrowIo("Cannot create a temporary file for", FileName);
    const char* p = text.data();
    size_t left = text.size();
    // mkstemp creates the file with mode 0600, so the old file's mode, or 0644, is set before
    // anything is written.
    bool ok = fchmod(fd, Doc.mode) == 0;
    while (ok && left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            ok = false;
            break;
        }
        p += n;
        left -= size_t(n);
    }
    // fsync before rename puts the new contents on disk before the name points at them; the first
    // errno is kept in err because close and unlink may change it.
    ok = ok && fsync(fd) == 0;
    int err = ok ? 0 : errno;
    if (close(fd) != 0 && ok) ok = false, err = errno;
    if (ok && rename(temp.c_str(), FileName.c_str()) != 0) ok = false, err = errno;
    if (!ok) {
        // On any failure the temporary file is removed and the target is left as it was.
        unlink(temp.c_str());
        errno = err;
        ThrowIo("Cannot write", FileName);
    }
}

// The lines [first, end) of the first section of that name: first is the header's index; npos
// when the section is missing.
struct SectionRange {
    size_t header = std::string::npos;
    size_t end = 0;
};

// The first header whose trimmed name matches without regard to case starts the range, and the
// next header of any name ends it, so later sections of the same name are never searched.
SectionRange FindSection(const IniDoc& Doc, std::string_view Section)
{
    SectionRange r;
    for (size_t i = 0; i < Doc.lines.size(); ++i) {
        const IniLine l = Classify(Doc.lines[i]);
        if (l.kind != IniLine::Section) continue;
        if (r.header != std::string::npos) {
            r.end = i;
            return r;
        }
        if (SameTextNoCase(l.name, Trim(Section))) r.header = i;
    }
    r.end = Doc.lines.size();
    return r;
}

size_t FindKey(const IniDoc& Doc, const SectionRange& R, std::string_view Ident)
{
    if (R.header == std::string::npos) return std::string::npos;
    // Only the lines after the header are searched, with comments skipped; the first key whose
    // trimmed name matches without regard to case wins.
    for (size_t i = R.header + 1; i < R.end; ++i) {
        const IniLine l = Classify(Doc.lines[i]);
        if (l.kind == IniLine::Key && SameTextNoCase(l.name, Trim(Ident))) return i;
    }
    return std::string::npos;
}

void CheckNames(const std::string& Section, const std::string& Ident, const std::string& Value)
{
    // A line break would split the entry over two lines, = in a key would move the split when it
    // is read back, ] in a section would end the header early, and a blank name could never be
    // found again.
    const auto hasBreak = [](const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; };
    if (hasBreak(Section) || hasBreak(Ident) || hasBreak(Value))
        throw std::invalid_argument("An ini entry cannot hold a line break");
    if (Ident.find('=') != std::string::npos || Trim(Ident).empty())
        throw std::invalid_argument("Invalid ini key \"" + Ident + "\"");
    if (Section.find(']') != std::string::npos || Trim(Section).empty())
        throw std::invalid_argument("Invalid ini section \"" + Section + "\"");
}

}  // namespace

TIniFile::TIniFile(std::string FileName) : FFileName(FixPathDelimiters(FileName)) {}

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                 const std::string& Default) const
{
    // Every read loads and parses the whole file again, so it sees what other writers have saved.
    const IniDoc doc = Load(FFileName);
    const size_t at = FindKey(doc, FindSection(doc, Section), Ident);
    // A key that is present with an empty value returns the empty string, not Default.
    if (at == std::string::npos) return Default;
    return std::string(Classify(doc.lines[at]).value);
}

int TIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int Default) const
{
    int value;
    // A missing key and any text that TryStrToInt rejects both give Default.
    return TryStrToInt(ReadString(Section, Ident, ""), value) ? value : Default;
}

bool TIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) const
{
    // Any nonzero integer is true; a value such as yes is no integer and gives Default.
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

bool TIniFile::SectionExists(const std::string& Section) const
{
    return FindSection(Load(FFileName), Section).header != std::string::npos;
}

bool TIniFile::ValueExists(const std::string& Section, const std::string& Ident) const
{
    const IniDoc doc = Load(FFileName);
    return FindKey(doc, FindSection(doc, Section), Ident) != std::string::npos;
}

std::vector<std::string> TIniFile::ReadSections() const
{
    std::vector<std::string> names;
    for (const std::string& line : Load(FFileName).lines) {
        const IniLine l = Classify(line);
        if (l.kind != IniLine::Section) continue;
        bool seen = false;
        // Names that differ only in letter case count once, keeping the first spelling in file
        // order.
        for (const std::string& n : names) seen = seen || SameTextNoCase(n, l.name);
        if (!seen) names.emplace_back(l.name);
    }
    return names;
}

namespace {

// The keys of the first section of that name with their values, first occurrence of a key only.
std::vector<std::pair<std::string, std::string>> SectionEntries(const std::string& FileName,
                                                                const std::string& Section)
{
    const IniDoc doc = Load(FileName);
    const SectionRange r = FindSection(doc, Section);
    std::vector<std::pair<std::string, std::string>> entries;
    if (r.header == std::string::npos) return entries;
    for (size_t i = r.header + 1; i < r.end; ++i) {
        const IniLine l = Classify(doc.lines[i]);
        if (l.kind != IniLine::Key) continue;
        bool seen = false;
        for (const auto& e : entries) seen = seen || SameTextNoCase(e.first, l.name);
        // Values are already trimmed and unquoted, so ReadSectionValues yields name=value lines
        // without the file's original spacing.
        if (!seen) entries.emplace_back(l.name, l.value);
    }
    return entries;
}

}  // namespace

std::vector<std::string> TIniFile::ReadSection(const std::string& Section) const
{
    std::vector<std::string> keys;
    for (auto& e : SectionEntries(FFileName, Section)) keys.push_back(std::move(e.first));
    return keys;
}

std::vector<std::string> TIniFile::ReadSectionValues(const std::string& Section) const
{
    std::vector<std::string> lines;
    for (const auto& e : SectionEntries(FFileName, Section)) lines.push_back(e.first + "=" + e.second);
    return lines;
}

void TIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value)
{
    // The names are checked before the lock is taken. The lock then covers loading, changing and
    // saving, and Load with ForWrite throws sooner than let Save replace a file it could not read.
    CheckNames(Section, Ident, Value);
    std::lock_guard lock(GIniWriteMutex);
    IniDoc doc = Load(FFileName, true);
    const SectionRange r = FindSection(doc, Section);
    const size_t at = FindKey(doc, r, Ident);
    if (at != std::string::npos) {
        // The key keeps its spelling in the file; only its value changes.
        const std::string name(Classify(doc.lines[at]).name);
        // The line is rebuilt as name=Value, dropping its former spacing and quotes. Value is
        // never quoted on writing, so a value with enclosing quotes or outer blanks reads back
        // without them.
        doc.lines[at] = name + "=" + Value;
    } else if (r.header != std::string::npos) {
        size_t insert = r.end;
        while (insert > r.header + 1 && Trim(doc.lines[insert - 1]).empty()) --insert;
        doc.lines.insert(doc.lines.begin() + long(insert), Ident + "=" + Value);
    } else {
        // A blank line separates the new section from the text before it, unless the file is empty
        // or already ends with a blank line.
        if (!doc.lines.empty() && !Trim(doc.lines.back()).empty()) doc.lines.emplace_back();
        doc.lines.push_back("[" + Section + "]");
        doc.lines.push_back(Ident + "=" + Value);
    }
    Save(FFileName, doc);
}

void TIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int Value)
{
    WriteString(Section, Ident, std::to_string(Value));
}

void TIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value)
{
    WriteString(Section, Ident, Value ? "1" : "0");
}

void TIniFile::DeleteKey(const std::string& Section, const std::string& Ident)
{
    std::lock_guard lock(GIniWriteMutex);
    IniDoc doc = Load(FFileName, true);
    // Only the first occurrence of the key in the first matching section is removed, and nothing
    // is written when the key is missing; the names are not checked here.
    const size_t at = FindKey(doc, FindSection(doc, Section), Ident);
    if (at == std::string::npos) return;
    doc.lines.erase(doc.lines.begin() + long(at));
    Save(FFileName, doc);
}

void TIniFile::EraseSection(const std::string& Section)
{
    std::lock_guard lock(GIniWriteMutex);
    IniDoc doc = Load(FFileName, true);
    const SectionRange r = FindSection(doc, Section);
    if (r.header == std::string::npos) return;
    // Removes the header and everything up to the next header, comments and blank lines included;
    // a later section of the same name stays and is the one found next time.
    doc.lines.erase(doc.lines.begin() + long(r.header), doc.lines.begin() + long(r.end));
    Save(FFileName, doc);
}

std::string ReadIni(const std::string& Section, const std::string& Key, const TIniText& Default)
{
    // Each call builds a fresh TIniFile on IniFile, so every read or write goes through the whole
    // file.
    return TIniFile(IniFile).ReadString(Section, Key, Default.Text());
}

void WriteIni(const std::string& Section, const std::string& Key, const TIniText& Value)
{
    TIniFile(IniFile).WriteString(Section, Key, Value.Text());
}

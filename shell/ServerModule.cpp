/*
 * Sets up the single process-wide server module. On creation it takes the HTTP port from the ini
 * file, checks it, writes it back, and fixes the title and served folders. A plain global pointer,
 * set through SetUniServerModule, lets session modules reach it.
 */
#include "shell/ServerModule.h"

#include <charconv>

#include "library/T11.h"

int HTTPPort = 0;

namespace {
TUniServerModule* TheServerModule = nullptr;

// The port text as a number 1..65535 (blanks around it allowed), or -1.
int ParsePort(const std::string& Text) {
    // Only spaces and tabs are trimmed. from_chars must consume all the rest, so "80x", "8 0" and
    // "+80" fail, and "-5" parses but fails the range check.
    size_t b = Text.find_first_not_of(" \t");
    size_t e = Text.find_last_not_of(" \t");
    if (b == std::string::npos) return -1;
    int value = 0;
    const char* first = Text.data() + b;
    const char* last = Text.data() + e + 1;
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr != last || value < 1 || value > 65535) return -1;
    return value;
}
}  // namespace

// StartPath starts as the library's AppPath.
TUniServerModule::TUniServerModule() : StartPath(AppPath) {}

void TUniServerModule::UniGUIServerModuleCreate() {
    Title = "Morvanell web 3.0 ZEM";
    HTTPPort = 8091;
    // Passing 8091 as the default makes a missing key read as 8091, which the write-back then
    // stores.
    const std::string text = ReadIni("Port", "HTTP", HTTPPort);
    const int port = ParsePort(text);
    if (port < 0)
        throw EServerModuleError("the port \"" + text + "\" in " + IniFile +
                                 " (section [Port], key HTTP) is not a whole number from 1 to 65535");
    HTTPPort = port;
    Port = HTTPPort;
    // This runs only after the value is checked, so a refused port never reaches the file.
    WriteIni("Port", "HTTP", HTTPPort);
    StartPath = AppPath;
    FilesFolder = "files/";
    TempFolder = "temp/";
}

TUniServerModule* UniServerModule() { return TheServerModule; }
void SetUniServerModule(TUniServerModule* Module) { TheServerModule = Module; }

#pragma once
// The program's server module: one per process. It reads the HTTP port from the program's ini
// file, writes it back so the key exists after the first start, and names the folders the web
// layer serves from. Everything per browser session starts in the session module.
#include <stdexcept>
#include <string>

// The port the server listens on, set once at start-up by UniGUIServerModuleCreate.
extern int HTTPPort;

// Start-up cannot go on (for example the port in the ini file is no port number).
class EServerModuleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TUniServerModule {
public:
    TUniServerModule();

    // Title "Morvanell web 3.0 ZEM", the port from section "Port", key "HTTP" of the ini file
    // (default 8091, written back), and the folders. A value that is no whole number from 1 to
    // 65535 throws EServerModuleError naming the file and the value; the file is then left as it is.
    void UniGUIServerModuleCreate();

    std::string Title;
    int Port = 0;
    // The folder the program was started from (the program's own folder), with a trailing '/'.
    std::string StartPath;
    // Folders relative to StartPath.
    std::string FilesFolder = "files/";
    std::string TempFolder = "temp/";

    std::string FilesFolderPath() const { return StartPath + FilesFolder; }
    std::string TempFolderPath() const { return StartPath + TempFolder; }
};

// The process-wide server module (created by the program's entry before the server starts).
TUniServerModule* UniServerModule();
void SetUniServerModule(TUniServerModule* Module);

// The application title the program's entry sets.
inline constexpr const char* ApplicationTitle = "Morvanell managment web";

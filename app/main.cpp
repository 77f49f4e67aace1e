// The program's entry: sets the folders from the program's own path, creates the server module
// (port from the ini file), starts the web server and serves until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <pthread.h>
#include <thread>

#include "core/Common_Types.h"
#include "library/T11.h"
#include "platform/web/Server.h"
#include "platform/web/Session.h"
#include "security/Sec_Login.h"
#include "shell/FirstRun.h"
#include "shell/Main.h"
#include "shell/MainModule.h"
#include "shell/ServerModule.h"

namespace {

// SIGINT and SIGTERM are blocked in every thread and taken by one watcher thread, which stops the
// server; the main thread then closes everything in order.
sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

std::string AssetsFolder() {
    const std::string installed = AppPath + "assets";
    if (std::filesystem::is_directory(installed)) return installed;
    return web::builtInAssetsDir();
}

}  // namespace

int main() {
    const sigset_t signals = StopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    try {
        InitT11Paths(ProgramFileName());
        // The procedure and screen registries: every name and screen, in the rights grid's order.
        // Screen units attach their openers here, before the registries close for the run; the
        // session module, the main form and the login dialog register with the web layer.
        InitCommonRegistries();
        RegisterMainModule();
        RegisterMainForm(web::application());
        RegisterLoginDialog();
        FreezeRegistries();
        web::application().title = ApplicationTitle;

        TUniServerModule module;
        SetUniServerModule(&module);
        module.UniGUIServerModuleCreate();

        // A fresh installation gets the default club database, so the first browser lands at
        // the login.
        const TFirstRun firstRun = PrepareFirstRun(DatabaseFolderOf(module.StartPath));
        if (firstRun.Created)
            std::printf("Created the club database %s (first administrator \"Admin\", password \"907\")\n",
                        firstRun.DatabaseFile.c_str());

        web::ServerConfig config;
        config.port = module.Port;
        config.assetsDir = AssetsFolder();
        config.sessionTimeout = SessionTimeoutFromIni();
        web::Server server(config);
        server.start();
        std::printf("%s listening on http://localhost:%d/ (program folder %s, data source %s)\n",
                    module.Title.c_str(), server.port(), AppPath.c_str(), firstRun.DataSource.c_str());
        std::fflush(stdout);

        std::thread watcher([&server, signals] {
            int signal = 0;
            sigwait(&signals, &signal);
            server.stop();
        });
        server.wait();
        // The server stopped by itself (not through a signal): wake the watcher to end it.
        server.stop();
        pthread_kill(watcher.native_handle(), SIGTERM);
        watcher.join();
        SetUniServerModule(nullptr);
        std::printf("%s stopped\n", module.Title.c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "MorvanellWeb: %s\n", e.what());
        return 1;
    }
}

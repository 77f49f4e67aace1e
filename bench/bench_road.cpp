// The road to a logged-in user:
//  - BM_Login: logins per second through the HTTP protocol from 50 sessions at once, each on its
//    own keep-alive connection. One login is two events, as a browser sends them: the login button
//    (the dialog opens) and Ok with the name and password typed; the password check and the load of
//    the account's rights and settings are the cost. Arg 0 on the embedded database (SQLite), 1 on
//    PostgreSQL (MORVANELL_PG). items_per_second is logins per second.
//  - BM_StartToFirstAnswer: the program started as a process until its first answered request
//    ("GET /"), on a folder with its club database (arg 0) and on an empty folder, where the first
//    start makes the database (arg 1).
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/Common_Types.h"
#include "library/T11.h"
#include "platform/web/Server.h"
#include "platform/web/Session.h"
#include "security/Sec_Login.h"
#include "shell/ClubDatabase.h"
#include "shell/DBRoutines.h"
#include "shell/Main.h"
#include "shell/MainModule.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

constexpr int kSessions = 50;

fs::path Folder(const std::string& name)
{
    auto p = fs::temp_directory_path() / ("morvanell-bench-road-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(p);
    fs::create_directories(p / "files");
    return p;
}

// The id of the control named `name` in an answer of the server; 0 when there is none.
int ControlId(const nlohmann::json& answer, const std::string& name)
{
    int id = 0;
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& n) {
        if (id) return;
        if (n.is_object() && n.value("n", "") == name && n.contains("id")) id = n["id"];
        if (n.is_structured())
            for (auto& [k, v] : n.items()) walk(v);
    };
    walk(answer);
    return id;
}

// A program folder with its club database on the engine, and a forms server on it.
struct LoginServer {
    fs::path start;
    std::unique_ptr<web::Server> server;
    web::Application app;
    std::string serverDatabase;
    data::ConnectionParams admin;

    explicit LoginServer(bool postgres)
    {
        start = Folder(postgres ? "pg" : "sqlite");
        SetSessionPathGlobals(start.string());
        const std::string files = start.string() + "/files/";
        const TClubInitialData init{"Administrators", "Admin", "907", files};
        TMMConnectionSettings def;
        def.InitConn();
        def.DatabaseName = "club";
        if (!postgres) {
            def.EngineType = etAccess;
            CreateClubDatabaseFile(files + "club.db", &init);
        } else {
            const char* pg = std::getenv("MORVANELL_PG");
            if (!pg) throw std::runtime_error("MORVANELL_PG is not set: start scripts/test-services.sh");
            admin = data::ConnectionParams::fromPostgresConninfo(pg);
            serverDatabase = "morvanell_bench_road_" + std::to_string(::getpid());
            def.DatabaseName = serverDatabase;
            def.EngineType = etSQLServer;
            def.ServerName = admin.host + ":" + admin.port;
            def.SQLUsr = admin.user;
            def.SQlpasswrd = admin.password;
            CreateClubDatabaseOnServer(admin, serverDatabase, &init);
        }
        def.SaveDBSettings(files);
        WriteIni("Connection", "DataSource", def.DatabaseName);
        RegisterMainModule(app);
        RegisterMainForm(app);
        web::ServerConfig c;
        c.port = 0;
        c.bindAddress = "127.0.0.1";
        c.application = &app;
        c.cacheDir = (start / "cache").string();
        server = std::make_unique<web::Server>(c);
        server->start();
    }
    ~LoginServer()
    {
        server.reset();
        if (!serverDatabase.empty()) DropClubDatabaseOnServer(admin, serverDatabase);
        fs::remove_all(start);
    }
};

// One browser: its session's cookie and token on a keep-alive connection.
struct Browser {
    httplib::Client client;
    httplib::Headers headers;
    int btnLogin = 0;

    explicit Browser(int port) : client("127.0.0.1", port)
    {
        client.set_keep_alive(true);
        auto boot = client.Post("/api/boot", "{}", "application/json");
        const std::string set = boot->get_header_value("Set-Cookie");
        headers = {{"Cookie", set.substr(0, set.find(';'))}};
        const auto j = nlohmann::json::parse(boot->body);
        headers.emplace("X-Token", j["token"].get<std::string>());
        btnLogin = ControlId(j, "btnLogin");
    }

    nlohmann::json Event(const nlohmann::json& body)
    {
        auto res = client.Post("/api/event", headers, body.dump(), "application/json");
        if (!res || res->status != 200) throw std::runtime_error("event refused");
        return nlohmann::json::parse(res->body);
    }

    // Opens the dialog, types the name and password, presses Ok; true when the user is in (the
    // first login shows it in the header, later ones change nothing more on the main form).
    bool Login()
    {
        const auto dialog = Event({{"e", {{"t", "click"}, {"id", btnLogin}}}});
        const int name = ControlId(dialog, "XUserName");
        const int password = ControlId(dialog, "XPassword");
        const int ok = ControlId(dialog, "btnOk");
        const auto answer = Event({{"v", {{std::to_string(name), "Admin"}, {std::to_string(password), "907"}}},
                                   {"e", {{"t", "click"}, {"id", ok}}}});
        // Logged in: the dialog closed, and no message box came up.
        const int form = ControlId(dialog, "SecLogin");
        bool freed = false, boxes = false;
        for (const auto& cmd : answer["cmds"]) {
            if (cmd.value("c", "") == "free" && cmd.value("id", 0) == form) freed = true;
            if (cmd.value("c", "") == "dialog") boxes = true;
        }
        const bool in = freed && !boxes;
        return in;
    }
};

void BM_Login(benchmark::State& state)
{
    static bool registered = [] {
        DBRoutines::RegisterDBRoutines();
        InitCommonRegistries();
        // The screens a login opens, as if they were built: the cost measured is the login's.
        RegisterProc("SelectViewMemberinfo", [] {});
        RegisterProc("PrintRep402", [] {});
        FreezeRegistries();
        RegisterLoginDialog();
        return true;
    }();
    (void)registered;
    const bool postgres = state.range(0) == 1;
    std::unique_ptr<LoginServer> server;
    try {
        server = std::make_unique<LoginServer>(postgres);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    std::vector<std::unique_ptr<Browser>> browsers;
    for (int i = 0; i < kSessions; ++i) browsers.push_back(std::make_unique<Browser>(server->server->port()));
    std::atomic<int> failures{0};
    auto round = [&] {
        std::vector<std::thread> threads;
        for (auto& b : browsers)
            threads.emplace_back([&b, &failures] {
                try {
                    if (!b->Login()) ++failures;
                } catch (const std::exception&) {
                    ++failures;
                }
            });
        for (auto& t : threads) t.join();
    };
    round();  // warm-up: connections, caches and the sessions' first show
    for (auto _ : state) round();
    if (failures) state.SkipWithError("logins failed");
    state.SetItemsProcessed(state.iterations() * kSessions);
    state.SetLabel(postgres ? "PostgreSQL" : "SQLite");
    browsers.clear();
}
BENCHMARK(BM_Login)->Arg(0)->Arg(1)->ArgName("postgres")->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_StartToFirstAnswer(benchmark::State& state)
{
    const bool empty = state.range(0) == 1;
    const fs::path home = Folder("start");
    fs::copy_file(MORVANELL_PROGRAM, home / "MorvanellWeb");
    // A port nobody listens on: bound by the kernel's choice, then closed again.
    int port = 0;
    {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        close(fd);
        port = ntohs(addr.sin_port);
    }
    // Starts the program and waits for its first answer; then stops it. False when it did not answer.
    auto startAndStop = [&](benchmark::State* timed) {
        pid_t pid = 0;
        std::string program = (home / "MorvanellWeb").string();
        char* argv[] = {program.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) return false;
        httplib::Client client("127.0.0.1", port);
        client.set_connection_timeout(0, 200000);
        bool answered = false;
        for (int i = 0; i < 20000 && !answered; ++i) {
            if (auto res = client.Get("/")) answered = res->status == 200;
            else std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        if (timed) timed->PauseTiming();
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        if (timed) timed->ResumeTiming();
        return answered;
    };
    std::ofstream(home / "MorvanellWeb.ini") << "[Port]\nHTTP=" << port << "\n";
    if (!empty) startAndStop(nullptr);  // the first start makes the database, untimed
    for (auto _ : state) {
        if (empty) {
            state.PauseTiming();
            fs::remove_all(home / "files");
            std::ofstream(home / "MorvanellWeb.ini") << "[Port]\nHTTP=" << port << "\n";
            state.ResumeTiming();
        }
        if (!startAndStop(&state)) {
            state.SkipWithError("the program did not answer");
            break;
        }
    }
    state.SetLabel(empty ? "first start on an empty folder" : "folder with its database");
    fs::remove_all(home);
}
BENCHMARK(BM_StartToFirstAnswer)->Arg(0)->Arg(1)->ArgName("empty")->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

// The program run as a process from a program folder of its own: it listens on the port of its
// ini file, writes the key back, stops on SIGTERM, and refuses a bad or taken port with a message.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "library/T11.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

// A port nobody listens on: bound to port 0 by the kernel's choice, then closed again.
int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

std::string ReadFile(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class ProgramFolder : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("morvanell-program-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy_file(MORVANELL_PROGRAM, dir / "MorvanellWeb");
    }
    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        fs::remove_all(dir);
    }

    void WriteIniText(const std::string& text) { std::ofstream(dir / "MorvanellWeb.ini") << text; }

    // Starts the program from its folder with stdout and stderr in files.
    void Start() {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, (dir / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::string program = (dir / "MorvanellWeb").string();
        char* argv[] = {program.data(), nullptr};
        ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
    }

    // Waits for the process to end (at most 20 s) and gives its exit code, or -1.
    int WaitExit() {
        for (int i = 0; i < 400; ++i) {
            int status = 0;
            pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }

    // GET / until the server answers (at most 20 s).
    int GetStatus(int port) {
        httplib::Client client("127.0.0.1", port);
        client.set_connection_timeout(1);
        client.set_read_timeout(2);
        for (int i = 0; i < 200; ++i) {
            if (auto res = client.Get("/")) return res->status;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return 0;
    }

    fs::path dir;
    pid_t pid = -1;
};

TEST_F(ProgramFolder, ListensOnTheIniPortWritesItBackAndStopsOnSigterm) {
    const int port = FreePort();
    WriteIniText("; kept\n[port]\nhttp=" + std::to_string(port) + "\n[Other]\nA=1\n");
    Start();
    EXPECT_EQ(GetStatus(port), 200);
    TIniFile ini((dir / "MorvanellWeb.ini").string());
    EXPECT_EQ(ini.ReadString("Port", "HTTP", ""), std::to_string(port));
    EXPECT_EQ(ini.ReadString("Other", "A", ""), "1");
    EXPECT_NE(ReadFile(dir / "MorvanellWeb.ini").find("; kept"), std::string::npos);
    EXPECT_NE(ReadFile(dir / "out.txt").find("listening on http://localhost:" + std::to_string(port)),
              std::string::npos);

    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(), 0);
    // A second start with the same file changes nothing in it.
    const std::string before = ReadFile(dir / "MorvanellWeb.ini");
    Start();
    EXPECT_EQ(GetStatus(port), 200);
    kill(pid, SIGINT);
    EXPECT_EQ(WaitExit(), 0);
    EXPECT_EQ(ReadFile(dir / "MorvanellWeb.ini"), before);
}

TEST_F(ProgramFolder, WithoutIniFileWritesTheDefaultPort) {
    // The default port may be taken on a shared machine; only the written key is checked here.
    Start();
    for (int i = 0; i < 200 && !fs::exists(dir / "MorvanellWeb.ini"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    TIniFile ini((dir / "MorvanellWeb.ini").string());
    EXPECT_EQ(ini.ReadString("Port", "HTTP", ""), "8091");
}

TEST_F(ProgramFolder, RefusesABadOrTakenPortWithAMessage) {
    struct Case { std::string value; std::string message; };
    // A port held by a listening socket of this process.
    int holder = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    bind(holder, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(holder, 1);
    socklen_t len = sizeof addr;
    getsockname(holder, reinterpret_cast<sockaddr*>(&addr), &len);
    const int taken = ntohs(addr.sin_port);
    for (const Case& c : {Case{"abc", "not a whole number"}, Case{"70000", "not a whole number"},
                          Case{"80x", "not a whole number"}, Case{std::to_string(taken), ""}}) {
        SCOPED_TRACE(c.value);
        WriteIniText("[Port]\nHTTP=" + c.value + "\n");
        Start();
        EXPECT_NE(WaitExit(), 0);
        const std::string err = ReadFile(dir / "err.txt");
        EXPECT_NE(err.find("MorvanellWeb: "), std::string::npos) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        // A refused value is left in the file as the operator wrote it.
        EXPECT_NE(ReadFile(dir / "MorvanellWeb.ini").find("HTTP=" + c.value), std::string::npos);
    }
    close(holder);
}

}  // namespace

// The forms layer's speed and size:
//  - no-op button events per second over HTTP from 100 sessions at once, each on its own
//    keep-alive connection, against the bare HTTP library answering the same bytes from one
//    handler (BM_NoOpEvent/bare and BM_NoOpEvent/forms; items_per_second is events per second);
//  - heap per idle session with a main form of the size of the program's (BM_IdleSession;
//    the counter bytes_per_session).
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "library/T11.h"
#include "platform/web/Controls.h"
#include "platform/web/Server.h"
#include "platform/web/Session.h"
#include "shell/MainModule.h"

namespace {

// Each round sends 100 × 200 = 20,000 requests. The servers get 128 worker threads, more than the
// 100 connections.
constexpr int kSessions = 100;
constexpr int kRequestsPerSessionPerRound = 200;
constexpr int kServerThreads = 128;
// The fixed body the bare server returns for every event.
const char* const kNoOpAnswer = "{\"changes\":[],\"cmds\":[]}";

// A main form of the program's size: a header, five category boxes with their buttons, labels,
// a progress bar and three timers.
class BenchMainForm : public web::Form {
public:
    // Lays out five hidden boxes of nine buttons each (45), five category buttons in the header
    // bar, and btnNoop. FormsServer finds btnNoop by name, and its empty click handler makes each
    // event do no work.
    explicit BenchMainForm(web::Session& s) : Form(s, "MainForm")
    {
        auto* header = new web::Panel(this, "pnlHeader");
        header->setAlign(web::Align::Top);
        header->setHeight(96);
        new web::Image(header, "imgLogo");
        for (const char* name : {"xFirmName", "xLogedin", "xappName"}) new web::Label(header, name);
        auto* login = new web::Button(header, "btnLogin");
        login->setCaption("Log  in ", "دخول ");
        auto* bar = new web::Panel(header, "PF1");
        bar->setVisible(false);
        for (int c = 0; c < 5; ++c) {
            auto* cat = new web::Button(bar, "btnc_" + std::to_string(c));
            cat->setCaption("Category " + std::to_string(c), "فئة " + std::to_string(c));
            auto* box = new web::Panel(this, "scr" + std::to_string(c + 2));
            box->setVisible(false);
            box->setAlign(web::Align::Client);
            for (int b = 0; b < 9; ++b) {
                auto* btn = new web::Button(box, "btn" + std::to_string(c) + "_" + std::to_string(b));
                btn->setCaption("Open screen " + std::to_string(b), "فتح الشاشة " + std::to_string(b));
                // The nine buttons of a box sit in a grid of three columns: b = 4 is at x = 16 +
                // 200 × 1 = 216, y = 16 + 48 × 1 = 64, and each button is 180 × 36.
                btn->setBounds(16 + 200 * (b % 3), 16 + 48 * (b / 3), 180, 36);
                btn->onClick([] {});
            }
        }
        auto* noop = new web::Button(this, "btnNoop");
        noop->onClick([] {});
        auto* footer = new web::Panel(this, "pnlFooter");
        footer->setAlign(web::Align::Bottom);
        for (const char* name : {"xFirmName2", "Adress", "Phone", "Fax", "xshowwarning"}) new web::Label(footer, name);
        new web::ProgressBar(footer, "Bar");
        for (const char* name : {"Timer1", "TimeAutoDiable", "AutoPollT"}) new web::Timer(this, name);
    }
};

std::string benchFolder()
{
    // Made once per process, on the first call: the folder with its files subfolder, after which
    // InitT11Paths is pointed at it.
    static std::string dir = [] {
        auto p = std::filesystem::temp_directory_path() / ("mw-bench-web-" + std::to_string(getpid()));
        std::filesystem::create_directories(p / "files");
        InitT11Paths((p / "MorvanellWeb").string());
        return p.string();
    }();
    return dir;
}

web::Application& benchApp()
{
    // One application for the whole process, shared by the forms server and BM_IdleSession.
    // benchFolder runs first, so the T11 paths are set before the module registers.
    static web::Application app = [] {
        benchFolder();
        web::Application a;
        RegisterMainModule(a);
        a.setMainForm<BenchMainForm>();
        return a;
    }();
    return app;
}

// One keep-alive connection that sends the same request again and again.
class Connection {
public:
    // Connects in the constructor and throws std::runtime_error when connect fails. The request
    // bytes are built once and resent unchanged.
    Connection(int port, std::string request) : port_(port), request_(std::move(request)) { connect(); }
    ~Connection() { ::close(fd_); }

    // Sends the request and reads the whole answer; false when the answer is not 200. A
    // connection the server closed (after its keep-alive limit) is opened again, as a browser does.
    bool roundTrip()
    {
        // Any failed exchange gets exactly one retry on a new socket, counted in reconnects. A
        // second failure is returned to the caller.
        if (exchange()) return true;
        ::close(fd_);
        connect();
        ++reconnects;
        return exchange();
    }
    int reconnects = 0;

private:
    void connect()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // TCP_NODELAY keeps the kernel from holding back the small request while it waits for an
        // acknowledgement.
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port_));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("connect");
    }

    // Writes the whole request, looping over partial writes, then reads until the headers and the
    // Content-Length body bytes have arrived. Headers ending at 100 with Content-Length: 25 give
    // total = 100 + 4 + 25 = 129. End of stream, a read error, or headers without that exact field
    // return false, which roundTrip treats as a closed connection.
    bool exchange()
    {
        for (size_t done = 0; done < request_.size();) {
            ssize_t n = ::write(fd_, request_.data() + done, request_.size() - done);
            if (n <= 0) return false;
            done += size_t(n);
        }
        buffer_.clear();
        size_t headerEnd = std::string::npos, total = 0;
        char chunk[4096];
        for (;;) {
            ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n <= 0) return false;
            buffer_.append(chunk, size_t(n));
            if (headerEnd == std::string::npos) {
                headerEnd = buffer_.find("\r\n\r\n");
                if (headerEnd == std::string::npos) continue;
                size_t at = buffer_.find("Content-Length: ");
                if (at == std::string::npos || at > headerEnd) return false;
                total = headerEnd + 4 + std::stoul(buffer_.substr(at + 16));
            }
            if (buffer_.size() >= total) break;
        }
        // Only the first 12 bytes of the status line are checked. A non-200 answer is printed, cut
        // to 200 characters.
        if (buffer_.compare(0, 12, "HTTP/1.1 200") != 0) {
            std::fprintf(stderr, "answer: %.200s\n", buffer_.c_str());
            return false;
        }
        return true;
    }

    int port_;
    int fd_ = -1;
    std::string request_;
    std::string buffer_;
};

// A raw HTTP/1.1 click event for one control id. For id 1 the body {"e":{"t":"click","id":1}} is
// 26 bytes, which is the Content-Length sent.
std::string eventRequest(const std::string& cookie, const std::string& token, int button)
{
    std::string body = "{\"e\":{\"t\":\"click\",\"id\":" + std::to_string(button) + "}}";
    return "POST /api/event HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
           "Cookie: MWSID=" + cookie + "\r\nX-Token: " + token + "\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// 100 connections, driven together: each sends its requests one after another.
struct Load {
    std::vector<std::unique_ptr<Connection>> connections;

    // One thread per connection, each sending its 200 requests one after another, so a connection
    // never has two requests outstanding. The reconnects counter sums each connection's total
    // since it was made, not the count for this round.
    void round(benchmark::State& state)
    {
        std::vector<std::thread> threads;
        std::atomic<int> failures{0};
        for (auto& c : connections)
            threads.emplace_back([&c, &failures] {
                for (int i = 0; i < kRequestsPerSessionPerRound; ++i)
                    if (!c->roundTrip()) ++failures;
            });
        for (auto& t : threads) t.join();
        if (failures) state.SkipWithError("failed requests");
        int reconnects = 0;
        for (auto& c : connections) reconnects += c->reconnects;
        state.counters["reconnects"] = reconnects;
    }
};

struct BareServer {
    httplib::Server http;
    std::thread thread;
    int port = 0;
    Load load;
    BareServer()
    {
        // Up to 1000 requests per keep-alive connection: at 200 per round, the server closes each
        // connection about every fifth round, and roundTrip reopens it.
        http.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
        http.set_keep_alive_max_count(1000);
        http.set_tcp_nodelay(true);
        http.Post("/api/event", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Cache-Control", "no-store");
            res.set_content(kNoOpAnswer, "application/json; charset=utf-8");
        });
        // Binds to a free loopback port, listens on its own thread, and waits until the server
        // runs before opening the connections. The handler ignores the request, so cookie "x" and
        // token "y" are never checked.
        port = http.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { http.listen_after_bind(); });
        while (!http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (int i = 0; i < kSessions; ++i)
            load.connections.push_back(std::make_unique<Connection>(port, eventRequest("x", "y", 1)));
    }
    ~BareServer()
    {
        // Client sockets are closed before stop, and then the listening thread is joined.
        load.connections.clear();
        http.stop();
        thread.join();
    }
};

struct FormsServer {
    std::unique_ptr<web::Server> server;
    Load load;
    FormsServer()
    {
        web::ServerConfig c;
        c.port = 0;
        c.bindAddress = "127.0.0.1";
        c.threads = kServerThreads;
        c.application = &benchApp();
        c.cacheDir = benchFolder() + "/cache";
        server = std::make_unique<web::Server>(c);
        server->start();
        // Boots each session with its own request and builds that session's event from the answer.
        // The cookie skips the first 6 characters, the length of "MWSID=", up to the first ';':
        // "MWSID=abc; Path=/" gives substr(6, 9 - 6) = "abc", and eventRequest adds the prefix
        // back.
        for (int i = 0; i < kSessions; ++i) {
            httplib::Client client("127.0.0.1", server->port());
            auto boot = client.Post("/api/boot", "{}", "application/json");
            std::string set = boot->get_header_value("Set-Cookie");
            std::string cookie = set.substr(6, set.find(';') - 6);
            auto j = nlohmann::json::parse(boot->body);
            int button = 0;
            std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& n) {
                if (n.is_object() && n.value("n", "") == "btnNoop") button = n["id"];
                if (n.is_structured())
                    for (auto& [k, v] : n.items()) walk(v);
            };
            walk(j);
            load.connections.push_back(
                std::make_unique<Connection>(server->port(), eventRequest(cookie, j["token"], button)));
        }
    }
};

void BM_NoOpEvent(benchmark::State& state)
{
    // The servers are static, so later runs reuse them. Starting the forms run destroys the bare
    // server first, so the two never serve at once. The warm-up round before the loop is untimed;
    // with 5 iterations, items_per_second counts 5 × 100 × 200 = 100,000 events.
    const bool forms = state.range(0) == 1;
    static std::unique_ptr<BareServer> bare;
    static std::unique_ptr<FormsServer> withForms;
    Load* load;
    if (forms) {
        bare.reset();
        if (!withForms) withForms = std::make_unique<FormsServer>();
        load = &withForms->load;
    } else {
        if (!bare) bare = std::make_unique<BareServer>();
        load = &bare->load;
    }
    load->round(state);  // warm-up: threads and connections settle
    for (auto _ : state) load->round(state);
    state.SetItemsProcessed(state.iterations() * kSessions * kRequestsPerSessionPerRound);
    state.SetLabel(forms ? "forms layer" : "bare HTTP library");
}
BENCHMARK(BM_NoOpEvent)->Arg(0)->Arg(1)->ArgName("forms")->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_IdleSession(benchmark::State& state)
{
    // Reads the heap bytes in use (uordblks) after malloc_trim, before and after starting and
    // booting n sessions, and divides the growth by n: 50,000,000 bytes over 500 sessions reads
    // 100,000 bytes_per_session. Client addresses cycle through 250 values, and freeing the
    // sessions is untimed.
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<std::unique_ptr<web::Session>> sessions;
        sessions.reserve(n);
        malloc_trim(0);
        const size_t before = mallinfo2().uordblks;
        for (int i = 0; i < n; ++i) {
            auto s = std::make_unique<web::Session>(benchApp(), web::SessionOptions{"10.0.0." + std::to_string(i % 250), benchFolder() + "/cache"});
            s->start();
            benchmark::DoNotOptimize(s->boot());
            sessions.push_back(std::move(s));
        }
        const size_t after = mallinfo2().uordblks;
        state.counters["bytes_per_session"] = double(after - before) / n;
        state.PauseTiming();
        sessions.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_IdleSession)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

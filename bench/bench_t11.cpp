// The T11 routines that run most often: ini reads (the file is read on every call), the Hijri
// conversion and the letter-hex form.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "library/T11.h"

namespace {

// A program ini of a usual size: ten sections of eight keys.
std::string MakeIni()
{
    char tmpl[] = "/tmp/t11-bench-XXXXXX";
    const std::string dir = std::string(mkdtemp(tmpl)) + "/";
    std::ofstream out(dir + "MorvanellWeb.ini");
    for (int s = 0; s < 10; ++s) {
        out << "[Section" << s << "]\r\n";
        for (int k = 0; k < 8; ++k) out << "Key" << k << "=Value " << s << "." << k << "\r\n";
    }
    InitT11Paths(dir + "MorvanellWeb");
    return dir;
}

void BM_ReadIni(benchmark::State& state)
{
    const std::string dir = MakeIni();
    for (auto _ : state) benchmark::DoNotOptimize(ReadIni("section9", "KEY7", ""));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ReadIni);

void BM_WriteIni(benchmark::State& state)
{
    const std::string dir = MakeIni();
    int i = 0;
    for (auto _ : state) WriteIni("Section5", "Key3", ++i);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WriteIni);

void BM_ToggleCalendarYMD(benchmark::State& state)
{
    int ymd = 20240315;
    for (auto _ : state) benchmark::DoNotOptimize(ToggleCalendarYMD(ymd));
}
BENCHMARK(BM_ToggleCalendarYMD);

void BM_DaysInHijriMonth(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(DaysInYMDMonth(14451201));
}
BENCHMARK(BM_DaysInHijriMonth);

void BM_LetterHexRoundTrip(benchmark::State& state)
{
    const std::string text = "Server=club-db;Password=كلمة السر 123";
    for (auto _ : state) benchmark::DoNotOptimize(DecodeLetterHex(EncodeLetterHex(text)));
}
BENCHMARK(BM_LetterHexRoundTrip);

}  // namespace

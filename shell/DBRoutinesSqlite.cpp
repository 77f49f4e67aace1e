// The database functions on SQLite: registered for every connection the data layer opens.

#include "shell/DBRoutines.h"

#include "platform/data/SqliteFunctions.h"

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>
#include <tuple>

namespace DBRoutines {

namespace {

// The arguments as the integers the server functions take; NULL when any is NULL.
template <std::size_t N>
std::optional<std::array<long long, N>> IntegerArgs(std::span<const data::Value> args)
{
    // Each argument is checked in order: a NULL or empty one ends the check with no result, and a
    // value outside the 32-bit signed range throws std::out_of_range instead of being narrowed, so
    // 3000000000 fails while 20240131 passes.
    std::array<long long, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        if (args[i].isNullOrEmpty())
            return std::nullopt;
        const std::int64_t v = args[i].asInteger();
        if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
            throw std::out_of_range("integer out of range");
        out[i] = v;
    }
    return out;
}

// An empty optional becomes SQL NULL; a text, even an empty one, stays a text.
data::Value Text(std::optional<std::string> text)
{
    return text ? data::Value(std::move(*text)) : data::Value::null();
}

template <std::size_t N, typename F>
void Register(const char* name, F body)
{
    // The function is registered with exactly N arguments, and the body is called only when every
    // argument is a non-NULL integer; otherwise the call yields NULL without reaching it.
    data::registerSqliteFunction(name, static_cast<int>(N), [body](std::span<const data::Value> args) {
        const auto values = IntegerArgs<N>(args);
        return values ? std::apply(body, *values) : data::Value::null();
    });
}

} // namespace

void RegisterDBRoutines()
{
    // IntToDateStr always returns a text, so this function gives NULL only for a NULL argument.
    Register<2>("IntToDateStr", [](long long d, long long rl) { return data::Value(IntToDateStr(d, rl)); });
    Register<3>("sp_MinIndexToTimeStr",
                [](long long v, long long am, long long rl) { return Text(sp_MinIndexToTimeStr(v, am, rl)); });
    Register<3>("sp_IntToTimeStr",
                [](long long v, long long am, long long rl) { return Text(sp_IntToTimeStr(v, am, rl)); });
    Register<2>("DayName", [](long long n, long long rl) { return data::Value(DayName(n, rl)); });
    // A date integer that is no date gives SQL NULL rather than a number.
    Register<2>("DateDayNo", [](long long d, long long h) {
        const auto n = DateDayNo(d, h);
        return n ? data::Value(*n) : data::Value::null();
    });
    Register<3>("DateDayName",
                [](long long d, long long h, long long rl) { return data::Value(DateDayName(d, h, rl)); });
}

} // namespace DBRoutines

// libFuzzer target for one trace reader, chosen by BRENOX_FUZZ_FORMAT (0 project, 1 candump,
// 2 ASC). Besides not crashing, whatever a reader accepts must survive its own writer.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "brenox/trace/interchange.h"
#include "brenox/trace/trace_file.h"

namespace {

using brenox::trace::Trace;
using brenox::trace::TraceFormat;

// Fixed when the target is built, so each format needs its own binary and the comparisons with
// kFormat below are constant.
constexpr TraceFormat kFormat = static_cast<TraceFormat>(BRENOX_FUZZ_FORMAT);

void check(bool ok) {
    // Unlike assert, this also stops the run in builds with NDEBUG.
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Trace first;
    // Refused input is a normal end; only accepted input owes a round trip.
    if (!brenox::trace::readTrace(kFormat, text, first).ok) return 0;
    // At most 64 rows are formatted here, which bounds the time spent on a long trace.
    for (std::size_t i = 0; i < first.frames.size() && i < 64; ++i) (void)first.row(i);

    Trace second;
    check(brenox::trace::readTrace(kFormat, brenox::trace::writeTrace(kFormat, first), second).ok);
    // Has to hold before the loop, which indexes both traces by the positions of the first.
    check(second.frames.size() == first.frames.size());
    for (std::size_t i = 0; i < first.frames.size(); ++i) {
        const auto& a = first.frames[i];
        const auto& b = second.frames[i];
        check(a.identifier == b.identifier && a.length == b.length && a.data == b.data);
        // ASC is not held to equal timestamps.
        if (kFormat != TraceFormat::asc) check(a.timestampMicros == b.timestampMicros);
        if (kFormat == TraceFormat::project) {
            check(a.deltaMicros == b.deltaMicros && a.messageIndex == b.messageIndex);
            check(first.row(i) == second.row(i));
        } else {
            check(a.channel() == b.channel());
        }
    }
    return 0;
}

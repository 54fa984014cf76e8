#include "brenox/live/trace_sheet_io.h"

#include <span>
#include <string>
#include <unordered_map>

#include "brenox/util/atomic_file.h"

namespace brenox::live {

namespace {
std::span<const unsigned char> bytesOf(const std::string& s) {
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}
}  // namespace

trace::SaveOutcome saveTraceEntries(const std::filesystem::path& path,
                                    const std::vector<std::vector<TraceEntry>>& blocks, bool isLin,
                                    const RowOptions& options) {
    trace::SaveOutcome outcome;
    util::AtomicFileWriter writer(path);
    outcome.error = writer.open();
    std::string text(isLin ? trace::kHeaderLin : trace::kHeaderCan);
    text.push_back('\n');
    for (const auto& block : blocks) {
        if (!outcome.error.empty()) break;
        for (const TraceEntry& e : block) trace::appendTraceLine(text, entryRow(e, options), isLin);
        // Written in pieces so a large memory never needs one text of its whole size.
        if (text.size() > (1u << 20)) {
            outcome.error = writer.write(bytesOf(text));
            text.clear();
        }
    }
    if (outcome.error.empty() && !text.empty()) outcome.error = writer.write(bytesOf(text));
    if (outcome.error.empty()) outcome.error = writer.commit();
    outcome.ok = outcome.error.empty();
    return outcome;
}

void fillDeltaTimes(trace::Trace& trace) {
    std::unordered_map<std::uint64_t, std::uint64_t> last;
    for (TraceFrame& f : trace.frames) {
        auto [it, fresh] = last.try_emplace(identifierKey(f), f.timestampMicros);
        f.deltaMicros = fresh ? static_cast<std::int64_t>(f.timestampMicros)
                              : static_cast<std::int64_t>(f.timestampMicros - it->second);
        it->second = f.timestampMicros;
    }
}

}  // namespace brenox::live

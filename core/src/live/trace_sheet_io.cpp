#include "brenox/live/trace_sheet_io.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <thread>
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

trace::ReadResult readTraceInParts(trace::TraceFormat format, std::string_view text,
                                   trace::Trace& out, const trace::Progress& progress,
                                   unsigned parts) {
    // Below a few megabytes a thread costs more than it saves.
    if (format != trace::TraceFormat::candump || parts < 2 || text.size() < (4u << 20))
        return trace::readTrace(format, text, out, progress);
    std::vector<std::string_view> pieces;
    std::size_t begin = 0;
    for (unsigned p = 1; p < parts && begin < text.size(); ++p) {
        std::size_t cut = std::max(begin, text.size() * p / parts);
        cut = text.find('\n', cut);
        if (cut == std::string_view::npos) break;
        pieces.push_back(text.substr(begin, cut + 1 - begin));
        begin = cut + 1;
    }
    pieces.push_back(text.substr(begin));
    std::vector<trace::Trace> traces(pieces.size());
    std::vector<trace::ReadResult> results(pieces.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < pieces.size(); ++i)
        threads.emplace_back(
            [&, i] { results[i] = trace::readTrace(format, pieces[i], traces[i]); });
    // The first piece reports for the whole text: its share of it, then the rest at the end.
    struct Share {
        const trace::Progress* whole;
        std::size_t total;
    } share{&progress, text.size()};
    const trace::Progress first{[](std::size_t done, std::size_t, void* user) {
                                    auto* s = static_cast<Share*>(user);
                                    s->whole->report(done, s->total);
                                },
                                &share};
    results[0] = trace::readTrace(format, pieces[0], traces[0], first);
    for (auto& t : threads) t.join();

    out = trace::Trace{};
    std::size_t lines = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (!results[i].ok) {
            trace::ReadResult r = results[i];
            r.line += lines;
            out = trace::Trace{};
            return r;
        }
        lines += static_cast<std::size_t>(std::count(pieces[i].begin(), pieces[i].end(), '\n'));
    }
    std::size_t total = 0;
    for (const auto& t : traces) total += t.frames.size();
    out.frames.reserve(total);
    for (auto& t : traces) {
        const std::size_t offset = out.frames.size();
        out.frames.insert(out.frames.end(), t.frames.begin(), t.frames.end());
        for (auto& [index, id] : t.verbatimIds) out.verbatimIds.emplace_back(index + offset, id);
        out.skipped += t.skipped;
        t = trace::Trace{};
    }
    progress.report(text.size(), text.size());
    return {};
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

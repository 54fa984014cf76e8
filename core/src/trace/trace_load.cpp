#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "brenox/trace/trace_file.h"
#include "text_scan.h"

namespace brenox::trace {
namespace {

constexpr std::size_t kMaxDataBytes = 64;

struct IdEntry {
    std::uint32_t id = 0;
    std::int32_t messageIndex = -1;
    std::uint32_t slot = 0;  // index into the previous-time-stamp table
    bool canonical = true;   // the file text equals the upper-case form we write
};

bool isCanonicalText(std::string_view text, std::uint32_t id) {
    std::string canon;
    live::appendIdentifierHex(canon, id);
    return text == canon;
}

// Splits at "/" into at most `want` fields; returns the number of fields of the whole line
// (counting only up to want + 1, which is all the callers need).
std::size_t splitFields(std::string_view line, std::string_view* fields, std::size_t want) {
    std::size_t n = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = line.find('/', start);
        if (n < want) fields[n] = line.substr(start, slash == std::string_view::npos
                                                         ? std::string_view::npos
                                                         : slash - start);
        ++n;
        if (slash == std::string_view::npos || n > want) return n;
        start = slash + 1;
    }
}

class Loader {
public:
    Loader(std::span<const std::string> hexIds, Trace& trace) : trace_(trace) {
        modelIndex_.reserve(hexIds.size());
        for (std::size_t i = 0; i < hexIds.size(); ++i)
            modelIndex_.emplace(hexIds[i], static_cast<std::int32_t>(i));  // keeps the first
    }

    // Returns an empty string for a good line, else the reason it cannot be read.
    std::string line(std::string_view line) {
        std::string_view f[8];
        const std::size_t wantFields = trace_.isLin ? 8 : 3;
        const std::size_t count = splitFields(line, f, wantFields);
        if (count < 2) return {};
        if (count == 2) return "no data field";

        std::uint64_t ts = 0;
        if (!scan::parseDecimal(f[1], ts) || ts > static_cast<std::uint64_t>(INT64_MAX))
            return "time stamp '" + std::string(f[1]) + "' is not a number";

        const IdEntry* id = identifier(f[0]);
        if (id == nullptr) return "identifier '" + std::string(f[0]) + "' is not a number";

        live::TraceFrame& fr = trace_.frames.emplace_back();
        fr.timestampMicros = ts;
        fr.identifier = id->id;
        fr.messageIndex = id->messageIndex;
        fr.flags = live::kFrameFromFile;
        if (std::string err = data(scan::trim(f[2]), fr); !err.empty()) {
            trace_.frames.pop_back();
            return err;
        }
        std::int64_t& prev = previous_[id->slot];
        fr.deltaMicros = prev < 0 ? static_cast<std::int64_t>(ts)
                                  : static_cast<std::int64_t>(ts) - prev;
        prev = static_cast<std::int64_t>(ts);
        if (!id->canonical)
            trace_.verbatimIds.emplace_back(trace_.frames.size() - 1, std::string(f[0]));
        if (trace_.isLin) {
            live::LinTexts& t = trace_.linTexts.emplace_back();
            if (count >= 8) {
                t[0] = f[4];
                t[1] = f[7];
                t[2] = f[5];
                t[3] = f[6];
                t[4] = f[3];
            }
        }
        return {};
    }

private:
    const IdEntry* identifier(std::string_view text) {
        if (auto it = ids_.find(text); it != ids_.end()) return &it->second;
        std::uint64_t v = 0;
        if (!scan::parseHex(text, 0xFFFFFFFFu, v)) return nullptr;
        IdEntry e;
        e.id = static_cast<std::uint32_t>(v);
        e.canonical = isCanonicalText(text, e.id);
        if (auto m = modelIndex_.find(text); m != modelIndex_.end()) e.messageIndex = m->second;
        auto [slotIt, fresh] = slotOf_.emplace(e.id, static_cast<std::uint32_t>(previous_.size()));
        if (fresh) previous_.push_back(-1);
        e.slot = slotIt->second;
        return &ids_.emplace(text, e).first->second;
    }

    static std::string data(std::string_view text, live::TraceFrame& fr) {
        if (text.empty()) {
            std::memcpy(fr.data.data(), "NOANSWER", 8);
            fr.length = 8;
            return {};
        }
        std::size_t n = 0;
        std::size_t i = 0;
        while (i < text.size()) {
            if (text[i] == ' ') {
                ++i;
                continue;
            }
            std::size_t j = text.find(' ', i);
            if (j == std::string_view::npos) j = text.size();
            const std::string_view part = text.substr(i, j - i);
            std::uint64_t b = 0;
            if (!scan::parseHex(part, 0xFF, b))
                return "data byte '" + std::string(part) + "' is not a hexadecimal byte";
            if (n == kMaxDataBytes) return "more than 64 data bytes";
            fr.data[n++] = static_cast<std::uint8_t>(b);
            i = j;
        }
        fr.length = static_cast<std::uint8_t>(n);
        return {};
    }

    Trace& trace_;
    std::unordered_map<std::string_view, std::int32_t> modelIndex_;
    std::unordered_map<std::string_view, IdEntry> ids_;  // keys point into the loaded text
    std::unordered_map<std::uint32_t, std::uint32_t> slotOf_;
    std::vector<std::int64_t> previous_;
};

}  // namespace

LoadResult isolateLoadData(std::string_view text, std::span<const std::string> hexIds,
                           const Progress& progress) {
    LoadResult result;
    Trace& trace = result.trace;
    const std::string_view first = text.substr(0, text.find('\n'));
    trace.isLin = first.find(kHeaderLinTail) != std::string_view::npos;
    trace.frames.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);

    Loader loader(hexIds, trace);
    scan::LineCursor cursor(text);
    std::string_view line;
    while (cursor.next(line)) {
        if ((cursor.number() & 0x3FFFF) == 0) progress.report(cursor.offset(), text.size());
        if (line.size() >= kHeaderCan.size() && line.find(kHeaderCan) != std::string_view::npos)
            continue;
        if (std::string err = loader.line(line); !err.empty()) {
            result.status = LoadStatus::corrupted;
            result.detail = {false, cursor.number(), std::move(err)};
            result.trace = Trace{};
            return result;
        }
    }
    progress.report(text.size(), text.size());
    result.status = trace.frames.empty() ? LoadStatus::empty : LoadStatus::ok;
    return result;
}

}  // namespace brenox::trace

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "brenox/trace/trace_file.h"
#include "brenox/util/memory_advice.h"
#include "brenox/util/text.h"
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

// The messages of bad fields, kept out of the line loop.
[[gnu::cold, gnu::noinline]] std::string timestampError(std::string_view text) {
    if (scan::isDecimalDigits(text))
        return "time stamp " + util::quotedExcerpt(text) + " is above " +
               std::to_string(kMaxTimestampMicros);
    return "time stamp " + util::quotedExcerpt(text) + " is not a number";
}

[[gnu::cold, gnu::noinline]] std::string identifierError(std::string_view text) {
    if (scan::isHexDigits(text))
        return "identifier " + util::quotedExcerpt(text) + " does not fit 32 bits";
    return "identifier " + util::quotedExcerpt(text) + " is not a number";
}

[[gnu::cold, gnu::noinline]] std::string dataByteError(std::string_view part) {
    if (scan::isHexDigits(part))
        return "data byte " + util::quotedExcerpt(part) + " does not fit a byte";
    return "data byte " + util::quotedExcerpt(part) + " is not hexadecimal";
}

bool isCanonicalText(std::string_view text, std::uint32_t id) {
    std::string canon;
    appendIdentifierHex(canon, id);
    return text == canon;
}

// Splits at "/" into at most `want` fields; returns the number of fields of the whole line
// (counting only up to want + 1, which is all the callers need).
std::size_t splitFields(std::string_view line, std::string_view* fields, std::size_t want,
                        std::size_t& tailStart) {
    std::size_t n = 0;
    const char* p = line.data();
    const char* end = p + line.size();
    tailStart = line.size();
    while (true) {
        const char* slash = scan::findChar(p, end, '/');
        if (n < want) fields[n] = std::string_view(p, static_cast<std::size_t>(slash - p));
        ++n;
        if (n == 3) tailStart = static_cast<std::size_t>(slash - line.data());
        if (slash == end || n > want) return n;
        p = slash + 1;
    }
}

// memchr runs many bytes per step; a plain counting loop is not vectorised at our -O2.
std::size_t countChar(std::string_view text, char c) {
    std::size_t n = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const void* hit = std::memchr(p, c, static_cast<std::size_t>(end - p));
        if (hit == nullptr) break;
        p = static_cast<const char*>(hit) + 1;
        ++n;
    }
    return n;
}

// Lines of the text, for reserving frames: counted by line feeds, or by carriage returns in a
// text without line feeds.
std::size_t countLines(std::string_view text) {
    const std::size_t feeds = countChar(text, '\n');
    return 1 + (feeds != 0 ? feeds : countChar(text, '\r'));
}

bool containsHeader(std::string_view text) {
    return text.size() >= kHeaderCan.size() && text.find(kHeaderCan) != std::string_view::npos;
}

class Loader {
public:
    Loader(std::span<const std::string> hexIds, Trace& trace) : trace_(trace) {
        modelIndex_.reserve(hexIds.size());
        for (std::size_t i = 0; i < hexIds.size(); ++i)
            modelIndex_.emplace(hexIds[i], static_cast<std::int32_t>(i));  // keeps the first
    }

    // Returns an empty string for a good line (or a header line, which is removed), else the
    // reason it cannot be read. A header line never parses, and in a line whose first three
    // fields parse it can only sit after them, so the search runs on the rare paths only.
    std::string line(std::string_view line, std::size_t number) {
        std::string_view f[8];
        std::size_t tail = 0;
        const std::size_t count = splitFields(line, f, trace_.isLin ? 8 : 3, tail);
        if (count < 2) {
            if (firstStranger_ == 0 && !scan::trim(line).empty()) firstStranger_ = number;
            return {};
        }
        if (containsHeader(line.substr(tail))) {
            sawHeader_ = true;
            return {};
        }
        const std::size_t before = trace_.frames.size();
        std::string err = parse(f, count);
        if (!err.empty() && containsHeader(line)) {
            trace_.frames.resize(before);
            sawHeader_ = true;
            return {};
        }
        return err;
    }

    // Number of the first line that is neither empty nor has a "/", when no header line and no
    // data line was read: the text is of another format. 0 otherwise.
    std::size_t strangerOnly() const {
        return sawHeader_ || !trace_.frames.empty() ? 0 : firstStranger_;
    }

private:
    std::string parse(const std::string_view* f, std::size_t count) {
        if (count == 2) return "no data field";

        std::uint64_t ts = 0;
        if (!scan::parseDecimal(f[1], ts) || ts > kMaxTimestampMicros) return timestampError(f[1]);

        const IdEntry* id = identifier(f[0]);
        if (id == nullptr) return identifierError(f[0]);

        TraceFrame& fr = trace_.frames.emplace_back();
        fr.timestampMicros = ts;
        fr.identifier = id->id;
        fr.messageIndex = id->messageIndex;
        fr.flags = kFrameFromFile;
        if (std::string err = data(scan::trim(f[2]), fr); !err.empty()) {
            trace_.frames.pop_back();
            return err;
        }
        std::int64_t& prev = previous_[id->slot];
        fr.deltaMicros =
            prev < 0 ? static_cast<std::int64_t>(ts) : static_cast<std::int64_t>(ts) - prev;
        prev = static_cast<std::int64_t>(ts);
        if (!id->canonical)
            trace_.verbatimIds.emplace_back(trace_.frames.size() - 1, std::string(f[0]));
        if (trace_.isLin) {
            LinTexts& t = trace_.linTexts.emplace_back();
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

    const IdEntry* identifier(std::string_view text) {
        std::uint64_t v = 0;
        if (!scan::parseHex(text, 0xFFFFFFFFu, v)) return nullptr;
        // Most traces use a few hundred identifiers: a direct-mapped cache in front of the map.
        CacheSlot& slot = cache_[v & (kCacheSize - 1)];
        if (slot.entry != nullptr && slot.text == text) return slot.entry;
        if (auto it = ids_.find(text); it != ids_.end()) {
            slot = {text, &it->second};
            return &it->second;
        }
        IdEntry e;
        e.id = static_cast<std::uint32_t>(v);
        e.canonical = isCanonicalText(text, e.id);
        if (auto m = modelIndex_.find(text); m != modelIndex_.end()) e.messageIndex = m->second;
        auto [slotIt, fresh] = slotOf_.emplace(e.id, static_cast<std::uint32_t>(previous_.size()));
        if (fresh) previous_.push_back(-1);
        e.slot = slotIt->second;
        const IdEntry* entry = &ids_.emplace(text, e).first->second;
        slot = {text, entry};
        return entry;
    }

    static std::string data(std::string_view text, TraceFrame& fr) {
        if (text.empty()) {
            std::memcpy(fr.data.data(), "NOANSWER", 8);
            fr.length = 8;
            return {};
        }
        // One pass over the characters: a search per byte would cost more than the bytes.
        std::size_t n = 0;
        const char* p = text.data();
        const char* end = p + text.size();
        while (p < end) {
            if (*p == ' ') {
                ++p;
                continue;
            }
            const char* partStart = p;
            unsigned value = 0;
            bool good = true;
            for (; p < end && *p != ' '; ++p) {
                const int d = scan::hexDigit(*p);
                if (d < 0 || value > 0x0F) good = false;
                value = (value << 4 | static_cast<unsigned>(d)) & 0xFFF;
            }
            if (!good) return dataByteError({partStart, static_cast<std::size_t>(p - partStart)});
            if (n == kMaxDataBytes) return "more than 64 data bytes";
            fr.data[n++] = static_cast<std::uint8_t>(value);
        }
        fr.length = static_cast<std::uint8_t>(n);
        return {};
    }

    static constexpr std::size_t kCacheSize = 1024;
    struct CacheSlot {
        std::string_view text;
        const IdEntry* entry = nullptr;
    };

    Trace& trace_;
    std::vector<CacheSlot> cache_ = std::vector<CacheSlot>(kCacheSize);
    std::unordered_map<std::string_view, std::int32_t> modelIndex_;
    std::unordered_map<std::string_view, IdEntry> ids_;  // keys point into the loaded text
    std::unordered_map<std::uint32_t, std::uint32_t> slotOf_;
    std::vector<std::int64_t> previous_;
    bool sawHeader_ = false;
    std::size_t firstStranger_ = 0;
};

}  // namespace

LoadResult isolateLoadData(std::string_view text, std::span<const std::string> hexIds,
                           const Progress& progress) {
    LoadResult result;
    Trace& trace = result.trace;
    const std::string_view first = text.substr(0, text.find_first_of("\r\n"));
    trace.isLin = first.find(kHeaderLinTail) != std::string_view::npos;
    trace.frames.reserve(countLines(text));
    // Faulting in the frame array page by page costs more than reading the lines.
    util::adviseHugePages(trace.frames.data(), trace.frames.capacity() * sizeof(TraceFrame));

    Loader loader(hexIds, trace);
    scan::LineCursor cursor(text);
    std::string_view line;
    while (cursor.next(line)) {
        if ((cursor.number() & 0x3FFFF) == 0) progress.report(cursor.offset(), text.size());
        if (std::string err = loader.line(line, cursor.number()); !err.empty()) {
            result.status = LoadStatus::corrupted;
            result.detail = {false, cursor.number(), std::move(err)};
            result.trace = Trace{};
            return result;
        }
    }
    progress.report(text.size(), text.size());
    if (const std::size_t stranger = loader.strangerOnly(); stranger != 0) {
        result.status = LoadStatus::corrupted;
        result.detail = {false, stranger,
                         "not a project trace file: no line of it is a header or data line"};
        result.trace = Trace{};
        return result;
    }
    result.status = trace.frames.empty() ? LoadStatus::empty : LoadStatus::ok;
    return result;
}

}  // namespace brenox::trace

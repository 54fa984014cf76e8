/*
 * Maps traces to and from three text formats: picks a format from a file extension or a name, then
 * hands reading and writing to the code for it. The project format goes through isolateLoadData
 * and buildTraceText, the other two through their own reader and writer. checkWrite looks at a
 * trace without writing it and counts what the chosen format cannot carry. Channels are 0 and 1 in
 * memory and are translated here to each format's own spelling.
 */
#include "brenox/trace/interchange.h"

#include <algorithm>
#include <cctype>

#include "brenox/trace/trace_file.h"

namespace brenox::trace {
namespace {

constexpr std::uint32_t kMaxStandardId = 0x7FF;

}  // namespace

std::string candumpChannelName(int channel) { return channel == 1 ? "can1" : "can0"; }

// Compares the whole run of trailing digits as text: "can1" and "vcan1" both give 1, while
// "can10", "can01" and a name without digits give nothing.
std::optional<int> channelFromCandumpName(std::string_view name) {
    std::size_t i = name.size();
    while (i > 0 && std::isdigit(static_cast<unsigned char>(name[i - 1]))) --i;
    const std::string_view number = name.substr(i);
    if (number == "0") return 0;
    if (number == "1") return 1;
    return std::nullopt;
}

// ASC numbers start at 1, so channel 0 becomes 1 and channel 1 becomes 2; channelFromAscNumber is
// the inverse.
int ascChannelNumber(int channel) { return channel == 1 ? 2 : 1; }

std::optional<int> channelFromAscNumber(std::string_view number) {
    if (number == "1") return 0;
    if (number == "2") return 1;
    return std::nullopt;
}

std::optional<TraceFormat> formatFromExtension(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    // Lower-casing lets ".ASC" match. The lambda takes unsigned char because std::tolower is
    // undefined for negative values.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".csv") return TraceFormat::project;
    if (ext == ".log") return TraceFormat::candump;
    if (ext == ".asc") return TraceFormat::asc;
    return std::nullopt;
}

std::optional<TraceFormat> formatFromName(std::string_view name) {
    if (name == "project" || name == "csv") return TraceFormat::project;
    if (name == "candump" || name == "log") return TraceFormat::candump;
    if (name == "asc") return TraceFormat::asc;
    return std::nullopt;
}

std::string_view formatName(TraceFormat format) {
    switch (format) {
        case TraceFormat::project:
            return "project";
        case TraceFormat::candump:
            return "candump";
        case TraceFormat::asc:
            return "asc";
    }
    return "?";
}

ReadResult readTrace(TraceFormat format, std::string_view text, Trace& out,
                     const Progress& progress) {
    switch (format) {
        case TraceFormat::candump:
            return readCandump(text, out, progress);
        case TraceFormat::asc:
            return readAsc(text, out, progress);
        case TraceFormat::project:
            break;
    }
    // With no identifier list to match against, the loader leaves messageIndex at -1 in each
    // frame.
    LoadResult loaded = isolateLoadData(text, {}, progress);
    // Only corrupted text fails, and then `out` is left untouched. A text without frames passes
    // and replaces `out` with an empty trace.
    if (loaded.status == LoadStatus::corrupted) {
        return {false, loaded.detail.line,
                std::string(kCorruptedText) + ": " + loaded.detail.message};
    }
    out = std::move(loaded.trace);
    return {};
}

WriteCheck checkWrite(TraceFormat format, const Trace& trace) {
    WriteCheck c;
    for (const TraceFrame& f : trace.frames) {
        // A misfit is counted once and `continue` moves on to the next frame, so the counters
        // further down cover only frames that fit.
        switch (misfitFor(format, f)) {
            case Misfit::noData:
                ++c.noData;
                continue;
            case Misfit::wideIdentifier:
                ++c.wideIdentifiers;
                continue;
            case Misfit::lateTimestamp:
                ++c.lateTimestamps;
                continue;
            case Misfit::none:
                break;
        }
        if (format == TraceFormat::project) {
            if (f.channel() == 1) ++c.channel1;
            if (!f.received() && !(f.flags & kFrameFromFile)) ++c.sent;
            if (f.flags & kFrameFd) ++c.fd;
            // A project line holds bare hex digits without an extended mark: extended 0x123 is
            // written as "123", just like standard 0x123.
            if ((f.flags & kFrameExtended) && f.identifier <= kMaxStandardId)
                ++c.shortExtended;
        } else if (trace.isLin) {
            ++c.linFields;
        }
    }
    return c;
}

std::string writeTrace(TraceFormat format, const Trace& trace) {
    switch (format) {
        case TraceFormat::candump:
            return writeCandump(trace);
        case TraceFormat::asc:
            return writeAsc(trace);
        case TraceFormat::project:
            break;
    }
    return buildTraceText(trace, trace.isLin);
}

}  // namespace brenox::trace

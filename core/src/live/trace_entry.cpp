/*
 * Turns stored trace entries into rows of text, either as a plain row with the marks added or as a
 * grid row with the marked bytes starred. Both go through entryRow, which prefers the verbatim row
 * of an entry over one built from its frame.
 */
#include "brenox/live/trace_entry.h"

namespace brenox::live {

trace::TraceRow entryRow(const TraceEntry& e, const trace::RowOptions& options) {
    trace::TraceRow row = e.verbatim ? *e.verbatim : trace::makeTraceRow(e.frame, options);
    // Pads or cuts a verbatim row to the fixed field count, so the field indices are valid and the
    // marks land right behind them.
    row.resize(trace::kFrameRowFields);
    if (e.hexBlanked) row[trace::field::kDataHex].clear();
    row.push_back(marksText(e.marks));
    return row;
}

std::string entryTime(const TraceEntry& e) {
    if (e.verbatim && e.verbatim->size() > trace::field::kTime) return (*e.verbatim)[trace::field::kTime];
    return trace::formatTimeOfDay(static_cast<std::int64_t>(e.frame.timestampMicros));
}

// Lists the set bits in rising order: marks 5, with bits 0 and 2, gives "0/2".
std::string marksText(std::uint64_t marks) {
    std::string s;
    for (int i = 0; i < 64; ++i) {
        if (!((marks >> i) & 1u)) continue;
        if (!s.empty()) s.push_back('/');
        s += std::to_string(i);
    }
    return s;
}

GridRow gridRow(const TraceEntry& e, const trace::RowOptions& options) {
    trace::TraceRow row = entryRow(e, options);
    GridRow g;
    g.deltaTime = row[trace::field::kDelta];
    g.time = row[trace::field::kTime];
    g.messageId = row[trace::field::kIdentifier];
    g.dlc = row[trace::field::kLength];
    g.ascii = row[trace::field::kDataChars];
    if (e.marks != 0) {
        g.messageId += "**";
        // Byte by byte from field 3, so a blanked field stays blank.
        const std::string& hex = row[trace::field::kDataHex];
        // i counts bytes while pos walks the text: "11-22-33" with marks 2 becomes "11-22**-33".
        std::size_t i = 0;
        for (std::size_t pos = 0; pos < hex.size();) {
            const std::size_t dash = hex.find('-', pos);
            if (i) g.data.push_back('-');
            g.data += hex.substr(pos, dash == std::string::npos ? std::string::npos : dash - pos);
            // The test for 64 must come first, because shifting a 64-bit value by 64 or more is
            // undefined.
            if (i < 64 && ((e.marks >> i) & 1u)) g.data += "**";
            ++i;
            if (dash == std::string::npos) break;
            pos = dash + 1;
        }
    } else {
        g.data = row[trace::field::kDataHex];
    }
    g.checksum = row[trace::field::kLinChecksum];
    g.breakLength = row[trace::field::kLinBreak];
    g.headerTime = row[trace::field::kLinHeader];
    g.responseTime = row[trace::field::kLinResponse];
    g.linBaud = row[trace::field::kLinBaud];
    return g;
}

}  // namespace brenox::live

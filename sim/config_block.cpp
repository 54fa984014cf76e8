/*
 * Decodes the binary CAN and LIN configuration blocks into structures. The CAN reader walks
 * forward with one position through a header, two identifier lists and fixed-size records up to
 * the file name. The LIN reader first locates its section tags in order and then cuts the sections
 * between them. Both return nullopt with an error text when a tag or end mark is missing. The two
 * LinConfig lookups then resolve positions in the lists that the LIN reader filled.
 */
#include "config_block.h"

#include <algorithm>
#include <string_view>

#include "brenox/link/record.h"

namespace brenox::sim {
namespace {

using link::loadLe32;

// Reads four bytes without a bounds test, so callers check the room first. The bytes FF FF FF FF
// give -1.
std::int32_t i32(const std::uint8_t* p) { return static_cast<std::int32_t>(loadLe32(p)); }

// The size test comes first, so a position at or past the end gives false instead of a read
// outside the block.
bool textAt(std::span<const std::uint8_t> b, std::size_t pos, std::string_view text) {
    return pos + text.size() <= b.size() &&
           std::equal(text.begin(), text.end(), b.begin() + static_cast<std::ptrdiff_t>(pos),
                      [](char c, std::uint8_t u) { return static_cast<std::uint8_t>(c) == u; });
}

std::size_t findText(std::span<const std::uint8_t> b, std::size_t from, std::string_view text) {
    for (std::size_t p = from; p + text.size() <= b.size(); ++p)
        if (textAt(b, p, text)) return p;
    return std::string::npos;
}

// Needs from <= to <= b.size().
std::string textOf(std::span<const std::uint8_t> b, std::size_t from, std::size_t to) {
    return std::string(b.begin() + static_cast<std::ptrdiff_t>(from),
                       b.begin() + static_cast<std::ptrdiff_t>(to));
}

}  // namespace

std::optional<CanConfig> readCanConfig(std::span<const std::uint8_t> b, std::string& error,
                                       bool& lengthMismatch) {
    constexpr std::string_view kTag = "CONFIG_CAN_ID";
    // The last header field starts at 29 and takes 4 bytes, so 33 bytes cover the fixed reads
    // below.
    if (b.size() < 33 || !textAt(b, 0, kTag)) {
        error = "not a CAN configuration block";
        return std::nullopt;
    }
    CanConfig c;
    c.channel = b[20] == '1' ? 1 : 0;
    c.totalLength = i32(&b[21]);
    lengthMismatch = c.totalLength != static_cast<std::int32_t>(b.size());
    c.bitRate = i32(&b[25]);
    c.fd = i32(&b[29]) != 0;
    std::size_t pos = 33;
    // The receive list comes first, then the transmit list, and both end with -1. An empty list is
    // just its end mark, and two identifiers take 12 bytes with theirs.
    for (auto* list : {&c.receiveIds, &c.transmitIds}) {
        for (;;) {
            if (pos + 4 > b.size()) {
                error = "identifier list without end mark";
                return std::nullopt;
            }
            std::int32_t v = i32(&b[pos]);
            pos += 4;
            if (v == -1) break;
            list->push_back(static_cast<std::uint32_t>(v));
        }
    }
    // A record is nine 4-byte fields and 64 payload bytes, 100 in all. The tag is tested before a
    // record is read, so a block without cyclic messages is valid.
    while (!textAt(b, pos, "FILE_NAME")) {
        if (pos + 100 > b.size()) {
            error = "cyclic messages not followed by FILE_NAME";
            return std::nullopt;
        }
        CyclicMessage m;
        const std::uint8_t* p = &b[pos];
        m.id = loadLe32(p);
        m.cycleTime = i32(p + 4);
        m.fastCycleTime = i32(p + 8);
        m.delayTime = i32(p + 12);
        m.ilSupport = i32(p + 16);
        m.startDelayTime = i32(p + 20);
        m.nmMessage = i32(p + 24);
        m.nmhMessage = i32(p + 28);
        m.dlc = i32(p + 32);
        std::copy_n(p + 36, 64, m.payload.begin());
        c.cyclic.push_back(m);
        pos += 100;
    }
    c.fileName = textOf(b, pos + 9, b.size());
    return c;
}

std::optional<std::uint8_t> LinConfig::frameId(std::size_t index) const {
    // The list opens with a 0 that is no frame, hence the shift by one: in 0, 0x10, 0x11, 255
    // index 0 gives 0x10.
    if (index + 1 >= frameIds.size()) return std::nullopt;
    return frameIds[index + 1];
}

// The start is the sum of the counts before it. With counts 0, 1, 3, 2 table 2 starts at entry 2
// with 3 entries and table 3 at entry 5 with 2. The span points into entries and is valid while
// that vector is unchanged.
std::span<const LinScheduleEntry> LinConfig::tableEntries(std::size_t position) const {
    if (position >= tables.size()) return {};
    // The two built-in tables own one entry each whatever their count says (the first one
    // announces 0); the tables of the database follow with their counts.
    constexpr std::size_t kBuiltIn = 2;
    std::size_t start = position, count = 1;
    if (position >= kBuiltIn) {
        start = kBuiltIn;
        for (std::size_t i = kBuiltIn; i < position; ++i) start += tables[i].first;
        count = tables[position].first;
    }
    if (start >= entries.size()) return {};
    // A count larger than the entries left is cut to what is there.
    count = std::min(count, entries.size() - start);
    return std::span(entries).subspan(start, count);
}

std::optional<LinConfig> readLinConfig(std::span<const std::uint8_t> b, std::string& error,
                                       bool& lengthMismatch) {
    if (b.size() < 17 || !textAt(b, 0, "CONFIG_LIN_ID")) {
        error = "not a LIN configuration block";
        return std::nullopt;
    }
    LinConfig c;
    c.totalLength = i32(&b[13]);
    lengthMismatch = c.totalLength != static_cast<std::int32_t>(b.size());
    // This is the order of the sections in the block, and the search below depends on it.
    static constexpr std::string_view kTags[] = {
        "CONFIG_LIN_SchedulerDesc", "LIN_ID_FRAME",  "CONFIG_LIN_FRAMES",
        "INIT_BUFFER_DATA",         "INIT_BUS_CHAR", "INIT_U16_CHAR",
        "LIN_SCHEDULER_NAMES",      "FILE_NAME"};
    std::size_t at[std::size(kTags)];
    // Entries are 16 bytes each, so the first tag is searched on that grid only (entry data could
    // hold any byte).
    std::size_t pos = 17;
    while (pos + 16 <= b.size() && !textAt(b, pos, kTags[0])) pos += 16;
    // The loop also stops when the block runs out, so the tag is tested once more.
    if (!textAt(b, pos, kTags[0])) {
        error = "missing CONFIG_LIN_SchedulerDesc";
        return std::nullopt;
    }
    at[0] = pos;
    for (std::size_t t = 1; t < std::size(kTags); ++t) {
        // Searching from behind the previous tag keeps the positions ascending, so the sections
        // cut below cannot have a negative length.
        at[t] = findText(b, at[t - 1] + kTags[t - 1].size(), kTags[t]);
        if (at[t] == std::string::npos) {
            error = "missing " + std::string(kTags[t]);
            return std::nullopt;
        }
    }
    // In an entry byte 0 is the frame index, bytes 4 to 7 the delay and bytes 8 to 15 the data;
    // bytes 1 to 3 are passed over.
    for (std::size_t p = 17; p + 16 <= at[0]; p += 16) {
        LinScheduleEntry e;
        e.frameIndex = b[p];
        e.delayMs = i32(&b[p + 4]);
        std::copy_n(&b[p + 8], 8, e.data.begin());
        c.entries.push_back(e);
    }
    for (std::size_t p = at[0] + kTags[0].size(); p + 2 <= at[1]; p += 2)
        c.tables.emplace_back(b[p], b[p + 1]);
    for (std::size_t p = at[1] + kTags[1].size(); p < at[2]; ++p) c.frameIds.push_back(b[p]);
    // A description is six single bytes and 8 extra ones; a shorter rest at the end is dropped.
    for (std::size_t p = at[2] + kTags[2].size(); p + 14 <= at[3]; p += 14) {
        LinFrameDesc f{b[p], b[p + 1], b[p + 2], b[p + 3], b[p + 4], b[p + 5], {}};
        std::copy_n(&b[p + 6], 8, f.extra.begin());
        c.frames.push_back(f);
    }
    c.initData.assign(b.begin() + static_cast<std::ptrdiff_t>(at[3] + kTags[3].size()),
                      b.begin() + static_cast<std::ptrdiff_t>(at[4]));
    std::size_t bus = at[4] + kTags[4].size();
    // A section shorter than 8 bytes leaves the default speed of 19200 and NAD 0.
    if (bus + 8 <= at[5]) {
        c.busSpeed = i32(&b[bus]);
        c.nad = b[bus + 4];
    }
    std::string names = textOf(b, at[6] + kTags[6].size(), at[7]);
    if (!names.empty() && names.back() == '0') names.pop_back();
    std::size_t start = 0;
    // The <= lets a closing line break yield one last empty name: "A\n" gives "A" and "". An empty
    // section gives no names.
    while (!names.empty() && start <= names.size()) {
        std::size_t nl = names.find('\n', start);
        if (nl == std::string::npos) nl = names.size();
        c.scheduleNames.push_back(names.substr(start, nl - start));
        start = nl + 1;
    }
    c.fileName = textOf(b, at[7] + kTags[7].size(), b.size());
    return c;
}

}  // namespace brenox::sim

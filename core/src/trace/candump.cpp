/*
 * Reads and writes candump logs, one frame per line as "(time) channel ID#DATA". All reading goes
 * through readLines, which parses line by line and hands each good frame to a sink, whether the
 * text comes whole or as pieces of a file. StreamState carries the counts from piece to piece, so
 * that an error names the line of the whole file. A sink has already received the frames before a
 * bad line; only the reader that fills a Trace discards them again.
 */
#include <cstdio>
#include <cstring>
#include <fstream>

#include "brenox/trace/interchange.h"
#include "brenox/util/text.h"
#include "text_scan.h"

namespace brenox::trace {
namespace {

constexpr std::uint64_t kErrFlag = 0x20000000;
constexpr std::uint64_t kEffMask = 0x1FFFFFFF;
constexpr std::uint64_t kSffMask = 0x7FF;
// Bits of the flags digit that follows "##" in a CAN FD frame.
constexpr std::uint8_t kFdFlagBrs = 0x01;
constexpr std::uint8_t kFdFlagEsi = 0x02;
constexpr char kHexDigits[] = "0123456789ABCDEF";

void appendHexByte(std::string& out, std::uint8_t b) {
    out.push_back(kHexDigits[b >> 4]);
    out.push_back(kHexDigits[b & 0x0F]);
}

// Reads one non-empty line into `f`; returns "" when done, "skip" for frames we cannot hold,
// else the reason the line is malformed.
std::string parseLine(std::string_view line, TraceFrame& f) {
    // Fills `f` step by step, so after "skip" or an error it is incomplete and must not be used.
    std::string_view rest = line;
    const std::string_view stamp = scan::nextToken(rest);
    const std::string_view channel = scan::nextToken(rest);
    const std::string_view frame = scan::nextToken(rest);
    const std::string_view dir = scan::nextToken(rest);
    // The direction is optional, but a fifth token is an error.
    if (frame.empty() || !scan::trim(rest).empty()) return "expected '(time) channel ID#DATA'";
    // Three characters at least, so that something stands between the parentheses.
    const bool parenthesised = stamp.size() >= 3 && stamp.front() == '(' && stamp.back() == ')';
    const std::string_view seconds = parenthesised ? stamp.substr(1, stamp.size() - 2) : stamp;
    if (!parenthesised || !scan::parseSecondsMicros(seconds, f.timestampMicros)) {
        if (parenthesised && scan::isSecondsShape(seconds))
            return "time stamp " + util::quotedExcerpt(stamp) +
                   " does not fit 64 bits of microseconds";
        return "time stamp " + util::quotedExcerpt(stamp) + " is not (seconds.micro)";
    }
    const std::optional<int> ch = channelFromCandumpName(channel);
    if (!ch) return "channel " + util::quotedExcerpt(channel) + " is neither channel 0 nor 1";
    if (*ch == 1) f.flags |= kFrameChannel1;
    // A line without a direction counts as received.
    if (dir.empty() || dir == "R" || dir == "r") {
        f.flags |= kFrameRx;
    } else if (dir != "T" && dir != "t") {
        return "direction " + util::quotedExcerpt(dir) + " is neither R nor T";
    }

    const std::size_t hash = frame.find('#');
    if (hash == std::string_view::npos)
        return "frame " + util::quotedExcerpt(frame) + " has no '#'";
    const std::string_view idText = frame.substr(0, hash);
    std::uint64_t id = 0;
    // Eight hex digits cannot exceed 32 bits, so digits that still fail here are too many, not too
    // large.
    if (idText.empty() || idText.size() > 8 || !scan::parseHex(idText, 0xFFFFFFFFu, id)) {
        if (scan::isHexDigits(idText))
            return "identifier " + util::quotedExcerpt(idText) + " has more than 8 digits";
        return "identifier " + util::quotedExcerpt(idText) + " is not hexadecimal";
    }
    // The number of digits decides, not the value: "123" is a standard identifier, "00000123" an
    // extended one.
    if (idText.size() > 3) {
        // Eight digits carry the error flag (bit 29) of error frames; bits 30 and 31 (the
        // extended and remote flags of the socket layer) never appear in a log.
        if (id > kErrFlag + kEffMask)
            return "identifier " + util::quotedExcerpt(idText) + " does not fit 29 bits";
        // An error frame such as 20000080 is skipped before its data is looked at.
        if (id & kErrFlag) return "skip";
        f.flags |= kFrameExtended;
    } else if (id > kSffMask) {
        return "identifier " + util::quotedExcerpt(idText) +
               " does not fit 11 bits (an extended one has 8 digits)";
    }
    f.identifier = static_cast<std::uint32_t>(id);

    std::string_view data = frame.substr(hash + 1);
    std::size_t maxBytes = 8;
    // `data` starts after the first '#', so a second one marks CAN FD. In "123##3AB" the digit 3
    // sets both BRS and ESI, and the data is "AB".
    if (!data.empty() && data.front() == '#') {
        const int fdFlags = data.size() >= 2 ? scan::hexValue(data[1]) : -1;
        if (fdFlags < 0) return "CAN FD frame without its flags digit";
        f.flags |= kFrameFd;
        if (fdFlags & kFdFlagBrs) f.flags |= kFrameBrs;
        if (fdFlags & kFdFlagEsi) f.flags |= kFrameEsi;
        data.remove_prefix(2);
        maxBytes = 64;
    } else if (!data.empty() && (data.front() == 'R' || data.front() == 'r')) {
        // A remote frame, as in "123#R", which has no data to keep.
        return "skip";
    }
    // A classic frame may carry its raw DLC after "_"; the bytes are what we keep.
    if (maxBytes == 8) data = data.substr(0, data.find('_'));
    if (data.size() % 2 != 0)
        return "data " + util::quotedExcerpt(data) + " has an odd digit count";
    // This check keeps the loop below within f.data, and the even digit count before it makes
    // data[i + 1] valid.
    if (data.size() / 2 > maxBytes) return "data longer than the frame can carry";
    for (std::size_t i = 0; i < data.size(); i += 2) {
        const int hi = scan::hexValue(data[i]);
        const int lo = scan::hexValue(data[i + 1]);
        if (hi < 0 || lo < 0) return "data " + util::quotedExcerpt(data) + " is not hexadecimal";
        // "3A" gives 3 * 16 + 10 = 58.
        f.data[i / 2] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    f.length = static_cast<std::uint8_t>(data.size() / 2);
    return {};
}

// Lines of one text handed to a sink; `state` carries counts and line numbers from text to text
// when a file is read in pieces.
struct StreamState {
    std::size_t lines = 0;  // lines before this text
    std::size_t frames = 0;
    std::size_t skipped = 0;
};

// Stops at the first bad line. `doneBefore` and `total` serve only the progress report.
ReadResult readLines(std::string_view text, FrameSink sink, StreamState& state,
                     const Progress& progress, std::size_t doneBefore, std::size_t total) {
    scan::LineCursor cursor(text);
    std::string_view line;
    TraceFrame f;
    while (cursor.next(line)) {
        if ((cursor.number() & 0x3FFFF) == 0) progress.report(doneBefore + cursor.offset(), total);
        if (scan::trim(line).empty()) continue;
        // Flags are only ever added by parseLine, so those of the line before must be cleared.
        f = TraceFrame{};
        std::string err = parseLine(line, f);
        if (err == "skip") {
            ++state.skipped;
            continue;
        }
        if (!err.empty()) {
            // Nothing read before the bad line: most likely a file of another format.
            if (state.frames == 0 && state.skipped == 0) err = "not a candump log: " + err;
            // With 1000 lines in earlier pieces, a bad fifth line is reported as 1005.
            return {false, state.lines + cursor.number(), std::move(err)};
        }
        ++state.frames;
        sink.fn(f, sink.user);
    }
    // Added only after the whole text, because cursor.number() counts from the start of this text.
    state.lines += cursor.number();
    return {};
}

// `user` must point to the Trace that is being filled.
void appendTo(const TraceFrame& f, void* user) {
    static_cast<Trace*>(user)->frames.push_back(f);
}

}  // namespace

// `skipped` is set on failure too, unlike in readCandumpFile, which sets it only on success.
ReadResult readCandump(std::string_view text, FrameSink sink, std::size_t& skipped,
                       const Progress& progress) {
    StreamState state;
    ReadResult r = readLines(text, sink, state, progress, 0, text.size());
    skipped = state.skipped;
    if (r.ok) progress.report(text.size(), text.size());
    return r;
}

ReadResult readCandump(std::string_view text, Trace& out, const Progress& progress) {
    out = Trace{};
    // A guess of 40 characters per line, to save regrowing the vector; a wrong guess costs only
    // memory or time.
    out.frames.reserve(static_cast<std::size_t>(text.size() / 40) + 1);
    std::size_t skipped = 0;
    ReadResult r = readCandump(text, FrameSink{appendTo, &out}, skipped, progress);
    if (!r.ok) {
        out = Trace{};
        return r;
    }
    out.skipped = skipped;
    return r;
}

ReadResult readCandumpFile(const std::filesystem::path& path, FrameSink sink,
                           std::size_t& skipped, const Progress& progress) {
    std::ifstream file(path, std::ios::binary);
    std::error_code ec;
    // Opening a directory succeeds on some platforms, so the stream's state alone is not enough.
    if (!file || !std::filesystem::is_regular_file(path, ec))
        return {false, 0, "cannot read " + path.string()};
    // Used only for progress; the loop goes by what read() delivers.
    const std::size_t total = static_cast<std::size_t>(std::filesystem::file_size(path, ec));
    // A piece of a size the caches hold; the file itself is never held whole.
    constexpr std::size_t kPiece = 1 << 20;
    std::string buffer;
    std::size_t held = 0;  // bytes of buffer not yet parsed (an unfinished line)
    std::size_t done = 0;  // bytes parsed
    StreamState state;
    for (;;) {
        // Leaves room for a full piece after the unfinished line. The buffer never shrinks and
        // grows further only while a line is longer than it can hold.
        if (buffer.size() < held + kPiece) buffer.resize(held + kPiece);
        file.read(buffer.data() + held, static_cast<std::streamsize>(kPiece));
        const auto got = static_cast<std::size_t>(file.gcount());
        // A short last piece sets eofbit and failbit, which is normal, so only bad() counts as an
        // error. The next read then gives 0 bytes and ends the loop.
        if (file.bad()) return {false, state.lines, "cannot read " + path.string()};
        const bool end = got == 0;
        const std::size_t size = held + got;
        // At the end everything held is parsed, so a last line without a line feed is not lost.
        std::size_t cut = size;
        if (!end) {
            // Whole lines only: up to the last line feed, so a "\r\n" pair is never split.
            const std::string_view view(buffer.data(), size);
            const std::size_t lf = view.rfind('\n');
            if (lf == std::string_view::npos) {
                held = size;  // no line ends yet: read on
                continue;
            }
            cut = lf + 1;
        }
        // The view points into `buffer`, so parsing has to finish before the rest is moved down.
        ReadResult r = readLines(std::string_view(buffer.data(), cut), sink, state, progress,
                                 done, total);
        if (!r.ok) return r;
        done += cut;
        if (end) break;
        // With 1048576 bytes and the last line feed at 1048500, `cut` is 1048501 and 75 bytes are
        // kept for the next round.
        held = size - cut;
        // The two ranges may overlap, which memcpy does not allow.
        std::memmove(buffer.data(), buffer.data() + cut, held);
    }
    skipped = state.skipped;
    progress.report(total, total);
    return {};
}

// Frames the format cannot carry are left out without notice.
std::string writeCandump(const Trace& trace) {
    std::string out;
    out.reserve(trace.frames.size() * 48);
    char head[64];
    for (const TraceFrame& f : trace.frames) {
        if (misfitFor(TraceFormat::candump, f) != Misfit::none) continue;
        const int n = std::snprintf(head, sizeof head, "(%llu.%06llu) ",
                                    static_cast<unsigned long long>(f.timestampMicros / 1000000),
                                    static_cast<unsigned long long>(f.timestampMicros % 1000000));
        out.append(head, static_cast<std::size_t>(n));
        out += candumpChannelName(f.channel());
        out.push_back(' ');
        // The zero padding matters, since parseLine tells the kinds apart by their digits: an
        // extended 0x12 has to be "00000012".
        const int m =
            std::snprintf(head, sizeof head, f.extended() ? "%08X#" : "%03X#", f.identifier);
        out.append(head, static_cast<std::size_t>(m));
        // `head` already ended in one '#'; the second one and the flags digit make it CAN FD,
        // which any frame above 8 bytes needs.
        if ((f.flags & kFrameFd) || f.length > 8) {
            int fdFlags = 0;
            if (f.flags & kFrameBrs) fdFlags |= kFdFlagBrs;
            if (f.flags & kFrameEsi) fdFlags |= kFdFlagEsi;
            out.push_back('#');
            out.push_back(kHexDigits[fdFlags]);
        }
        for (std::uint8_t b : f.bytes()) appendHexByte(out, b);
        // Frames with kFrameFromFile get no direction, and parseLine reads such a line as
        // received.
        if (!(f.flags & kFrameFromFile)) out += f.received() ? " R" : " T";
        out.push_back('\n');
    }
    return out;
}

}  // namespace brenox::trace

/*
 * Turns the frame sections of an LDF text into frame records, with one parser method for each kind
 * of frame. A method walks the body of its section and appends one entry per frame to frames_,
 * frameIds_ and frameStructs_. Signals have to be parsed before the unconditional frames, whose
 * layout takes sizes and start values from findSignal. Event-triggered and sporadic frames refer
 * to other frames by position, so those must already stand in frames_.
 */
#include <algorithm>

#include "brenox/db/ldf_parser.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "ldf_error.h"
#include "ldf_text.h"

namespace brenox::db {

using namespace ldf;

namespace {

// Lines of a section without its lone "{" lines, so a brace on its own line reads as if it
// closed the line before it.
std::vector<std::string> sectionBody(const std::vector<std::string>& lines,
                                     std::string_view keyword) {
    std::vector<std::string> out;
    std::size_t s = findSection(lines, keyword);
    // A missing section gives an empty body, so the parser that asked for it adds no frames.
    if (s >= lines.size()) return out;
    std::size_t e = sectionEnd(lines, s + 1);
    for (std::size_t i = s + 1; i < e; ++i)
        if (trim(lines[i]) != "{") out.push_back(lines[i]);
    return out;
}

struct SignalLine {
    std::string name;
    int offset;
};

// Collects the signal lines after the header at `i` up to the line holding "}", which is
// consumed; `i` ends on it.
std::vector<SignalLine> readSignalLines(const std::vector<std::string>& body, std::size_t& i) {
    std::vector<SignalLine> out;
    // A header that closes on its own line has no signals, and `i` stays where it is.
    if (contains(body[i], "}")) return out;
    for (++i; i < body.size() && !contains(body[i], "}"); ++i) {
        std::string_view line = withoutComment(body[i]);
        if (!contains(line, ",")) continue;
        // "SigA, 8;" gives offset 8. A line whose offset cannot be read is passed over without an
        // error.
        auto offset = parseInt(strip(before(after(line, ","), ";")));
        // Offsets past any LIN payload would only blow the layout up.
        if (!offset || *offset < 0 || *offset > 4095) continue;
        out.push_back({strip(before(line, ",")), static_cast<int>(*offset)});
    }
    return out;
}

// Reserved fields for a gap: the remainder first, then 8-bit pieces.
void addGap(std::vector<LinField>& fields, int gap, int& j) {
    // Overlapping signals make the gap negative, and nothing is added for them.
    if (gap <= 0) return;
    // A gap of 19 bits becomes pieces of 3, 8 and 8. The caller's `j` runs on through the whole
    // frame, so its reserved fields get different names.
    if (gap % 8) {
        fields.push_back({"reserved_bits" + std::to_string(j++), gap % 8, gap % 8, 0});
    }
    for (int k = 0; k < gap / 8; ++k)
        fields.push_back({"reserved_bits" + std::to_string(j++), 8, 8, 0});
}

// `known` tells a node listed as not simulated from one the selection does not have; framesParser
// gives the two different response modes.
bool isSimulated(const LinNodeSelection& sel, const std::string& node, bool& known) {
    for (const auto& [name, simulated] : sel)
        if (name == node) {
            known = true;
            return simulated;
        }
    known = false;
    return false;
}

// Slot 0 holds the count and the slots behind it the positions, cut off at 7. A name that
// frameIndex did not find arrives as -1 and is stored as 255.
void putAssociated(LinFrameStruct& d, const std::vector<int>& positions) {
    std::size_t n = std::min<std::size_t>(positions.size(), 7);
    d.extraData[0] = static_cast<std::uint8_t>(n);
    for (std::size_t k = 0; k < n; ++k)
        d.extraData[k + 1] = static_cast<std::uint8_t>(positions[k]);
}

}  // namespace

int LdfParserClass::cycleTimeOf(const std::vector<std::string>& lines,
                                const std::string& frameName) {
    // The delays are collected from all lines on the first call and looked up after that, so the
    // text is not scanned again for each frame. When a frame has several delays the first one
    // counts, and a frame without any gets 0.
    if (!delays_) {
        delays_.emplace();
        for (const auto& line : lines) {
            if (!contains(line, "delay")) continue;
            auto tokens = splitWhitespace(line);
            if (!tokens.empty())
                delays_->emplace_back(strip(tokens[0]), getCycleTime(removeAll(line, "\t")));
        }
    }
    for (const auto& [name, delay] : *delays_)
        if (name == frameName) return delay;
    return 0;
}

// Reads headers such as "Frm: 18, Seq, 4 {": identifier 18, publisher Seq, 4 bytes. The fields of
// a frame are laid out from bit 0 upwards, with reserved fields wherever no signal lies.
void LdfParserClass::framesParser(const std::vector<std::string>& lines) {
    auto body = sectionBody(lines, "Frames");
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (!contains(body[i], ":")) continue;
        LinFramesElements f;
        f.kind = LinFrameKind::Unconditional;
        f.name = strip(before(body[i], ":"));
        auto items = split(after(body[i], ":"), ',');
        const auto id = parseInt(strip(items[0]));
        // The configuration block holds an identifier in one byte: a wider one would wrap onto
        // another frame.
        if (!id || *id < 0 || *id > 255)
            throw LdfError("frame identifier out of range (0 to 255): " + shown(body[i]), body[i]);
        f.id = static_cast<int>(*id);
        f.publisher = items.size() > 1 ? strip(withoutComment(items[1])) : "";
        std::int64_t length = -1;  // -1: no usable length item
        if (items.size() > 2) {
            // A length that is a number but out of range ends the parse; one that is no number is
            // treated as missing and worked out from the signals.
            const auto given = parseInt(strip(before(items[2], "{")));
            if (given && (*given < 1 || *given > 8))
                throw LdfError("frame length out of range (1 to 8 bytes): " + shown(body[i]),
                               body[i]);
            length = given.value_or(-1);
        }
        f.cycleTime = cycleTimeOf(lines, f.name);

        // Moves `i` to the end of this frame, so body[i] is no longer the header from here on.
        auto sigLines = readSignalLines(body, i);
        // The layout below goes from the lowest bit up, while the file may list signals in another
        // order.
        std::stable_sort(
            sigLines.begin(), sigLines.end(),
            [](const SignalLine& a, const SignalLine& b) { return a.offset < b.offset; });
        if (length < 0) {
            // No length item: the smallest whole number of bytes that holds the signals.
            int end = 0;
            for (const auto& sl : sigLines) {
                const LinSignalsElements* sig = findSignal(sl.name);
                // A name without a signal counts as 0 bits, so its offset alone can still extend
                // the frame.
                int size = sig ? std::clamp(sig->bitSize, 0, 64) : 0;
                end = std::max(end, sl.offset + size);
            }
            // Signals that end at bit 13 need (13 + 7) / 8 = 2 bytes.
            length = (end + 7) / 8;
        }
        f.length = static_cast<int>(length);

        int expected = 0, j = 0;
        bool first = true;
        for (const auto& sl : sigLines) {
            const LinSignalsElements* sig = findSignal(sl.name);
            int size = sig ? sig->bitSize : -1;
            std::uint64_t init = sig ? sig->initValue : 0;
            // Shifting a 64-bit value by 64 or more is undefined, hence the limit. A start value
            // of 5 at offset 8 adds 0x500 to the word.
            if (sl.offset <= 63) f.initWord |= init << sl.offset;
            // The subscriber comes from the signal with the lowest offset, as the list is sorted
            // by now.
            if (first) f.firstSubscriber = sig ? trim(sig->subscriber) : "";
            first = false;
            // A signal of 64 bits is split into eight fields of one byte. With `j` at 0 they are
            // called Sig, Sig1, up to Sig7.
            if (size == 64) {
                for (int k = 0; k < 8; ++k, ++j)
                    f.fields.push_back(
                        {j == 0 ? sl.name : sl.name + std::to_string(j), sl.offset + 8 * k, 8, 0});
                expected = 64;
                continue;
            }
            if (sl.offset != expected) addGap(f.fields, sl.offset - expected, j);
            f.fields.push_back({sl.name, sl.offset, size, init});
            expected = sl.offset + size;
        }
        // Fills the end of the frame: with 2 bytes and signals up to bit 10, one reserved field of
        // 6 bits is added.
        if (f.length * 8 != expected) addGap(f.fields, f.length * 8 - expected, j);

        bool known = false;
        bool simulated = isSimulated(nodeSelection_, f.publisher, known);
        // Direction and response mode are 0 and 1 for a simulated publisher, 2 and 16 for one
        // listed as not simulated, and 2 and 1 for one that is not listed.
        f.direction = simulated ? 0 : 2;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(f.length), 0);
        // The lowest byte of the word comes first, so 0x500 gives the bytes 0 and 5. Bytes past
        // the eighth stay 0.
        for (std::size_t k = 0; k < bytes.size() && k < 8; ++k)
            bytes[k] = static_cast<std::uint8_t>(f.initWord >> (8 * k));
        f.initBytes = std::move(bytes);

        LinFrameStruct d;
        d.frameType = 0;
        d.length = static_cast<std::uint8_t>(f.length);
        d.responseMode = (simulated || !known) ? 1 : 16;
        // Each frame's data starts where the one before ends: lengths 4, 8 and 2 give the offsets
        // 0, 4 and 12 if the first starts at 0. The other frame parsers set no offsets, so this
        // chain needs the unconditional frames to come first.
        if (!frameStructs_.empty()) {
            const LinFrameStruct& prev = frameStructs_.back();
            d.dataOffset = static_cast<std::uint8_t>(prev.dataOffset + prev.length);
            d.flagOffset = static_cast<std::uint8_t>(prev.flagOffset + prev.flagBytes);
        }
        // One bit for each signal line, in whole bytes: 9 lines take 2.
        d.flagBytes = static_cast<std::uint8_t>((sigLines.size() + 7) / 8);
        frameIds_.push_back(f.id);
        frames_.push_back(std::move(f));
        frameStructs_.push_back(d);
    }
}

// Reads lines such as "Ev: Table, 20, FrmA, FrmB;". The table name comes first, then the
// identifier, then the associated frames. An identifier that cannot be read becomes 0, while one
// out of range ends the parse.
void LdfParserClass::eventFramesParser(const std::vector<std::string>& lines) {
    auto body = sectionBody(lines, "Event_triggered_frames");
    for (const auto& line : body) {
        if (!contains(line, ":")) continue;
        LinFramesElements f;
        f.kind = LinFrameKind::EventTriggered;
        f.name = strip(before(line, ":"));
        auto items = split(before(after(line, ":"), ";"), ',');
        f.collisionTableName = strip(withoutComment(items[0]));
        if (items.size() > 1) {
            const auto id = parseInt(strip(items[1]));
            if (id && (*id < 0 || *id > 255))
                throw LdfError("frame identifier out of range (0 to 255): " + shown(line), line);
            f.id = static_cast<int>(id.value_or(0));
        }
        // Positions in frames_ as it is ordered now; they stop fitting once updateLINPreference
        // sorts it.
        for (std::size_t k = 2; k < items.size(); ++k)
            f.associatedFrames.push_back(frameIndex(strip(items[k])));

        LinFrameStruct d;
        d.frameType = 1;
        // The length is that of the first associated frame. When its name is unknown the index is
        // -1, and the length stays at its default.
        if (!f.associatedFrames.empty() && f.associatedFrames[0] >= 0)
            f.length = frames_[static_cast<std::size_t>(f.associatedFrames[0])].length;
        if (f.length > 7) diagnostics_.push_back("eventFramesParser length is more then 8");
        d.length = static_cast<std::uint8_t>(f.length);
        d.responseMode = 16;
        putAssociated(d, f.associatedFrames);
        // The table is tied to the struct pushed below, so its index is taken before that push,
        // and the name before `f` is moved away.
        eventTables_.push_back({f.collisionTableName, frameStructs_.size()});
        frameIds_.push_back(f.id);
        frames_.push_back(std::move(f));
        frameStructs_.push_back(d);
    }
}

// A line holds the name and then nothing but associated frames. Identifier 255 and length 1 are
// the same for each sporadic frame.
void LdfParserClass::sporadicFramesParser(const std::vector<std::string>& lines) {
    auto body = sectionBody(lines, "Sporadic_frames");
    for (const auto& line : body) {
        if (!contains(line, ":")) continue;
        LinFramesElements f;
        f.kind = LinFrameKind::Sporadic;
        f.name = strip(before(line, ":"));
        f.id = 255;
        f.length = 1;
        for (auto& item : split(before(after(line, ":"), ";"), ','))
            f.associatedFrames.push_back(frameIndex(strip(item)));
        if (f.associatedFrames.size() > 7)
            diagnostics_.push_back("sporadicFramesParser length is more then 8");
        LinFrameStruct d;
        d.name = f.name;
        d.frameType = 16;
        d.length = 1;
        d.responseMode = 1;
        putAssociated(d, f.associatedFrames);
        frameIds_.push_back(f.id);
        frames_.push_back(std::move(f));
        frameStructs_.push_back(d);
    }
}

// Diagnostic frames run between `master` and `target`, and the section names no publisher, so both
// ends are worked out from the frame's name and identifier.
void LdfParserClass::framesDiagParser(const std::vector<std::string>& lines,
                                      const std::string& target, const std::string& master) {
    auto body = sectionBody(lines, "Diagnostic_frames");
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (!contains(body[i], ":")) continue;
        LinFramesElements f;
        f.kind = LinFrameKind::Diagnostic;
        f.name = strip(before(body[i], ":"));
        f.id = static_cast<int>(
            parseInt(strip(before(withoutComment(after(body[i], ":")), ","))).value_or(0));
        f.length = 8;
        f.nad = nadOf(lines, target);
        // Written to the settings as soon as a diagnostic frame is met; a NAD that is not
        // hexadecimal leaves the setting as it was.
        if (auto v = parseHex(f.nad)) store_.setInt(settings::keys::kLinNad, *v);
        f.cycleTime = cycleTimeOf(lines, f.name);
        // The name decides first, and 0x3D, the LIN identifier of the slave response, marks a
        // response under other names. Direction and response mode below go by the identifier
        // alone.
        bool response = f.name == "SlaveResp" || (f.name != "MasterReq" && f.id == 0x3D);
        f.publisher = response ? target : master;
        f.firstSubscriber = response ? master : target;

        int expected = 0, j = 0;
        for (const auto& sl : readSignalLines(body, i)) {
            if (sl.offset > expected) addGap(f.fields, sl.offset - expected, j);
            // Each signal here is taken as one byte wide, whatever the Signals section says. With
            // a single signal at offset 0, seven reserved bytes follow.
            f.fields.push_back({sl.name, sl.offset, 8, 0});
            expected = sl.offset + 8;
        }
        if (expected < 64) addGap(f.fields, 64 - expected, j);
        f.direction = f.id == 0x3D ? 2 : 0;

        LinFrameStruct d;
        d.frameType = 17;
        d.length = 8;
        d.responseMode = f.id == 0x3D ? 32 : 2;
        frameIds_.push_back(f.id);
        frames_.push_back(std::move(f));
        frameStructs_.push_back(d);
    }
}

}  // namespace brenox::db

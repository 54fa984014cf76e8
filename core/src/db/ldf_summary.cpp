/*
 * Writes a parsed LDF as plain text in a fixed order, with nodes first, then signals, frames,
 * schedule tables, messages and the binary block. summarizeLdfText runs the whole chain from raw
 * text: prepare the lines, find the nodes, parse, locate an error, then print. summarizeLdf only
 * reads, taking most sections from the parser and the messages, database and block from the
 * result, so both arguments must come from the same run. A failed result prints just its error.
 */
#include "brenox/db/ldf_summary.h"

#include <cstdio>
#include <sstream>

#include "ldf_text.h"

namespace brenox::db {

using namespace ldf;

namespace {

// Works for any range whose elements convert to a byte. The cast keeps each element at two digits,
// since hex2 writes more for larger values: {0, 255} gives "00 FF".
template <typename Bytes>
std::string hexList(const Bytes& bytes) {
    std::string out;
    for (auto b : bytes) {
        if (!out.empty()) out += ' ';
        out += hex2(static_cast<std::uint8_t>(b));
    }
    return out;
}

template <typename Ints>
std::string intList(const Ints& values) {
    std::string out;
    for (auto v : values) out += (out.empty() ? "" : " ") + std::to_string(v);
    return out;
}

// The switch has no default, so a compiler can warn about a kind added later. The "?" is for a
// value outside the enumerators.
const char* kindName(LinFrameKind k) {
    switch (k) {
        case LinFrameKind::Unconditional:
            return "unconditional";
        case LinFrameKind::EventTriggered:
            return "event-triggered";
        case LinFrameKind::Diagnostic:
            return "diagnostic";
        case LinFrameKind::Sporadic:
            return "sporadic";
    }
    return "?";
}

}  // namespace

std::string summarizeLdf(const LdfParserClass& p, const LdfParseResult& r,
                         const std::vector<std::string>& nodes) {
    std::ostringstream o;
    o << "ldf summary\n";
    // Stops before the parser is read, as a failed parse need not have filled it.
    if (!r.ok) {
        o << "error: " << r.error << "\n";
        return o.str();
    }
    // The first node stands before the semicolon and the others follow it with commas: {M, A, B}
    // prints "nodes: M; A, B". An empty list prints just the semicolon.
    o << "nodes: " << (nodes.empty() ? "" : nodes[0]) << ";";
    for (std::size_t k = 1; k < nodes.size(); ++k) o << (k > 1 ? ", " : " ") << nodes[k];
    o << "\nbus speed: " << p.busSpeed() << "\n";
    o << "version flags: protocol " << p.versionFlags()[0] << ", language " << p.versionFlags()[1]
      << "\n";
    o << "nad: 0x" << hex2(static_cast<unsigned>(p.nad())) << " (target " << p.targetSlave()
      << ")\n";
    o << "nad list:";
    for (std::size_t k = 0; k < p.nadList().size(); ++k) o << (k ? " | " : " ") << p.nadList()[k];

    o << "\nsignals: " << p.signals().size() << "\n";
    for (const auto& s : p.signals()) {
        o << "  signal " << s.name << " size " << s.bitSize << " init " << s.initValue
          << " subscriber \"" << s.subscriber << "\" encoding "
          << (s.hasEncoding ? s.encodingName : "none") << "\n";
        if (!s.logicalValues.empty()) {
            o << "    logical:";
            bool first = true;
            for (const auto& [raw, label] : s.logicalValues) {
                o << (first ? " " : ", ") << raw << "=" << label;
                first = false;
            }
            o << "\n";
        }
        if (s.physicalValue) {
            o << "    physical:";
            // The keys are listed here to fix their order and to show a missing one as an empty
            // text, so each physical line has the same five fields.
            for (const char* key : {"Scaling", "Offset", "Unit", "MinRange", "MaxRange"}) {
                auto it = s.physicalValue->find(key);
                o << " " << key << "=\"" << (it == s.physicalValue->end() ? "" : it->second)
                  << "\"";
            }
            o << "\n";
        }
    }

    o << "frames: " << p.frames().size() << "\n";
    for (std::size_t k = 0; k < p.frames().size(); ++k) {
        const auto& f = p.frames()[k];
        o << "  frame " << k << " " << f.name << " " << kindName(f.kind) << " id 0x"
          << hex2(static_cast<unsigned>(f.id)) << " length " << f.length << " publisher "
          << f.publisher << " subscriber " << f.firstSubscriber << " direction "
          << (!f.direction        ? "-"
              : *f.direction == 0 ? "TX"
                                  : "RX")
          << " cycle " << f.cycleTime;
        if (f.kind == LinFrameKind::Diagnostic) o << " nad " << f.nad;
        o << "\n";
        // Descriptors belong to frames by index. The size test lets a frame without a descriptor
        // print without that line.
        if (k < p.frameStructs().size()) {
            const auto& d = p.frameStructs()[k];
            // The int casts make byte-wide fields print as numbers; a stream would write a uint8_t
            // as a character.
            o << "    descriptor: type " << int(d.frameType) << " length " << int(d.length)
              << " response " << int(d.responseMode) << " data " << int(d.dataOffset) << " flag "
              << int(d.flagOffset) << " flagbytes " << int(d.flagBytes) << " extra "
              << hexList(d.extraData) << "\n";
        }
        if (f.kind == LinFrameKind::EventTriggered || f.kind == LinFrameKind::Sporadic) {
            o << "    associated:";
            for (std::size_t a = 0; a < f.associatedFrames.size(); ++a) {
                // A negative position means that the associated frame was not found. It prints as
                // "?" with the number and must not be used as an index.
                int pos = f.associatedFrames[a];
                o << (a ? ", " : " ")
                  << (pos >= 0 ? p.frames()[static_cast<std::size_t>(pos)].name : "?") << "(" << pos
                  << ")";
            }
            if (f.kind == LinFrameKind::EventTriggered)
                o << " collision table " << f.collisionTableName;
            o << "\n";
        }
        for (const auto& field : f.fields)
            o << "    field " << field.name << " size " << field.size << " init " << field.initValue
              << "\n";
        // Present only for frames that carry initial bytes; testing the optional keeps an absent
        // value apart from bytes that are all zero.
        if (f.initBytes) o << "    init bytes: " << hexList(*f.initBytes) << "\n";
    }
    o << "frame ids: " << intList(p.frameIds()) << "\n";
    o << "u16 ids: " << intList(p.u16Ids()) << "\n";

    o << "schedule tables: " << p.scheduleDescs().size() << " (2 built-in first)\n";
    // Runs on across the tables, because the entries form one flat list without table marks. With
    // counts 0, 1 and 3 the tables take row 0, row 1 and rows 2 to 4. Resetting it per table would
    // print the first rows again.
    std::size_t entry = 0;
    for (std::size_t t = 0; t < p.scheduleDescs().size(); ++t) {
        const auto& d = p.scheduleDescs()[t];
        o << "  table " << t << " "
          << (t < 2                              ? std::string("(built-in)")
              : t - 2 < p.scheduleNames().size() ? p.scheduleNames()[t - 2]
                                                 : "?")
          << " entries " << d.entryCount << " kind " << d.kind << "\n";
        // The first built-in table has no entry of its own but a data row; the rows are
        // listed with the table that consumes them.
        std::size_t rows = t == 0 ? 1 : static_cast<std::size_t>(d.entryCount);
        // The second condition stops at the end of the data even if the counts promise more rows
        // than there are.
        for (std::size_t e = 0; e < rows && entry < p.scheduleData().size(); ++e, ++entry) {
            const auto& sd = p.scheduleData()[entry];
            o << "    entry frame " << sd.frameIndex << " delay "
              << (sd.delay ? std::to_string(*sd.delay) : std::string("-")) << " data "
              << hexList(sd.data) << "\n";
        }
    }
    // Rows that no descriptor counted are still listed, so a mismatch between counts and data
    // shows up in the text.
    for (; entry < p.scheduleData().size(); ++entry) {
        const auto& sd = p.scheduleData()[entry];
        o << "  extra entry frame " << sd.frameIndex << " data " << hexList(sd.data) << "\n";
    }
    o << "scheduler lines: " << p.schedulerElements().size() << "\n";
    for (const auto& s : p.schedulerElements())
        o << "  " << s.frameName << " publisher " << s.publisher << " delay " << s.delay << "\n";
    o << "messages:";
    for (std::size_t k = 0; k < r.messages.size(); ++k) o << (k ? " | " : " ") << r.messages[k];
    o << "\n";
    // value returns the empty default when the key is absent, so a database without these maps
    // prints 0 for both.
    o << "database: " << r.database.value("Header_Map", nlohmann::json::array()).size()
      << " frames, " << r.database.value("Signals_Values_Map", nlohmann::json::object()).size()
      << " signals with value tables, file "
      << (r.databasePath ? r.databasePath->filename().string() : std::string("none")) << "\n";
    o << "block: " << r.block.size() << " bytes\n";
    // Prints 32 bytes a row with the offset in hex. A block of 70 bytes gives rows at 0000, 0020
    // and 0040, the last one with 6 bytes, which is what the min below allows for.
    for (std::size_t k = 0; k < r.block.size(); k += 32) {
        char off[24];
        std::snprintf(off, sizeof off, "%04zX", k);
        std::vector<std::uint8_t> row(
            r.block.begin() + static_cast<std::ptrdiff_t>(k),
            r.block.begin() + static_cast<std::ptrdiff_t>(std::min(k + 32, r.block.size())));
        o << "  " << off << ": " << hexList(row) << "\n";
    }
    return o.str();
}

std::string summarizeLdfText(std::string_view text, settings::SettingsStore& store) {
    auto lines = LdfParserClass::prepareLines(text);
    auto nodes = LdfParserClass::getLinNodes(lines);
    LinNodeSelection selection;
    // Each node, the first included, is entered as simulated, so no node is singled out by its
    // flag.
    for (const auto& n : nodes) selection.emplace_back(n, true);
    LdfParserClass parser(store);
    // Node 1 is passed as the target and node 0 as the master; a file with fewer nodes passes
    // empty names instead of reading past the list.
    auto result = parser.getSignals(lines, nodes.size() > 1 ? nodes[1] : std::string(),
                                    nodes.empty() ? std::string() : nodes[0], selection);
    // Gets the raw text, not the prepared lines, and must run before the summary, which prints the
    // error of the result.
    locateLdfError(text, result);
    return summarizeLdf(parser, result, nodes);
}

}  // namespace brenox::db

/*
 * Converts, summarizes and decodes recorded bus traces. runTrace splits the arguments into options
 * and positional ones and calls one of three actions, each of which settles the format and then
 * loads the whole file into a Trace in memory. Conversion checks what the target format can hold
 * and reports it before writing; decoding looks each identifier up in a database or in its DBC or
 * LDF source and prints one line per frame. Results go to stdout, while progress, notes and errors
 * go to stderr. Status 2 means wrong usage or format and 1 a failed file, apart from the special
 * status of a conversion with losses.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "brenox/db/database_file.h"
#include "brenox/db/physical_values.h"
#include "brenox/db/view_model.h"
#include "brenox/link/record_scan.h"
#include "brenox/live/decoding.h"
#include "brenox/settings/keys.h"
#include "brenox/trace/interchange.h"
#include "brenox/trace/trace_file.h"
#include "brenox/util/atomic_file.h"
#include "commands.h"

namespace brenox::tool {
namespace {

using trace::TraceFormat;

constexpr std::size_t kProgressFrom = 8u << 20;  // bytes; smaller files finish before it matters
// "trace convert" wrote its file, but without some frames of the input.
constexpr int kExitFramesLeftOut = 3;

// Callback for trace::Progress; user carries the label as a C string. The carriage return makes
// each call overwrite the previous one on the terminal, and the newline comes only at the end. 3
// of 8 bytes show as 37%; a total of 0 shows 100 and avoids the division.
void printProgress(std::size_t done, std::size_t total, void* user) {
    const char* what = static_cast<const char*>(user);
    std::fprintf(stderr, "\r%s: %3zu%%", what, total ? done * 100 / total : 100);
    if (done >= total) std::fputc('\n', stderr);
}

// A format named by option wins over the extension, and a wrong name is not replaced by a guess
// from the file. The reason is already printed when the result is empty, so callers just return 2.
std::optional<TraceFormat> pickFormat(const char* option, const std::filesystem::path& path) {
    if (option != nullptr) {
        auto f = trace::formatFromName(option);
        if (!f) std::fprintf(stderr, "brenox-tool trace: unknown format '%s'\n", option);
        return f;
    }
    auto f = trace::formatFromExtension(path);
    if (!f)
        std::fprintf(stderr,
                     "brenox-tool trace: cannot tell the format of %s from its extension; use "
                     "--format project|candump|asc\n",
                     path.c_str());
    return f;
}

// Reads and parses; prints the reason and returns false on any failure.
bool load(const std::filesystem::path& path, TraceFormat format, trace::Trace& out) {
    std::string text;
    if (!util::readWholeFile(path, text)) {
        std::fprintf(stderr, "brenox-tool trace: cannot read %s\n", path.c_str());
        return false;
    }
    trace::Progress progress;
    // Below the limit progress keeps its default state, without this callback.
    if (text.size() >= kProgressFrom) {
        progress.fn = printProgress;
        // The user field is not const, hence the cast; printProgress turns it back into a const
        // pointer and only reads it.
        progress.user = const_cast<char*>("reading");
    }
    const trace::ReadResult r = trace::readTrace(format, text, out, progress);
    if (!r.ok) {
        // The format is named: a file of another format fails on its first line.
        std::fprintf(stderr, "brenox-tool trace: %s (read as %s): line %zu: %s\n", path.c_str(),
                     std::string(trace::formatName(format)).c_str(), r.line, r.message.c_str());
        return false;
    }
    return true;
}

// Takes both forms in full, so a verb can go along: 1 gives "1 CAN FD frame loses", 2 gives "2 CAN
// FD frames lose", and 0 uses the plural.
std::string plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Says on stderr what the written file does not hold; returns the number of frames left out.
std::size_t reportLoss(const trace::Trace& t, TraceFormat to, const trace::WriteCheck& c) {
    // Two kinds of loss are kept apart below: whole frames left out, which count in the result,
    // and properties dropped from frames that are still written, which do not. Both helpers stay
    // silent for a count of 0.
    const std::string target(trace::formatName(to));
    const auto leftOut = [](std::size_t n, const std::string& why) {
        if (n > 0)
            std::fprintf(stderr, "brenox-tool trace: %s left out: %s\n",
                         plural(n, "frame", "frames").c_str(), why.c_str());
    };
    // This count comes from reading the input, the others from checking the target format.
    leftOut(t.skipped, "remote or error frames, which no format here holds");
    leftOut(c.noData, "no data bytes, which the " + target +
                          " format cannot hold (it would read back as the no-answer marker)");
    leftOut(c.wideIdentifiers, "identifier above 29 bits, which " + target + " cannot hold");
    leftOut(c.lateTimestamps, "time stamp above " + std::to_string(trace::kMaxTimestampMicros) +
                                  " us, which the " + target + " format cannot hold");
    // What the target has no field for: the frames are written, these properties are not.
    const auto note = [&target](std::size_t n, const char* lacks, const std::string& effect) {
        if (n > 0)
            std::fprintf(stderr, "brenox-tool trace: note: %s has no %s: %s\n", target.c_str(),
                         lacks, effect.c_str());
    };
    note(c.channel1, "channel",
         plural(c.channel1, "frame", "frames") + " of channel 1 will read back as channel 0");
    note(c.sent, "direction",
         plural(c.sent, "sent frame", "sent frames") + " will read back as received");
    note(c.fd, "CAN FD flags",
         plural(c.fd, "CAN FD frame loses", "CAN FD frames lose") + " the FD, BRS and ESI flags");
    note(c.shortExtended, "extended flag",
         plural(c.shortExtended, "extended identifier", "extended identifiers") +
             " up to 7FF will read back as standard");
    note(c.linFields, "LIN fields",
         "checksum, break length, header and response time and baud of " +
             plural(c.linFields, "frame", "frames") + " are not written");
    // Only frames are added up: 2 skipped while reading and 3 the target cannot hold give 5,
    // however many notes were printed.
    return t.skipped + c.leftOut();
}

// Picks "--name VALUE" out of the arguments; the rest stay in order in `positional`.
struct Args {
    // Keys are stored without the leading dashes. The values are not copied: they point into argv
    // or at a literal, both of which last for the whole run.
    std::map<std::string, const char*> options;
    std::vector<const char*> positional;
    bool ok = true;
};

// Options that take no value.
constexpr std::string_view kFlags[] = {"--physical"};

// An argument starting with "--" takes the next one as its value, whatever that looks like, unless
// it is listed in kFlags. "a.log --to asc b.asc" gives the option to = "asc" and the positional
// a.log and b.asc. A repeated option keeps its last value.
Args parseArgs(int argc, char** argv) {
    Args a;
    for (int i = 0; i < argc; ++i) {
        // The entries are string_views, so this compares the text and not the pointers. A new
        // option without a value must be added to kFlags, or it swallows the argument after it.
        if (std::find(std::begin(kFlags), std::end(kFlags), argv[i]) != std::end(kFlags)) {
            // The empty text marks the flag as present: option() then returns a pointer that is
            // not null. The + 2 skips the dashes.
            a.options[argv[i] + 2] = "";
        } else if (std::strncmp(argv[i], "--", 2) == 0) {
            if (i + 1 >= argc) {
                // runTrace turns this into a usage error before any action starts.
                a.ok = false;
                break;
            }
            a.options[argv[i] + 2] = argv[i + 1];
            ++i;
        } else {
            a.positional.push_back(argv[i]);
        }
    }
    return a;
}

// nullptr means that the option was not given.
const char* option(const Args& a, const char* name) {
    auto it = a.options.find(name);
    return it == a.options.end() ? nullptr : it->second;
}

// Reads, checks, reports, then writes. A loss does not stop the conversion; it only changes the
// exit status at the end.
int convert(const Args& a) {
    if (a.positional.size() != 2) return usageError("trace");
    const std::filesystem::path in = a.positional[0];
    const std::filesystem::path out = a.positional[1];
    const auto from = pickFormat(option(a, "from"), in);
    // --to wins, and --format stands in for it. The input side listens to --from alone.
    const char* to = option(a, "to") ? option(a, "to") : option(a, "format");
    const auto toFormat = pickFormat(to, out);
    // Tested after both formats were looked up, so two wrong ones are both reported in one run.
    if (!from || !toFormat) return 2;
    trace::Trace t;
    if (!load(in, *from, t)) return 1;
    // Only a note: the conversion goes on, and the exit status stays as it is.
    if (t.timesFromStart && *toFormat != TraceFormat::asc)
        std::fprintf(stderr,
                     "brenox-tool trace: note: %s has no date that reads: time stamps count from "
                     "the start of measurement, not from 1970\n",
                     in.c_str());
    // Checked before writing: every writer leaves out what its format cannot hold.
    const trace::WriteCheck check = trace::checkWrite(*toFormat, t);
    const std::size_t lost = reportLoss(t, *toFormat, check);
    // At 48 per frame against 8388608, the message appears from 174763 frames on.
    if (t.frames.size() * 48 >= kProgressFrom) std::fprintf(stderr, "writing %s\n", out.c_str());
    // Goes through the atomic writer, so a failed write should not leave a half-written file under
    // the target name.
    const std::string err = util::writeFileAtomically(out, trace::writeTrace(*toFormat, t));
    if (!err.empty()) {
        std::fprintf(stderr, "brenox-tool trace: %s\n", err.c_str());
        return 1;
    }
    // Subtracts only what the target cannot hold, while lost also includes the frames skipped on
    // reading. With 100 frames in memory, 2 skipped and 3 left out, this says 97 written and the
    // message below says 5 not converted.
    std::fprintf(stderr, "%s written to %s (%s)\n",
                 plural(t.frames.size() - check.leftOut(), "frame", "frames").c_str(), out.c_str(),
                 std::string(trace::formatName(*toFormat)).c_str());
    if (lost > 0) {
        std::fprintf(stderr, "brenox-tool trace: %s of %s not converted\n",
                     plural(lost, "frame", "frames").c_str(), in.c_str());
        return kExitFramesLeftOut;
    }
    return 0;
}

// The fraction is padded to six digits, without which 1500 us would print as 0.1500 instead of
// 0.001500. Integer arithmetic keeps every digit of a large time stamp.
void printSeconds(std::uint64_t micros) {
    std::printf("%llu.%06llu", static_cast<unsigned long long>(micros / 1000000),
                static_cast<unsigned long long>(micros % 1000000));
}

int info(const Args& a) {
    if (a.positional.size() != 1) return usageError("trace");
    const std::filesystem::path in = a.positional[0];
    const auto format = pickFormat(option(a, "format"), in);
    if (!format) return 2;
    trace::Trace t;
    if (!load(in, *format, t)) return 1;

    // An ordered map, so the list at the end comes out in ascending order of identifier.
    std::map<std::uint32_t, std::size_t> ids;
    // Indexed by channel() without a check, so that must stay 0 or 1; a third channel needs a
    // larger array and another column in the output.
    std::size_t perChannel[2] = {0, 0};
    // Starts at the largest value so that any frame lowers it. Minimum and maximum are tracked,
    // not the first and last frame, so the span also holds for frames out of time order.
    std::uint64_t first = UINT64_MAX;
    std::uint64_t last = 0;
    for (const trace::TraceFrame& f : t.frames) {
        ++ids[f.identifier];
        ++perChannel[f.channel()];
        first = std::min(first, f.timestampMicros);
        last = std::max(last, f.timestampMicros);
    }
    std::printf("format: %s%s\n", std::string(trace::formatName(*format)).c_str(),
                *format == TraceFormat::project ? (t.isLin ? " (LIN)" : " (CAN)") : "");
    std::printf("frames: %zu\n", t.frames.size());
    if (t.skipped) std::printf("skipped: %zu remote or error frames\n", t.skipped);
    // Without frames first would still be UINT64_MAX, so the time span must not be printed.
    if (t.frames.empty()) return 0;
    std::printf("time span: ");
    printSeconds(first);
    std::printf(" .. ");
    printSeconds(last);
    std::printf(" s (");
    printSeconds(last - first);
    std::printf(" s)\n");
    if (*format == TraceFormat::project) {
        std::printf("channels: not recorded in this format\n");
    } else {
        std::printf("channels: 0: %zu, 1: %zu\n", perChannel[0], perChannel[1]);
    }
    std::printf("identifiers: %zu\n", ids.size());
    for (const auto& [id, count] : ids) std::printf("  0x%X: %zu\n", id, count);
    return 0;
}

// One line per frame: time, identifier, then each signal the frame carries as
// "signal = value unit" (or its value-table text), or the raw data for an unknown identifier.
int decodePhysical(const Args& a, const std::filesystem::path& in, TraceFormat format) {
    // Relies on decode having checked that --db is present, since option(a, "db") is used here
    // without a test. The source is settled and read before the trace, so a missing one is
    // reported without loading a long recording.
    std::filesystem::path source;
    if (const char* s = option(a, "source")) {
        source = s;
    } else {
        for (bool lin : {false, true}) {
            std::filesystem::path p = db::physicalSourcePath(option(a, "db"), lin);
            std::error_code ec;
            // The loop does not stop at a hit: with both a DBC and an LDF source beside the
            // database, the LDF one, tried second, is used.
            if (std::filesystem::is_regular_file(p, ec)) source = p;
        }
    }
    if (source.empty()) {
        std::fprintf(stderr,
                     "brenox-tool trace decode: no source kept beside %s for physical values; "
                     "name the DBC or LDF with --source FILE\n",
                     option(a, "db"));
        return 1;
    }
    const auto physical = db::readPhysicalFile(source.string());
    if (!physical) {
        std::fprintf(stderr, "brenox-tool trace decode: cannot read %s\n", source.c_str());
        return 1;
    }
    trace::Trace t;
    if (!load(in, format, t)) return 1;
    std::string line;
    for (const trace::TraceFrame& f : t.frames) {
        // Clearing the one string for each frame lets it keep its memory, which saves allocations
        // on long traces.
        line.clear();
        trace::appendTimeOfDay(line, static_cast<std::int64_t>(f.timestampMicros));
        line += " 0x";
        trace::appendIdentifierHex(line, f.identifier);
        const db::PhysicalMessage* m = physical->find(f.identifier);
        // A frame that starts with the no-answer marker is shown raw even when its identifier is
        // known, as its bytes are not signal values.
        if (m == nullptr || live::startsWithNoAnswer(f.bytes())) {
            line += "  ";
            trace::appendHexData(line, f.bytes());
        } else {
            bool first = true;
            for (const db::PhysicalSignal& s : m->signals) {
                // Signals not present in this frame are passed over, so the separator depends on
                // first and not on the position in the list. If none is present, the line ends
                // after the identifier.
                if (!db::isPresent(*m, s, f.bytes())) continue;
                line += first ? "  " : " | ";
                first = false;
                line += s.name;
                line += " = ";
                line += db::physicalText(s, db::rawBits(s, f.bytes()));
            }
        }
        std::printf("%s\n", line.c_str());
    }
    return 0;
}

// One line per frame: time, identifier, then each field as its card line ("name:    value",
// value-table text or upper-case hexadecimal), or the raw data for an unknown identifier.
int decode(const Args& a) {
    // --db is required for both kinds of output; with --physical it also tells where to look for
    // the source.
    if (a.positional.size() != 1 || option(a, "db") == nullptr) return usageError("trace");
    const std::filesystem::path in = a.positional[0];
    const auto format = pickFormat(option(a, "format"), in);
    if (!format) return 2;
    // Branches off before the password and the database are touched, because physical values come
    // from the source file alone.
    if (option(a, "physical") != nullptr) return decodePhysical(a, in, *format);
    const char* pw = std::getenv("BRENOX_DB_PASSWORD");
    nlohmann::json content;
    const std::string err = db::readDatabaseFile(
        option(a, "db"), pw ? pw : std::string(settings::defaults::kDatabasePassword), content);
    if (!err.empty()) {
        std::fprintf(stderr, "brenox-tool trace decode: %s\n", err.c_str());
        return 1;
    }
    // A database without the VARIANT key yields an empty text and is treated as CAN.
    const bool lin = content.value("VARIANT", std::string()) == "LIN";
    db::ParameterCanObj model;
    if (const std::string e = db::buildParameterCanObj(content, lin, model); !e.empty()) {
        std::fprintf(stderr, "brenox-tool trace decode: %s\n", e.c_str());
        return 1;
    }
    // A missing map gives an empty object, so decoding goes on without value texts from it.
    const live::ValueTables tables = live::valueTablesFromJson(
        content.value("Signals_Values_Map", nlohmann::json::object()), lin);
    // ids keeps the order of model.hexIds. The position that index.find returns is used below for
    // dlcs, fieldPlans and names alike, so sorting or filtering this list would decode frames with
    // another message's layout.
    std::vector<std::uint32_t> ids;
    for (const std::string& h : model.hexIds)
        ids.push_back(static_cast<std::uint32_t>(std::strtoul(h.c_str(), nullptr, 16)));
    const link::IdentifierIndex index(ids);
    // The names are worked out once per message here, not again for each frame.
    std::vector<std::vector<std::string>> names(model.headers.size());
    for (std::size_t m = 0; m < names.size(); ++m) names[m] = live::fieldNames(model, m);

    trace::Trace t;
    if (!load(in, *format, t)) return 1;
    std::string line;
    for (const trace::TraceFrame& f : t.frames) {
        line.clear();
        trace::appendTimeOfDay(line, static_cast<std::int64_t>(f.timestampMicros));
        line += " 0x";
        trace::appendIdentifierHex(line, f.identifier);
        const int m = index.find(f.identifier);
        // A negative position means that the identifier is not in the database, so this test must
        // come before m becomes an unsigned index.
        if (m < 0 || live::startsWithNoAnswer(f.bytes())) {
            line += "  ";
            trace::appendHexData(line, f.bytes());
        } else {
            const auto mi = static_cast<std::size_t>(m);
            // Fields are extracted from this buffer, built with the message's length from the
            // database, and not from the frame's own bytes.
            const live::DecodingBuffer buf = live::makeDecodingBuffer(f.bytes(), model.dlcs[mi]);
            const auto& plan = model.fieldPlans[mi];
            for (std::size_t j = 0; j < plan.size(); ++j) {
                // A plan may have more fields than there are names; the extra ones get an empty
                // name. The conditional yields a temporary, which the const reference keeps alive
                // to the end of the loop body.
                const std::string& name = j < names[mi].size() ? names[mi][j] : std::string();
                line += j ? " | " : "  ";
                line += live::cardLine(
                    name, live::valueText(tables, name, live::extractField(buf.span(), plan[j]),
                                          plan[j].width, true));
            }
        }
        std::printf("%s\n", line.c_str());
    }
    return 0;
}

}  // namespace

// The arguments are split once for all actions, and a malformed list is refused before the
// action's name is looked at.
int runTrace(int argc, char** argv) {
    if (argc < 1) return usageError("trace");
    const std::string_view sub = argv[0];
    const Args a = parseArgs(argc - 1, argv + 1);
    if (!a.ok) return usageError("trace");
    if (sub == "convert") return convert(a);
    if (sub == "info") return info(a);
    if (sub == "decode") return decode(a);
    return usageError("trace");
}

}  // namespace brenox::tool

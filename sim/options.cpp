/*
 * Turns the command line into the settings of the server and the simulated box, in two stages.
 * Parsing reads the arguments from left to right, storing values and file paths, and then checks
 * combinations once the order of options no longer matters. Loading opens the named files and puts
 * their contents into the box settings, so it must come after a successful parse. Both stages
 * return false with a text in the shared error string, and may leave the options partly filled
 * when they do.
 */
#include "options.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <random>
#include <tuple>

#include "brenox/settings/keys.h"
#include "database_input.h"
#include "hex_text.h"

namespace brenox::sim {
namespace {

// Accepts plain decimal digits for the whole text: "-1", "+1", " 1" and "12x" are refused, and so
// is a number beyond 64 bits. The target may already have changed when the result is false, as
// with "12x", so callers must look at the result first.
bool toU64(const std::string& s, std::uint64_t& v) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

// Returns a string literal, so the pointer stays valid for the whole run and must not be freed.
// The texts describe defaults and limits that are set elsewhere; a change there needs a change
// here too.
const char* usageText() {
    return "usage: zurazazur-sim [options]\n"
           "  --address A        TCP listen address (127.0.0.1)\n"
           "  --port N           TCP port (10000; 0 picks a free one)\n"
           "  --no-tcp           no TCP listener\n"
           "  --pty              open a pseudo-terminal and print its device path\n"
           "  --baud N           accepted and ignored (serial bit rate)\n"
           "  --log FILE         one JSON line per decoded command\n"
           "  --stats            print the bus records sent on each link when it ends\n"
           "  --rate N|max       synthetic received traffic, records per second\n"
           "  --ids A,B,...      identifiers of the synthetic traffic (hexadecimal)\n"
           "  --fd               CAN FD lengths on channel 1\n"
           "  --dbc FILE         received traffic for the messages of a DBC file, its signals\n"
           "                     moving by name and unit (speeds ramp, lights blink,\n"
           "                     temperatures drift, value tables step through, counters count;\n"
           "                     a checksum is the byte sum of the payload without it)\n"
           "  --ldf FILE         received traffic for the frames of an LDF file (implies\n"
           "                     --variant lin)\n"
           "  --replay FILE      replay a trace (.csv, .log candump, .asc) as received frames\n"
           "  --replay-loop      start the replay over when it ends\n"
           "  --variant can|lin  bus variant reported at start\n"
           "  --appl-greeting T  --box-greeting T  --key K  --iv a,b,...\n"
           "  --fw-version V --hw-version V --mode N --mac AA:BB:.. --storage N --vin V\n"
           "  --coding-size N    bytes of the coding memory (50); read-all answers it in\n"
           "                     parts that fit one message, writes continue each other\n"
           "                     until the memory is full\n"
           "  --isotp-ids A,B,C,D diagnostic request and response identifiers of channel 0,\n"
           "                     then channel 1 (hexadecimal; 500,501,500,501)\n"
           "  --uds-refuse HEX   services the ECU refuses with 7F <service> 22 (\"10\", \"1022\")\n"
           "  --uds-pending SID:COUNT:DELAY_MS  the ECU answers service SID (hexadecimal)\n"
           "                     COUNT times 7F <service> 78 (response pending), DELAY_MS\n"
           "                     apart, then the real answer (repeatable)\n"
           "  --uds-silent SID   service SID (hexadecimal) never answers (repeatable)\n"
           "  --uds-late SID:DELAY_MS  the answer to service SID comes DELAY_MS late\n"
           "                     (repeatable)\n"
           "  --uds-wrong-length-nrc  a write (2E) whose data length differs from the\n"
           "                     identifier's size is answered 7F 2E 13\n"
           "  --uds-fc-wait N    the ECU's flow control to a segmented request waits N times\n"
           "                     (N frames 31, then 30)\n"
           "  --uds-fc-overflow  the ECU answers a segmented request's first frame with an\n"
           "                     overflow (32) and never answers it\n"
           "  --firmware-key F   PEM public key; firmware images must carry a valid signature\n"
           "                     by its private key (without it images are not checked)\n"
           "faults:\n"
           "  --chunks N         write the stream in random pieces of 1..N bytes\n"
           "  --junk N           junk bytes after every N-th record\n"
           "  --drop-after N     drop the link after N records\n"
           "  --bus-state MS     a bus state report every MS milliseconds\n"
           "  --restart-after N  ask the application to restart after N bus records\n"
           "  --reboot-after N   restart on its own after N bus records: the configuration is\n"
           "                     lost and the box greets again with a greeting record\n"
           "  --repeat-config    send the configuration request twice\n"
           "  --seed N           seed of the random faults and of how database signals move\n"
           "signals: SIGUSR1 stops the traffic (the link stays open, a quiet bus); SIGUSR2\n"
           "         starts it again; SIGINT, SIGTERM quit\n";
}

// The error string must be empty on entry, because several range checks below use its emptiness to
// tell whether a more exact message has already been written. Options that store a single value
// may be repeated, and the last one wins.
bool parseOptions(const std::vector<std::string>& args, SimOptions& o, std::string& error) {
    o.box.applGreeting = std::string(settings::defaults::kApplGreeting);
    o.box.boxGreeting = std::string(settings::defaults::kBoxGreeting);
    // A random seed makes runs differ unless --seed replaces it.
    o.server.shaper.seed = std::random_device{}();
    bool variantGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves the index past it, so the loop does not read it as an
        // option. The reference to the option name stays on the earlier element and can still be
        // used in messages. The value is taken as it stands, even when it begins with "--": "--log
        // --pty" logs to a file named "--pty".
        auto value = [&](std::string& v) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            v = args[++i];
            return true;
        };
        auto number = [&](std::uint64_t& n) {
            std::string v;
            if (!value(v)) return false;
            if (!toU64(v, n)) {
                error = a + ": not a number: " + v;
                return false;
            }
            return true;
        };
        std::string v;
        std::uint64_t n = 0;
        if (a == "--help" || a == "-h") {
            // Parsing goes on after the flag is set, so an error in a later argument or in the
            // closing checks is reported in place of the help.
            o.help = true;
        } else if (a == "--address") {
            if (!value(o.server.address)) return false;
        } else if (a == "--port") {
            // Both outcomes of the conditional are false; it merely fills in a message when none
            // is there. "--port abc" keeps "not a number" from the helper, while "--port 70000"
            // passes the helper and gets "bad port". The other range checks of this form work the
            // same way.
            if (!number(n) || n > 65535) return error.empty() ? (error = "bad port", false) : false;
            o.server.port = static_cast<int>(n);
        } else if (a == "--no-tcp") {
            o.server.tcp = false;
        } else if (a == "--pty") {
            o.server.pty = true;
        } else if (a == "--baud") {
            // The value has to be consumed, or the next round would reject it as an unknown
            // option. It is not checked to be a number.
            if (!value(v)) return false;
        } else if (a == "--log") {
            if (!value(o.server.logPath)) return false;
        } else if (a == "--firmware-key") {
            if (!value(o.firmwareKeyPath)) return false;
        } else if (a == "--stats") {
            o.server.stats = true;
        } else if (a == "--rate") {
            if (!value(v)) return false;
            // Zero is the stored form of "max", which is why a typed 0 is refused instead of being
            // taken as no traffic.
            if (v == "max") {
                o.box.syntheticRate = 0;
            } else if (toU64(v, n) && n > 0) {
                o.box.syntheticRate = static_cast<double>(n);
            } else {
                error = "--rate: a positive number or max";
                return false;
            }
        } else if (a == "--ids") {
            if (!value(v)) return false;
            // A repeated --ids replaces the earlier list instead of adding to it.
            o.box.syntheticIds.clear();
            std::size_t start = 0;
            // The comparison includes the end of the text, so that an empty last item is seen:
            // "100," gives "100" and then "", which does not parse and is reported. After a proper
            // last item the start lies one past the end and the loop stops.
            while (start <= v.size()) {
                std::size_t comma = v.find(',', start);
                if (comma == std::string::npos) comma = v.size();
                std::string item = v.substr(start, comma - start);
                if (item.starts_with("0x") || item.starts_with("0X")) item = item.substr(2);
                auto id = parseHexNumber(item);
                // The limit is the largest 29-bit extended CAN identifier; the test comes before
                // the cast to 32 bits, which would cut a larger number short.
                if (!id || *id > 0x1FFFFFFF) {
                    error = "--ids: bad identifier " + item;
                    return false;
                }
                o.box.syntheticIds.push_back(static_cast<std::uint32_t>(*id));
                start = comma + 1;
            }
            // Identifiers given without a rate get 1000 records per second. A negative rate marks
            // one not yet chosen, so an earlier "--rate max", stored as 0, is kept; a later --rate
            // overwrites the 1000.
            if (o.box.syntheticRate < 0) o.box.syntheticRate = 1000;
        } else if (a == "--fd") {
            o.box.fdLengths = true;
        } else if (a == "--dbc") {
            if (!value(o.dbcPath)) return false;
        } else if (a == "--ldf") {
            if (!value(o.ldfPath)) return false;
        } else if (a == "--replay") {
            if (!value(o.replayPath)) return false;
        } else if (a == "--replay-loop") {
            o.box.replayLoop = true;
        } else if (a == "--variant") {
            if (!value(v) || (v != "can" && v != "lin"))
                return error.empty() ? (error = "--variant: can or lin", false) : false;
            o.box.settings.variant = v == "lin" ? 1 : 0;
            // Remembered so that an explicit variant beats the one implied by --ldf, whichever of
            // the two comes first.
            variantGiven = true;
        } else if (a == "--appl-greeting") {
            if (!value(o.box.applGreeting)) return false;
        } else if (a == "--box-greeting") {
            if (!value(o.box.boxGreeting)) return false;
        } else if (a == "--key") {
            if (!value(v)) return false;
            if (!link::CipherConfig::parseKey(v, o.box.cipher.key)) {
                error = "--key: 16 characters";
                return false;
            }
        } else if (a == "--iv") {
            if (!value(v)) return false;
            if (!link::CipherConfig::parseIv(v, o.box.cipher.iv)) {
                error = "--iv: 16 byte values separated by ,";
                return false;
            }
        } else if (a == "--fw-version") {
            if (!value(o.box.firmwareVersion)) return false;
        } else if (a == "--hw-version") {
            if (!value(o.box.hardwareVersion)) return false;
        } else if (a == "--vin") {
            if (!value(o.box.vin)) return false;
        } else if (a == "--mode" || a == "--storage") {
            // One branch serves both options, since they share the byte range; the conditional
            // below picks the field that receives the value.
            if (!number(n) || n > 255)
                return error.empty() ? (error = a + ": 0..255", false) : false;
            (a == "--mode" ? o.box.mode : o.box.freeStorage) = static_cast<std::uint8_t>(n);
        } else if (a == "--mac") {
            if (!value(v)) return false;
            // Colons are dropped wherever they stand, so "AA:BB:CC:DD:EE:FF" and "AABBCCDDEEFF"
            // mean the same.
            std::string digits;
            for (char c : v)
                if (c != ':') digits.push_back(c);
            auto bytes = parseHexBytes(digits);
            // The digit count is needed beside the byte count: parseHexBytes ignores an odd last
            // digit, so 13 digits would also give six bytes.
            if (!bytes || bytes->size() != 6 || digits.size() != 12) {
                error = "--mac: six hexadecimal bytes";
                return false;
            }
            std::copy(bytes->begin(), bytes->end(), o.box.mac.begin());
        } else if (a == "--coding-size") {
            if (!number(n) || n == 0 || n > 65535)
                return error.empty() ? (error = "--coding-size: 1..65535", false) : false;
            o.box.codingSize = n;
        } else if (a == "--isotp-ids") {
            if (!value(v)) return false;
            std::vector<std::uint32_t> ids;
            std::size_t start = 0;
            while (start <= v.size()) {
                // The minimum turns "not found" into the end of the text, so the last item needs
                // no case of its own. No "0x" prefix is stripped here, unlike in --ids.
                std::size_t comma = std::min(v.find(',', start), v.size());
                auto id = parseHexNumber(std::string_view(v).substr(start, comma - start));
                if (!id || *id > 0x1FFFFFFF) break;
                ids.push_back(static_cast<std::uint32_t>(*id));
                start = comma + 1;
            }
            if (ids.size() != 4) {
                error = "--isotp-ids: four hexadecimal identifiers separated by ,";
                return false;
            }
            // The copy writes four values in the order given, so the destination must have room
            // for four.
            std::copy(ids.begin(), ids.end(), o.box.settings.isoTp.begin());
        } else if (a == "--uds-refuse") {
            if (!value(v)) return false;
            auto bytes = parseHexBytes(v);
            if (!bytes || bytes->empty()) {
                error = "--uds-refuse: service bytes in hexadecimal (1022)";
                return false;
            }
            // Services are added to those of earlier --uds-refuse options; "1022" adds 0x10 and
            // 0x22.
            o.box.udsRefused.insert(bytes->begin(), bytes->end());
        } else if (a == "--uds-pending" || a == "--uds-late" || a == "--uds-silent") {
            if (!value(v)) return false;
            // SID in hexadecimal, then decimal numbers, separated by ':'.
            const std::size_t parts = a == "--uds-pending" ? 3 : a == "--uds-late" ? 2 : 1;
            std::vector<std::string> fields;
            // Splits at every colon and keeps empty fields, so "22::100" has three fields and
            // fails later on its empty number. In the last round the colon position is npos, and
            // the oversized length makes substr take the rest of the text.
            for (std::size_t start = 0;;) {
                std::size_t colon = v.find(':', start);
                fields.push_back(v.substr(start, colon - start));
                if (colon == std::string::npos) break;
                start = colon + 1;
            }
            auto sid = fields.empty() ? std::nullopt : parseHexBytes(fields[0]);
            std::uint64_t count = 0, delay = 0;
            // The field count is tested first and guards the indexing below: the number fields are
            // read only when ok already holds. "22:3:100" becomes service 0x22, count 3 and delay
            // 100. The limits of 1000 repeats and 600000 ms, ten minutes, also make the later
            // casts to 32 bits lossless.
            bool ok = fields.size() == parts && sid && sid->size() == 1;
            if (ok && parts == 3)
                ok = toU64(fields[1], count) && toU64(fields[2], delay) && count <= 1000 &&
                     delay <= 600000;
            if (ok && parts == 2) ok = toU64(fields[1], delay) && delay <= 600000;
            if (!ok) {
                error = a + (parts == 3   ? ": SID:COUNT:DELAY_MS (22:3:100)"
                             : parts == 2 ? ": SID:DELAY_MS (22:150)"
                                          : ": one service byte in hexadecimal (22)");
                return false;
            }
            // Settings are kept by service byte: options for different services add up, while a
            // second --uds-pending or --uds-late for the same service replaces the first. The
            // three kinds are stored apart, so one service can appear in more than one of them.
            const std::uint8_t s = (*sid)[0];
            if (parts == 3)
                o.box.udsPending[s] = {static_cast<std::uint32_t>(count),
                                       static_cast<std::uint32_t>(delay)};
            else if (parts == 2)
                o.box.udsLateMs[s] = static_cast<std::uint32_t>(delay);
            else
                o.box.udsSilent.insert(s);
        } else if (a == "--uds-fc-wait") {
            if (!number(n)) return false;
            if (n > 255) {
                error = "--uds-fc-wait: at most 255";
                return false;
            }
            o.box.udsFlowWaits = static_cast<std::uint32_t>(n);
        } else if (a == "--uds-fc-overflow") {
            o.box.udsFlowOverflow = true;
        } else if (a == "--uds-wrong-length-nrc") {
            o.box.udsWrongLengthNrc = true;
        } else if (a == "--chunks") {
            if (!number(n)) return false;
            o.server.shaper.maxChunk = n;
        } else if (a == "--junk") {
            if (!number(n)) return false;
            o.server.shaper.junkEvery = static_cast<std::uint32_t>(n);
        } else if (a == "--drop-after") {
            if (!number(n)) return false;
            o.server.shaper.dropAfter = n;
        } else if (a == "--bus-state") {
            if (!number(n)) return false;
            o.box.busStateEveryMs = static_cast<std::uint32_t>(n);
        } else if (a == "--restart-after") {
            if (!number(n)) return false;
            o.box.restartAfterRecords = n;
        } else if (a == "--reboot-after") {
            if (!number(n)) return false;
            o.box.rebootAfterRecords = n;
        } else if (a == "--repeat-config") {
            o.box.repeatConfigRequest = true;
        } else if (a == "--seed") {
            if (!number(n)) return false;
            // Stored for the stream faults alone at this point; the box gets its copy after the
            // loop.
            o.server.shaper.seed = n;
        } else {
            error = "unknown option " + a;
            return false;
        }
    }
    // These checks wait until all arguments are read, because any of them could be changed by a
    // later option. For instance, "--no-tcp --pty" is fine in either order, but "--no-tcp" alone
    // leaves no way to connect.
    if (!o.server.tcp && !o.server.pty) {
        error = "neither TCP nor a pseudo-terminal";
        return false;
    }
    // Both kinds load into the same message list, where the second would replace the first.
    if (!o.dbcPath.empty() && !o.ldfPath.empty()) {
        error = "--dbc and --ldf: one database at a time";
        return false;
    }
    if (o.box.replayLoop && o.replayPath.empty()) {
        error = "--replay-loop needs --replay";
        return false;
    }
    // An LDF describes a LIN bus, so the variant follows it unless the user chose one.
    if (!o.ldfPath.empty() && !variantGiven) o.box.settings.variant = 1;
    // Copied last, so that the box and the stream faults share one seed wherever --seed stood, and
    // also when it was drawn at random.
    o.box.seed = o.server.shaper.seed;
    return true;
}

bool loadInputFiles(SimOptions& o, std::string& error) {
    // The table holds pointers to the paths, so nothing is copied, and an empty path means the
    // option was not given. After parseOptions at most one of the two is set.
    for (auto [path, kind, name] : {std::tuple{&o.dbcPath, DatabaseKind::dbc, "--dbc"},
                                    std::tuple{&o.ldfPath, DatabaseKind::ldf, "--ldf"}}) {
        if (path->empty()) continue;
        auto messages = loadDatabaseFile(*path, kind, error);
        if (!messages) {
            // The loader has put its reason into the error string; the option and path are set in
            // front of it, giving for example "--dbc a.dbc: reason".
            error = std::string(name) + " " + *path + ": " + error;
            return false;
        }
        o.box.database = std::move(*messages);
    }
    if (!o.firmwareKeyPath.empty()) {
        std::ifstream in(o.firmwareKeyPath, std::ios::binary);
        o.box.firmwarePublicKey.assign(std::istreambuf_iterator<char>(in), {});
        // Reading through buffer iterators leaves the stream state alone at the end of the file,
        // so a failed stream here means the file did not open. An empty file fails the text search
        // instead. Just the PEM label is looked for; the key itself is not parsed at this point.
        if (!in || o.box.firmwarePublicKey.find("PUBLIC KEY") == std::string::npos) {
            error = "--firmware-key " + o.firmwareKeyPath + ": not a PEM public key";
            return false;
        }
    }
    if (!o.replayPath.empty()) {
        // The result goes straight into the box settings and is tested there; an empty one means
        // failure, and the loader's reason gets the same kind of prefix as above.
        o.box.replay = loadTraceFile(o.replayPath, error);
        if (!o.box.replay) {
            error = "--replay " + o.replayPath + ": " + error;
            return false;
        }
    }
    return true;
}

}  // namespace brenox::sim

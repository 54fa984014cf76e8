/*
 * Reads a DBC text into message records and makes a JSON result, a configuration block and, if
 * asked, a database file from them. Both parse entry points store their arguments and run
 * parseRecords, which builds the index, reads the messages through it, takes over the text and
 * drops the index before the block is built. parseLocal then turns the records into one large JSON
 * object, while parseToDatabaseFile hands the database to a text writer and replies with three
 * entries. Parse errors travel as exceptions to the entry point, which returns an object with the
 * message as key and -1 as value.
 */
#include "brenox/db/dbc_parser.h"

#include <algorithm>
#include <charconv>
#include <unordered_set>

#include "brenox/db/can_config.h"
#include "brenox/util/console.h"
#include "dbc_index.h"

namespace brenox::db {
namespace {

// Start bits, lengths and message lengths beyond these cannot describe a CAN payload; they are
// refused so that no input makes the layout emit billions of fields.
constexpr std::int64_t kMaxBitNumber = 0x7FFFFFFF;
constexpr std::int64_t kMaxDlc = 64;  // a CAN FD frame

// Takes a zero-based line number and shows it counted from one. Callers depend on it not
// returning: they dereference an optional right after the check that calls it.
[[noreturn]] void fail(std::size_t line, const std::string& what) {
    throw DbcParseError("line " + std::to_string(line + 1) + ": " + what);
}

// A token for a message, cut: a megabyte line must not become a megabyte message.
std::string quoted(std::string_view text) {
    // The cut is made before the conversion, while one byte is still one character, so it cannot
    // split a UTF-8 sequence.
    constexpr std::size_t kShown = 40;
    if (text.size() <= kShown) return "\"" + latin1ToUtf8(text) + "\"";
    return "\"" + latin1ToUtf8(text.substr(0, kShown)) + "...\" (" + std::to_string(text.size()) +
           " characters)";
}

// Leading blanks or tabs, then "SG_" and a blank or tab.
bool isSignalLine(const DbcStatement& st) {
    return st.plainLead && st.keyword == DbcKeyword::signal && (st.after == ' ' || st.after == '\t');
}

// Tokens of a signal line: leading blanks and tabs skipped, split at blanks, empty tokens dropped.
void signalTokens(std::string_view line, std::vector<std::string_view>& out) {
    out.clear();
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    while (i < line.size()) {
        std::size_t end = line.find(' ', i);
        if (end == line.npos) end = line.size();
        // A run of blanks yields empty stretches, which are dropped here, so token positions do
        // not depend on the spacing. The tokens are views into the line.
        if (end > i) out.push_back(line.substr(i, end - i));
        i = end + 1;
    }
}

// Needs from <= to; otherwise the unsigned length wraps and the rest of the text comes back.
// readSignal checks the order of the separators before it calls this.
std::string_view between(std::string_view s, std::size_t from, std::size_t to) {
    return s.substr(from, to - from);
}

void requireNumber(std::size_t line, std::string_view text, const char* what) {
    if (!isNumber(text)) fail(line, std::string("invalid ") + what + " " + quoted(text));
}

// Accepts 0 to kMaxBitNumber inclusive. Text that is no integer and an integer outside the range
// are reported with different messages.
std::int64_t requireBitNumber(std::size_t line, std::string_view text, const char* what) {
    auto v = parseInteger(text);
    if (!v) fail(line, std::string("invalid ") + what + " " + quoted(text));
    if (*v < 0 || *v > kMaxBitNumber)
        fail(line, std::string(what) + " out of range " + quoted(text));
    return *v;
}

bool hasWholeReceiver(std::string_view receivers, const NodeSelection& selection) {
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = receivers.find(',', start);
        // After the last comma the length is counted from npos and thus too large; substr cuts it
        // at the end of the text, so the last name needs no case of its own.
        std::string_view name = trim(receivers.substr(start, comma - start));
        auto it = selection.find(name);
        if (it != selection.end() && it->second) return true;
        if (comma == std::string_view::npos) return false;
        start = comma + 1;
    }
}

// File names are UTF-8; the block carries one byte per character.
std::string utf8ToLatin1(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length of the sequence. For the bytes C3 BC, n is 2 and cp goes
        // from 3 to (3 << 6) | 0x3C = 0xFC, one Latin-1 byte. The inner loop also stops at the end
        // of the text when a sequence is cut short.
        std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        std::uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (std::size_t k = 1; k < n && i + k < text.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        // Characters above U+00FF keep their low eight bits: U+20AC becomes the byte AC.
        out.push_back(static_cast<char>(cp & 0xFF));
        i += n;
    }
    return out;
}

// Moves ASCII texts into the JSON value; others are converted.
nlohmann::json jsonText(std::string&& text) {
    // The JSON library expects UTF-8 and by default throws on invalid sequences when it writes
    // text out, so Latin-1 bytes beyond ASCII must be converted first.
    bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return c >= 0; });
    return ascii ? nlohmann::json(std::move(text)) : nlohmann::json(latin1ToUtf8(text));
}

// The validated numbers of a signal line (tokens with the multiplexer indicator removed) and the
// fields the parser keeps.
CanSignalObj readSignal(const std::vector<std::string_view>& tok, std::size_t where) {
    // The caller guarantees at least seven tokens, with the colon alone in tok[2]. In 8|16@1+ the
    // bar is at 1 and the "@" at 4, which gives start bit 8, length 16 and, from the digit 1 after
    // the "@", bigEndian false.
    std::string_view pos = tok[3];
    std::size_t bar = pos.find('|');
    std::size_t at = bar == pos.npos ? pos.npos : pos.find('@', bar + 1);
    if (at == pos.npos) fail(where, "signal position needs \"|\" and \"@\" " + quoted(pos));
    std::string_view factorTok = tok[4];
    std::size_t paren = factorTok.find('(');
    std::size_t comma = factorTok.find(',');
    std::size_t close = factorTok.find(')');
    std::size_t factorFrom = paren == factorTok.npos ? 0 : paren + 1;
    // These comparisons keep both calls of between below within its precondition: the comma may
    // not lie before the factor, nor the closing parenthesis before the comma.
    if (comma == factorTok.npos || comma < factorFrom || close == factorTok.npos || close <= comma)
        fail(where, "invalid factor and offset " + quoted(factorTok));
    // Factor, offset and minimum are checked so that a malformed line is refused; they do not go
    // into the record.
    requireNumber(where, between(factorTok, factorFrom, comma), "factor");
    requireNumber(where, between(factorTok, comma + 1, close), "offset");
    std::string_view rangeTok = tok[5];
    std::size_t bracket = rangeTok.find('[');
    std::size_t rangeFrom = bracket == rangeTok.npos ? 0 : bracket + 1;
    std::size_t rangeBar = rangeTok.find('|', rangeFrom);
    if (rangeBar == rangeTok.npos) fail(where, "invalid range " + quoted(rangeTok));
    requireNumber(where, between(rangeTok, rangeFrom, rangeBar), "minimum");

    CanSignalObj s;
    s.name = tok[1].find(':') == tok[1].npos ? std::string(tok[1]) : removeAll(tok[1], ":");
    s.startBit = requireBitNumber(where, pos.substr(0, bar), "start bit");
    s.bitLength = requireBitNumber(where, between(pos, bar + 1, at), "bit length");
    // Only the digit 0 sets the flag; a missing digit leaves it false instead of failing.
    s.bigEndian = at + 1 < pos.size() && pos[at + 1] == '0';
    return s;
}

}  // namespace

// The name token goes in as it stands in the file: Engine: with identifier 26 gives "TX CAN
// Message  Engine:  0x1A".
std::string canHeaderText(bool isTx, std::string_view nameToken, std::int64_t id) {
    std::string h = isTx ? "TX" : "RX";
    h += " CAN Message  ";
    h += nameToken;
    h += "  0x";
    h += hexUpper(id);
    return h;
}

std::string canLayoutLine(std::string_view field, std::int64_t width) {
    // The longest 64-bit value has 20 characters including its sign, so to_chars cannot run out of
    // room and its error code needs no check.
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, width).ptr;
    return canInitLine(field, std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

std::string canInitLine(std::string_view field, std::string_view value) {
    constexpr std::string_view kSeparator = "  :   ";
    std::string line;
    line.reserve(field.size() + kSeparator.size() + value.size());
    line.append(field).append(kSeparator).append(value);
    return line;
}

DbcFileParser::DbcFileParser() : recordMemory_(std::make_unique<LargeArena>()) {}
DbcFileParser::~DbcFileParser() = default;

// Call this only while messages is empty: the signal lists of the messages are allocated in this
// memory too. The new arena is made first, so a failed allocation leaves the old state intact.
void DbcFileParser::freshRecordMemory(std::size_t firstBlock) {
    auto memory = std::make_unique<LargeArena>(firstBlock);
    // The tables' room lies in the old memory: they go first, and nothing there may throw.
    std::destroy_at(&valueTables);
    recordMemory_ = std::move(memory);
    std::construct_at(&valueTables, recordMemory_.get());
}

std::optional<std::vector<std::string>> DbcFileParser::readNodes(std::string_view source,
                                                                 bool isFile) {
    std::optional<std::string> nodesLine;  // the first line with "BU_:"
    std::vector<std::string> senders;      // of the messages, each once, first seen first
    std::unordered_set<std::string> seen;
    auto examine = [&](const DbcStatement& st) {
        const std::string_view line = st.line;
        if (!nodesLine && line.find("BU_:") != line.npos) nodesLine.emplace(line);
        if (st.lead != 0 || !st.is(DbcKeyword::message, ' ')) return;
        // The sender is what follows the last blank. A line that ends in a blank gives an empty
        // sender, which selectableNodes later drops.
        std::string tx(line.substr(line.rfind(' ') + 1));
        if (seen.insert(tx).second) senders.push_back(std::move(tx));
    };
    if (!isFile) {
        DbcStatement st;
        for (DbcScanner scan(source, false); scan.next(st);) examine(st);
    } else if (!forEachFileStatement(std::filesystem::path(std::string(source)), examine)) {
        // An unreadable file and a text without a node line give the same empty answer.
        return std::nullopt;
    }
    if (!nodesLine) return std::nullopt;
    std::vector<std::string> nodes;
    for (std::string_view piece : splitBlank(*nodesLine)) nodes.emplace_back(piece);
    const std::unordered_set<std::string> known(nodes.begin(), nodes.end());
    std::vector<std::string> out;  // senders the node line lacks, inserted at the front one by one
    // Walking backwards gives the order that repeated insertion at the front would give, without
    // moving elements each time. Senders A, B, C with the node line "BU_: B" give C, A, BU_:, B.
    for (auto it = senders.rbegin(); it != senders.rend(); ++it)
        if (!known.count(*it)) out.push_back(std::move(*it));
    out.insert(out.end(), nodes.begin(), nodes.end());
    return out;
}

// Drops what readNodes passes on but nobody can select: the "BU_:" piece itself and the empty
// pieces that double blanks leave.
std::vector<std::string> DbcFileParser::selectableNodes(const std::vector<std::string>& nodes) {
    std::vector<std::string> out;
    for (const std::string& n : nodes) {
        if (trim(n).empty() || n.find("BU_:") != std::string::npos) continue;
        bool blank = std::all_of(n.begin(), n.end(), [](char c) { return isSpace(c); });
        if (!blank) out.push_back(n);
    }
    return out;
}

void DbcFileParser::reset() {
    // These defaults stand when the text has no such network attribute.
    busType = "CAN";
    baudrateText = "500000";
    // The messages must go before the arena is replaced, since their signal lists lie in it.
    messages.clear();
    freshRecordMemory(std::size_t(256) << 10);
    ilMessages.clear();
    messageIds.clear();
    messageDlcs.clear();
    headerList.clear();
    layoutList.clear();
    initList.clear();
    sourceText.reset();
    canChannel = "CAN";
    configBlock.clear();
    result = nlohmann::json::object();
}

nlohmann::json DbcFileParser::parseFile(const std::filesystem::path& path, std::string_view source,
                                        bool isFile, std::string parseChannel,
                                        NodeSelection selection, std::string folder,
                                        DatabaseWriter databaseWriter) {
    databasePath = path;
    channel = std::move(parseChannel);
    nodeSelection = std::move(selection);
    localFolder = std::move(folder);
    writer = std::move(databaseWriter);
    try {
        return parseLocal(source, isFile);
    } catch (const std::exception& e) {
        nlohmann::json failed = nlohmann::json::object();
        failed[e.what()] = -1;
        return failed;
    }
}

nlohmann::json DbcFileParser::parseToDatabaseFile(const std::filesystem::path& path,
                                                  std::string_view source, bool isFile,
                                                  std::string parseChannel, NodeSelection selection,
                                                  std::string folder,
                                                  DatabaseTextWriter textWriter) {
    databasePath = path;
    channel = std::move(parseChannel);
    nodeSelection = std::move(selection);
    localFolder = std::move(folder);
    // Removes a writer left from an earlier parseFile, so that no stale callback stays with the
    // parser.
    writer = {};
    try {
        parseRecords(source, isFile);
    } catch (const std::exception& e) {
        nlohmann::json failed = nlohmann::json::object();
        failed[e.what()] = -1;
        return failed;
    }
    // Without a folder or a writer nothing is written, yet the reply is still made. An empty
    // string from the writer means success.
    if (!localFolder.empty() && textWriter) {
        std::string error =
            textWriter(databasePath, [this](util::JsonTextWriter& out) { writeDatabaseText(out); });
        if (!error.empty()) {
            // Reported as a failed parse: the caller must not select a database never written.
            valueTables.clear();
            nlohmann::json failed = nlohmann::json::object();
            failed[error] = -1;
            return failed;
        }
    }
    valueTables.clear();
    nlohmann::json reply = nlohmann::json::object();
    reply["CAN_CHANNEL"] = canChannel;
    reply["obj_dlc"] = messageDlcs;
    // Bytes, not a list of numbers: a large block as a list costs 16 bytes per byte.
    reply["ZurazaZurData"] = nlohmann::json::binary(configBlock);
    return reply;
}

void DbcFileParser::parseRecords(std::string_view source, bool isFile) {
    reset();
    index_ = std::make_unique<DbcIndex>(source, isFile);
    // The records take about half as many bytes as the text they are read from.
    freshRecordMemory(std::max(std::size_t(256) << 10, index_->textSize() / 2));
    // The value ends at the semicolon and loses its quotes: "CAN FD"; becomes CAN FD. Without a
    // semicolon, find returns npos and substr takes everything.
    if (auto bt = index_->networkAttribute("BusType")) {
        std::string_view text = trim(*bt);
        busType = removeAll(text.substr(0, text.find(';')), "\"");
    }
    // Must run before the configuration block is built, because the block takes the channel name
    // changed here.
    if (channel == "channel0" && busType.find("CAN FD") != std::string::npos) {
        canChannel = "CAN FD";
        channel = "channel1";
    }
    buildbasicData();
    // The index owns the text and would free it when it is reset, while what it found points into
    // that text. The text therefore has to be taken over first, and only after the last lookup in
    // buildbasicData.
    sourceText = index_->releaseText();
    index_.reset();  // the lines and their index are not needed past this point
    buildIlMessages();
    configBlock = buildConfigMessage();
}

nlohmann::json DbcFileParser::parseLocal(std::string_view source, bool isFile) {
    parseRecords(source, isFile);
    result["CAN_CHANNEL"] = canChannel;
    for (const CanNodeOjc& m : messages) parseCanStruct(m, m.isTx ? "TX" : "RX");
    writeParametesA();
    writeParametesC();
    writeParametesD();
    // A byte vector becomes a JSON list of numbers here, unlike the binary value in
    // parseToDatabaseFile.
    result["ZurazaZurData"] = configBlock;
    // Runs last so that the writer receives the complete result. An error it reports is thrown,
    // and parseFile then returns the failure object instead.
    saveSignalValues();
    // A member is not moved implicitly on return; without the move the whole result would be
    // copied. reset gives the next parse a new object.
    return std::move(result);
}

void DbcFileParser::buildbasicData() {
    if (auto br = index_->networkAttribute("Baudrate")) {
        std::string_view text = trim(*br);
        baudrateText = std::string(text.substr(0, text.find(';')));
    }
    // The number of "VAL_" lines is an upper bound, so the list does not have to grow while
    // messages are read.
    valueTables.reserve(index_->valueTableCount());
    std::vector<CanSignalObj> signals;
    std::vector<std::string_view> tok;
    const auto& starts = index_->messageLines();
    messages.reserve(starts.size());
    messageIds.reserve(starts.size());
    messageDlcs.reserve(starts.size());
    DbcScanner scan = index_->statements();
    DbcStatement st;
    // Each message line with the signal lines after it (the line after them is no signal).
    for (const DbcIndex::LineStart& start : starts) {
        // One scanner serves all messages: it jumps to the message line, and the inner loop goes
        // on reading right behind it.
        scan.seek(start.offset, start.number);
        scan.next(st);
        // Kept aside because st is overwritten by the lines that follow; errors about the made-up
        // signal are reported at this line as well.
        const std::size_t boLine = st.number;
        // BO_ 100 Engine: 8 ECU gives the five pieces used below, and the name keeps its colon.
        // Empty pieces count, so a double blank shifts those after it.
        std::vector<std::string_view> t = splitBlank(st.line);
        if (t.size() < 5) fail(boLine, "message line needs identifier, name, length and sender");
        auto rawId = parseInteger(t[1]);
        if (!rawId) fail(boLine, "invalid message identifier " + quoted(t[1]));
        // 32 bits hold the identifier and the extended flag; more would wrap to another frame.
        if (*rawId < 0 || *rawId > 0xFFFFFFFFLL)
            fail(boLine, "message identifier out of range " + quoted(t[1]));
        auto dlc = parseInteger(t[3]);
        if (!dlc) fail(boLine, "invalid message length " + quoted(t[3]));
        if (*dlc < 0 || *dlc > kMaxDlc)
            fail(boLine, "message length " + quoted(t[3]) + " out of range (a CAN FD frame holds at most 64 bytes)");

        CanNodeOjc m{.signals = std::pmr::vector<CanSignalObj>(recordMemory_.get())};
        m.rawId = *rawId;
        // Drops the top bit, which marks an extended frame: 2147484672 is 0x80000400 and becomes
        // 1024. rawId keeps the bit because the index is searched with it.
        m.id = *rawId & 0x7FFFFFFF;
        m.nameToken = std::string(t[2]);
        m.dlc = *dlc;
        m.transmitter = std::string(t[4]);
        auto sel = nodeSelection.find(m.transmitter);
        // A sender that is not in the selection counts as transmitting.
        m.isTx = sel == nodeSelection.end() ? true : sel->second;
        CanAttributeMap attributes;

        // The identifier as written in the file, not reformatted from the number: attribute lines
        // are looked up by this text.
        const std::string idText(t[1]);
        std::string synthetic;  // the signal line of a message without any, built only then
        signals.clear();
        bool firstPass = true;
        bool seenSignal = false;
        std::int64_t previousStart = 0;
        for (;;) {
            // The first pass runs even when no signal line follows; it then works on the made-up
            // signal and ends the loop at the bottom. Later passes stop at the first line that is
            // no signal.
            const bool fromLine = scan.next(st) && isSignalLine(st);
            if (!fromLine && !firstPass) break;
            firstPass = false;
            const std::size_t where = fromLine ? st.number : boLine;
            if (fromLine) {
                signalTokens(st.text, tok);
            } else {
                // One signal over the whole payload: length 8 gives 0|64@1+. The two blanks before
                // the transmitter leave an empty piece where the unit belongs, so there are eight
                // tokens and the transmitter takes the receiver's place in tok[7].
                synthetic = "SG_ Reserved : 0|" + std::to_string(m.dlc * 8) + "@1+ (1,0) [0|0] " +
                            " " + m.transmitter;
                tok = splitBlank(synthetic);
            }
            // A multiplexed signal has its indicator between name and colon, as in SG_ Gear m0 :
            // ..., and removing it puts the later tokens at the positions readSignal expects.
            if (tok.size() > 2 && tok[2] != ":") tok.erase(tok.begin() + 2);
            // A signal line that is too short is passed over, not refused. If a message has no
            // other signal lines, its list stays empty and the message is left out below.
            if (tok.size() < 7) {
                if (!fromLine) break;
                continue;
            }
            if (tok.size() > 7 && hasWholeReceiver(tok[7], nodeSelection))
                m.hasSimulatedReceiver = true;

            CanSignalObj s = readSignal(tok, where);
            const std::optional<DbcSignalLines> found = index_->signal(m.rawId, s.name);
            if (found && found->startValue) {
                std::string text;
                for (char c : *found->startValue)
                    if (c != ';' && c != '"') text.push_back(c);
                // A start value that does not parse as an integer counts as 0.
                s.startValue = parseInteger(text).value_or(0);
            }
            // A flag rather than a special value in previousStart, whose initial 0 is itself a
            // valid start bit.
            const bool first = !seenSignal;
            const std::int64_t startBit = s.startBit;
            // A signal with the same start bit as the line read just before is dropped, together
            // with its comment and value table. Only neighbours are compared: start bits 0, 8, 8,
            // 0 keep 0, 8, 0.
            if (first || startBit != previousStart) {
                if (found && found->comment) {
                    std::string_view c = *found->comment;
                    std::size_t q1 = c.find('"');
                    if (q1 != c.npos) {
                        std::size_t q2 = c.find('"', q1 + 1);
                        // A comment that continues on further lines has no closing quote here and
                        // is kept up to the end of its first line.
                        s.comment = c.substr(q1 + 1, q2 == c.npos ? c.npos : q2 - q1 - 1);
                    }
                }
                storeValueTable(s.name, found ? &*found : nullptr);
                signals.push_back(std::move(s));
            }
            previousStart = startBit;
            seenSignal = true;

            // Done once per message, after its first signal was read. That signal is always kept,
            // so the message is stored as well, and messages, messageIds and messageDlcs stay
            // equal in length and order.
            if (first) {
                readMessageAttributes(idText, m, attributes);
                messageIds.push_back(m.id);
                messageDlcs.push_back(m.dlc);
            }
            if (!fromLine) break;
        }
        if (!attributes.empty()) m.attributeMaps.push_back(std::move(attributes));
        auto byStart = [](const CanSignalObj& a, const CanSignalObj& b) {
            return a.startBit < b.startBit;
        };
        // Stable, so signals that share a start bit without being neighbours stay in file order.
        if (!std::is_sorted(signals.begin(), signals.end(), byStart))  // mostly they are
            std::stable_sort(signals.begin(), signals.end(), byStart);
        if (signals.empty()) continue;
        // Collected first and then moved: the message's list is sized once, in the records'
        // memory.
        m.signals.assign(std::make_move_iterator(signals.begin()),
                         std::make_move_iterator(signals.end()));
        messages.push_back(std::move(m));
    }
}

void DbcFileParser::readMessageAttributes(const std::string& idText, CanNodeOjc& m,
                                          CanAttributeMap& attributes) const {
    const auto& lines = index_->messageAttributeLines(idText);
    if (lines.empty()) return;
    const std::string messageTag = "BO_ " + idText;
    m.attributeLines.reserve(m.attributeLines.size() + lines.size());
    std::string value;
    for (std::string_view line : lines) {
        // Removed one after another, each from what the one before left.
        std::string cleaned(line);
        // With identifier 100, the line BA_ "GenMsgCycleTime" BO_ 100 50; shrinks to
        // GenMsgCycleTime, two blanks and 50. The name is then what precedes the first blank, and
        // the value comes from the last piece of the untouched line.
        for (std::string_view what : {std::string_view("BA_ "), std::string_view(messageTag),
                                      std::string_view(";"), std::string_view("\"")})
            eraseAll(cleaned, what);
        const std::string_view last = line.substr(line.rfind(' ') + 1);
        value.clear();
        for (char c : last)
            if (c != ';') value.push_back(c);
        const std::string_view name = std::string_view(cleaned).substr(0, cleaned.find(' '));
        // Long values (texts) are not kept; a name keeps its first value.
        if (value.size() < 20 && attributes.find(name) == attributes.end())
            attributes.emplace(std::string(name), parseInteger(value));
        // Has to come last: name is a view into cleaned, and moving the string earlier could leave
        // it dangling.
        m.attributeLines.push_back(std::move(cleaned));
    }
}

void DbcFileParser::buildIlMessages() { ilMessages = buildIlMessageList(messages); }

void DbcFileParser::writeParametesA() {
    result["obj_id"] = messageIds;
    result["obj_dlc"] = messageDlcs;
    nlohmann::json senders = nlohmann::json::object();
    // Keyed by the masked identifier in decimal; if one occurs twice, the later message's sender
    // replaces the earlier one.
    for (const CanNodeOjc& m : messages)
        senders[std::to_string(m.id)] = latin1ToUtf8(m.transmitter);
    result["node_sender"] = std::move(senders);
}

void DbcFileParser::writeParametesC() {
    nlohmann::json headers = nlohmann::json::array();
    // The JSON value has no reserve of its own, so the array inside it is reached directly.
    headers.get_ref<nlohmann::json::array_t&>().reserve(headerList.size());
    for (std::string& h : headerList) headers.push_back(jsonText(std::move(h)));
    headerList.clear();
    result["Header_Map"] = std::move(headers);
}

void DbcFileParser::writeParametesD() {
    auto lists = [](std::vector<std::vector<std::string>>& in) {
        nlohmann::json out = nlohmann::json::array();
        out.get_ref<nlohmann::json::array_t&>().reserve(in.size());
        for (auto& lines : in) {
            nlohmann::json one = nlohmann::json::array();
            one.get_ref<nlohmann::json::array_t&>().reserve(lines.size());
            for (std::string& l : lines) one.push_back(jsonText(std::move(l)));
            out.push_back(std::move(one));
            // Frees each list as soon as it is converted, so the text lines and their JSON copies
            // do not all exist at once. clear would keep the room.
            std::vector<std::string>().swap(lines);
        }
        in.clear();
        return out;
    };
    result["Data_Map"] = lists(layoutList);
    result["Init_Data_Map"] = lists(initList);
    nlohmann::json tables = nlohmann::json::object();
    ValuePairs pairs;
    for (auto& [signal, table] : valueTables) {
        std::string name = latin1ToUtf8(signal);
        // The map is keyed by signal name without the message, so when several messages share a
        // name, the first table stored wins.
        if (tables.contains(name)) continue;
        nlohmann::json t = nlohmann::json::object();
        // The return value can be ignored: storeValueTable kept only tables that passed this same
        // check.
        readValuePairs(table, pairs);
        sortValuePairs(pairs);
        for (auto& [raw, text] : pairs) t[latin1ToUtf8(raw)] = latin1ToUtf8(text);
        tables[std::move(name)] = std::move(t);
    }
    valueTables.clear();
    result["Signals_Values_Map"] = std::move(tables);
}

std::vector<std::uint8_t> DbcFileParser::buildConfigMessage() const {
    // Path net.dbc.json gives the name net.dbc: only the last suffix goes, and only in this exact
    // spelling.
    std::string name = utf8ToLatin1(databasePath.filename().string());
    if (name.size() >= 5 && name.compare(name.size() - 5, 5, ".json") == 0)
        name.resize(name.size() - 5);
    return buildCanConfigBlock({channel, baudrateText, busType, name}, messages, ilMessages);
}

void DbcFileParser::saveSignalValues() {
    // Without a folder or a writer, the result is returned without being saved.
    if (localFolder.empty() || !writer) return;
    std::string error = writer(databasePath, result);
    if (!error.empty()) throw std::runtime_error(error);
}

}  // namespace brenox::db

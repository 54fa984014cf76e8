/*
 * Handles coding data of a control unit: named bit fields packed into bytes, the JSON file that
 * stores them and the diagnostic commands that read and write them. A field's width comes from its
 * name, and decoding, packing, editing and length checks share that rule. The command builders
 * turn a coding file into command texts, and classifyResponse() sorts the replies.
 * StandartDiagnoseScreenState collects the blocks of a reply and decodes them against the names
 * from load(), which must therefore come before a read.
 */
#include "brenox/diag/coding_params.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <nlohmann/json.hpp>

#include "brenox/diag/uds_catalogue.h"
#include "brenox/link/protocol_texts.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/util/ordered_json.h"
#include "brenox/util/text.h"

namespace brenox::diag {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kFallbackDiagnoseId = "02ED79AE";

// The width is a minimum, so larger numbers are not cut: 0x1A3 with width 2 gives "1A3". The loop
// body runs at least once, which makes 0 a digit.
std::string hex(std::uint64_t v, int width) {
    static const char* d = "0123456789ABCDEF";
    std::string s;
    do {
        s.insert(s.begin(), d[v & 0xF]);
        v >>= 4;
    } while (v);
    if (int(s.size()) < width) s.insert(0, std::size_t(width) - s.size(), '0');
    return s;
}

std::string hexBytes(std::span<const std::uint8_t> bytes) {
    std::string s;
    for (auto b : bytes) s += hex(b, 2);
    return s;
}

// Bit 0 is the least significant bit of the first byte. From the bytes 34 12, eight bits starting
// at bit 4 give 0x23. The caller must make sure that the bits lie within mem.
std::uint64_t readBits(std::span<const std::uint8_t> mem, std::size_t bit, int bits) {
    std::uint64_t v = 0;
    for (int i = 0; i < bits; ++i, ++bit)
        if (mem[bit / 8] >> (bit % 8) & 1) v |= std::uint64_t{1} << i;
    return v;
}

// Only sets bits and clears none, so the target has to start as zeros, as in packParameters().
void writeBits(std::vector<std::uint8_t>& mem, std::size_t bit, int bits, std::uint64_t v) {
    for (int i = 0; i < bits; ++i, ++bit)
        if (v >> i & 1) mem[bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
}

std::size_t decimalOr0(std::string_view s) {
    std::size_t v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() ? v : 0;
}

std::string memberText(const Json& o, const char* key, std::string fallback) {
    auto it = o.find(key);
    if (it == o.end()) return fallback;
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<std::int64_t>());
    return fallback;
}

}  // namespace

// The digits after the last "_sig" are the width and what follows them is ignored: "Byte00_sig8:"
// gives 8, "Door_sig3" gives 3. Names without a usable width from 1 to 64 count as one byte.
int signalSize(std::string_view name) {
    auto at = name.rfind("_sig");
    if (at == std::string_view::npos) return 8;
    std::string_view rest = name.substr(at + 4);
    int bits = 0;
    auto r = std::from_chars(rest.data(), rest.data() + rest.size(), bits);
    if (r.ec != std::errc() || bits < 1 || bits > 64) return 8;
    return bits;
}

// Shifting by 64 would be undefined, hence the separate case; 3 bits give 7.
std::uint64_t maxValueOf(int bits) {
    return bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
}

// Fields are packed without gaps and only the sum is rounded up: three fields of 5 bits make 15
// bits, so 2 bytes.
std::size_t totalBytesOf(const std::vector<std::string>& names) {
    std::size_t bits = 0;
    for (const auto& n : names) bits += std::size_t(signalSize(n));
    return (bits + 7) / 8;
}

// Fields follow each other without gaps. Besides returning the values it may extend names, so that
// a later call with more memory treats the added bytes as ordinary fields.
std::vector<DiagnoseParamerClass> decodeParameters(std::vector<std::string>& names,
                                                   std::span<const std::uint8_t> memory) {
    std::vector<DiagnoseParamerClass> out;
    std::size_t bit = 0;
    const std::size_t total = memory.size() * 8;
    for (const std::string& n : names) {
        int bits = signalSize(n);
        // A field that is not complete yet is left out, together with those after it, so a partly
        // received block shows no half values.
        if (bit + std::size_t(bits) > total) break;
        out.push_back({n, readBits(memory, bit, bits)});
        bit += std::size_t(bits);
    }
    if (out.size() < names.size()) return out;
    // Bytes beyond the named fields still show, as bytes of their own.
    for (std::size_t k = (bit + 7) / 8; k < memory.size(); ++k) {
        // The number is the field's position in the list, not its byte offset: after two named
        // fields the next is "Byte02_sig8:".
        std::string name = "Byte" + hex(out.size(), 2) + "_sig8:";
        names.push_back(name);
        out.push_back({name, memory[k]});
    }
    return out;
}

// The reverse of decodeParameters(). Values are masked to their width, since extra bits would
// spill into the next field; unused bits of the last byte stay 0.
std::vector<std::uint8_t> packParameters(const std::vector<DiagnoseParamerClass>& params) {
    std::size_t bits = 0;
    for (const auto& p : params) bits += std::size_t(signalSize(p.titelParameterDiagnose));
    std::vector<std::uint8_t> out((bits + 7) / 8, 0);
    std::size_t bit = 0;
    for (const auto& p : params) {
        int size = signalSize(p.titelParameterDiagnose);
        writeBits(out, bit, size, p.valueParameterDiagnose & maxValueOf(size));
        bit += std::size_t(size);
    }
    return out;
}

std::string formatValue(std::uint64_t value, bool hexFormat) {
    return hexFormat ? hex(value, 1) : std::to_string(value);
}

bool isHexText(std::string_view t) {
    // The character functions are undefined for negative values, so each char is converted to
    // unsigned first.
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c)) != 0;
    });
}

bool isDecimalText(std::string_view t) {
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
}

// Too large a number gives the highest 64-bit value instead of 0, so that editValue() clamps it.
// Other unreadable text, also a number with something after it, gives 0.
std::uint64_t parseValue(std::string_view text, bool hexFormat) {
    std::uint64_t v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v, hexFormat ? 16 : 10);
    if (r.ec == std::errc::result_out_of_range) return ~std::uint64_t{0};
    return r.ec == std::errc() && r.ptr == text.data() + text.size() ? v : 0;
}

// Limits the value to the field and reports it: 300 in an 8-bit field becomes 255 with clamped
// set.
EditedValue editValue(std::string_view text, bool hexFormat, int bits) {
    EditedValue e;
    e.value = parseValue(text, hexFormat);
    if (e.value > maxValueOf(bits)) {
        e.value = maxValueOf(bits);
        e.clamped = true;
    }
    return e;
}

std::vector<std::string> CodingFile::names() const {
    std::vector<std::string> n;
    for (const auto& p : data) n.push_back(p.titelParameterDiagnose);
    return n;
}

// Empty or unreadable text counts as 0, which means no known length to the callers below.
std::size_t CodingFile::length() const { return decimalOr0(lengthInBytes); }
std::size_t CodingFile::packageLength() const { return decimalOr0(packageLengthInBytes); }

CodingFile newCodingFile(bool hexFormat) {
    CodingFile f;
    f.lengthInBytes = std::to_string(kNewFileParameters);
    f.packageLengthInBytes = f.lengthInBytes;
    f.hexFormat = hexFormat;
    // The number in the name follows the chosen format: index 10 is "Byte0A" in hex and "Byte10"
    // in decimal.
    for (std::size_t i = 0; i < kNewFileParameters; ++i)
        f.data.push_back({"Byte" + (hexFormat ? hex(i, 2) : std::to_string(i)) + "_sig8:", 255});
    return f;
}

// The order of the members in "data" is the order of the fields in memory, so the JSON has to be
// parsed with its order kept. The text is converted to UTF-8 first, as JSON requires.
std::optional<CodingFile> parseCodingFile(std::string_view latin1Text, std::string& error) {
    Json root;
    if (!util::parseOrderedJson(util::latin1ToUtf8(latin1Text), root) || !root.is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    auto data = root.find("data");
    if (data == root.end() || !data->is_object()) {
        error = "no \"data\" object";
        return std::nullopt;
    }
    CodingFile f;
    f.readService = memberText(root, "ReadService", "");
    f.writeService = memberText(root, "WriteService", "");
    f.lengthInBytes = memberText(root, "LengthInBytes", "");
    f.action = memberText(root, "action", "");
    // Without a package length the whole length counts as one package, so the length must be read
    // before.
    f.packageLengthInBytes = memberText(root, "PackagelengthInBytes", f.lengthInBytes);
    auto fmt = root.find("data_hex_format");
    // Hex unless the file says false explicitly. It has to be known before the loop below, which
    // reads the texts in that format.
    f.hexFormat = fmt == root.end() || !fmt->is_boolean() || fmt->get<bool>();
    for (auto& [name, value] : data->items()) {
        std::uint64_t v = 0;
        if (value.is_string())
            v = parseValue(value.get<std::string>(), f.hexFormat);
        else if (value.is_number_unsigned() || value.is_number_integer())
            v = value.get<std::uint64_t>();
        // Values too large for the field lose their upper bits here, unlike in editValue(), which
        // clamps them: 0x1A5 in 8 bits becomes 0xA5.
        f.data.push_back({name, v & maxValueOf(signalSize(name))});
    }
    return f;
}

std::string codingFileText(const CodingFile& f) {
    Json root = Json::object();
    root["ReadService"] = f.readService;
    root["WriteService"] = f.writeService;
    root["LengthInBytes"] = f.lengthInBytes;
    root["action"] = f.action;
    root["PackagelengthInBytes"] = f.packageLengthInBytes;
    root["data_hex_format"] = f.hexFormat;
    root["__NOTE__"] = std::string(kCodingNote);
    Json data = Json::object();
    util::OrderedMembers members(data);
    for (const auto& p : f.data)
        members[p.titelParameterDiagnose] = formatValue(p.valueParameterDiagnose, f.hexFormat);
    root["data"] = std::move(data);
    // Bytes that are not valid UTF-8 are replaced, where the default handler would throw.
    return utf8ToLatin1(root.dump(2, ' ', false, Json::error_handler_t::replace));
}

IsoTpTarget diagnoseTarget(const settings::SettingsStore& store) {
    IsoTpTarget t = isoTpTarget(store);
    std::string tag = store.stringOr(settings::keys::kIsoTpTag, link::texts::kDefaultIsoTpTag);
    // On CAN a tag without a slash gives way to the fixed request identifier.
    if (!t.lin && tag.find('/') == std::string::npos)
        t.requestIdentifier = std::string(kFallbackDiagnoseId);
    return t;
}

namespace {

// One to four hex digits select the routine form of a command. routineCommand() relies on this
// limit, because its padding to four digits would underflow for longer text.
bool boxRoutine(std::string_view action) { return isHexText(action) && action.size() <= 4; }

std::string cleanHex(std::string_view s) {
    std::string out;
    for (char c : s)
        if (!std::isspace(static_cast<unsigned char>(c)))
            out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return out;
}

std::string paddedId(const IsoTpTarget& t) {
    std::string id = t.requestIdentifier;
    if (id.size() < 8) id.insert(0, 8 - id.size(), '0');
    return id;
}

// Joins the word, the routine in four digits, the request's byte count in four digits, the
// identifier in at least eight and the request. Routine "1A" with request "22F1A0" gives READ_ALL,
// 001A, 0003, the identifier and 22F1A0.
CodingCommand routineCommand(std::string_view word, std::string_view action,
                             const IsoTpTarget& target, const std::string& request) {
    std::string code = cleanHex(action);
    code.insert(0, 4 - code.size(), '0');
    CodingCommand c;
    c.text = std::string(word) + code + hex(request.size() / 2, 4) + paddedId(target) + request;
    return c;
}

}  // namespace

CodingCommand readAllCommand(const CodingFile& file, const IsoTpTarget& target) {
    std::string service = cleanHex(file.readService);
    CodingCommand c;
    if (boxRoutine(file.action))
        c = routineCommand("READ_ALL", file.action, target, service);
    else
        c.text = isoTpRequestCommand(service, target).text;
    // Two hex digits make one byte.
    c.requestLength = service.size() / 2;
    return c;
}

// Splits the data into packages, each sent with the full service in front: 10 bytes with a package
// length of 4 give commands with 4, 4 and 2 bytes.
std::vector<CodingCommand> writeAllCommands(const CodingFile& file, std::string_view writeService,
                                            std::span<const std::uint8_t> data,
                                            const IsoTpTarget& target) {
    std::string service = cleanHex(writeService);
    std::size_t package = file.packageLength();
    // An unknown or too large package length sends the data in one piece.
    if (package == 0 || package > data.size()) package = data.size();
    std::vector<CodingCommand> out;
    std::size_t pos = 0;
    // The body runs once even without data, so a service that carries none is still sent.
    do {
        std::size_t take = std::min(package, data.size() - pos);
        std::string request = service + hexBytes(data.subspan(pos, take));
        CodingCommand c;
        if (boxRoutine(file.action))
            c = routineCommand("WRITE_ALL", file.action, target, request);
        else
            c.text = isoTpRequestCommand(request, target).text;
        // Counts only the service bytes, not the data after them.
        c.requestLength = service.size() / 2;
        out.push_back(std::move(c));
        pos += take;
    } while (pos < data.size());
    return out;
}

// The first byte decides the kind, and n is the number of leading bytes that are not data. An
// empty or unknown response returns the default action.
ResponseAction classifyResponse(std::span<const std::uint8_t> p, std::size_t n) {
    ResponseAction a;
    if (p.empty()) return a;
    switch (p[0]) {
        case 0x22:
        case 0x2E:
        case 0x50:
        case 0x62:
        case 0x6E: {
            a.payload.assign(p.begin(), p.end());
            // Clears the bit that marks a positive reply, giving back the service asked for: 0x62
            // becomes 0x22, 0x6E becomes 0x2E.
            a.payload[0] &= 0x3F;
            if (n < p.size()) a.data.assign(p.begin() + std::ptrdiff_t(n), p.end());
            a.kind = ResponseAction::Kind::Positive;
            return a;
        }
        case 0x7F:
            if (p.size() < 2) return a;
            a.kind = ResponseAction::Kind::Negative;
            // Names the refused service and the reason: 7F 22 31 gives "22 31".
            a.negative = hex(p[1], 2) + " " + hex(p.back(), 2);
            return a;
        default:
            if (p[0] >= 0xF1 && p[0] <= 0xF7) {
                a.kind = ResponseAction::Kind::Info;
                // A single byte is itself the information; otherwise the first byte only marks the
                // kind and is left out.
                if (p.size() < 2)
                    a.data.assign(p.begin(), p.end());
                else
                    a.data.assign(p.begin() + 1, p.end());
            }
            return a;
    }
}

std::string hexAsciiMessage(std::span<const std::uint8_t> d) {
    std::string hexLine;
    std::string ascii;
    for (std::size_t i = 0; i < d.size(); ++i) {
        if (i) hexLine += "-";
        hexLine += hex(d[i], 2);
        // Control characters (also those of ISO 8859-1) have no picture.
        const bool control = d[i] < 0x20 || (d[i] >= 0x7F && d[i] < 0xA0);
        ascii.push_back(control ? '.' : static_cast<char>(d[i]));
    }
    // The picture line is still Latin-1, one byte per character, and is converted as a whole.
    return "HEX : " + hexLine + "\nASCII: " + util::latin1ToUtf8(ascii);
}

std::string negativeToast(std::string_view negative) {
    return "negativ response " + std::string(negative);
}

void StandartDiagnoseScreenState::load(const CodingFile& file) {
    file_ = file;
    names_ = file_.names();
}

// Clears the values but keeps names_, which onResponse() needs to split the new bytes into fields.
void StandartDiagnoseScreenState::startReadAll() {
    file_.data.clear();
    received_.clear();
}

// Collects the data of one response block and returns true once, for the block that completes the
// expected length. Blocks with nothing after the first n bytes are ignored.
bool StandartDiagnoseScreenState::onResponse(std::span<const std::uint8_t> p, std::size_t n) {
    if (n >= p.size()) return false;
    received_.insert(received_.end(), p.begin() + std::ptrdiff_t(n), p.end());
    // Decodes from the start again each time, because a field may continue from one block into the
    // next.
    file_.data = decodeParameters(names_, received_);
    std::size_t want = file_.length();
    // With 10 bytes wanted, a block of 4 after 8 received gives 12, and 12 - 4 = 8 is still below
    // 10, so this block completes the read; a further one returns false. An unknown length, 0,
    // never completes.
    return want > 0 && received_.size() >= want && received_.size() - (p.size() - n) < want;
}

// Stores the clamped value and returns it, so the caller can show what was really taken. An index
// outside the list changes nothing.
EditedValue StandartDiagnoseScreenState::setValue(std::size_t index, std::string_view text) {
    if (index >= file_.data.size()) return {};
    EditedValue e =
        editValue(text, file_.hexFormat, signalSize(file_.data[index].titelParameterDiagnose));
    file_.data[index].valueParameterDiagnose = e.value;
    return e;
}

// Compares the bytes the fields need with the stated length; if that is unreadable it counts as 0,
// and any field exceeds it.
bool StandartDiagnoseScreenState::exceedsLength() const {
    return totalBytesOf(file_.names()) > file_.length();
}

}  // namespace brenox::diag

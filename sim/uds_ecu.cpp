/*
 * Answers diagnostic requests out of a map from identifier to bytes. handle() picks the service,
 * while readAll() and writeAll() reach the coding memory directly. The coding memory is an
 * ordinary map entry, so every path sees the same bytes. Writes through handle() and writeAll()
 * also share writeCursor_, which lets one long block arrive in packages, so the order of requests
 * matters.
 */
#include "uds_ecu.h"

#include <algorithm>

namespace brenox::sim {
namespace {

constexpr std::uint8_t kServiceNotSupported = 0x11;
constexpr std::uint8_t kSubFunctionNotSupported = 0x12;
constexpr std::uint8_t kIncorrectLength = 0x13;
constexpr std::uint8_t kResponseTooLong = 0x14;
constexpr std::uint8_t kConditionsNotCorrect = 0x22;
constexpr std::uint8_t kRequestOutOfRange = 0x31;

Bytes textBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace

UdsEcu::UdsEcu(std::string vin, std::string softwareVersion, std::size_t codingSize,
               std::set<std::uint8_t> refused)
    : codingSize_(codingSize), refused_(std::move(refused)) {
    dids_[0xF190] = textBytes(vin);
    dids_[0xF18C] = textBytes("SIM000042");
    dids_[0xF187] = textBytes("BX-0815-00");
    dids_[0xF189] = textBytes(softwareVersion);
    Bytes coding(codingSize);
    // Gives 1, 8, 15 and so on, cut to a byte. As 7 is odd, no value repeats within 256 bytes.
    for (std::size_t i = 0; i < codingSize; ++i) coding[i] = static_cast<std::uint8_t>(i * 7 + 1);
    dids_[kCodingDid] = coding;
}

// The constructor creates this entry and nothing erases it, so at() finds it.
const Bytes& UdsEcu::coding() const { return dids_.at(kCodingDid); }

Bytes UdsEcu::handle(std::span<const std::uint8_t> req, std::size_t maxAnswer) {
    if (req.empty()) return {};
    std::uint8_t sid = req[0];
    const bool codingWrite = req.size() >= 3 && sid == 0x2E && (req[1] << 8 | req[2]) == kCodingDid;
    // Runs before the refusal and length checks, so even a rejected request of another kind ends a
    // package sequence.
    if (!codingWrite) writeCursor_ = 0;
    // Comes before the services, so a refused one changes no state, and a refused 3E 80 does get
    // an answer.
    if (refused_.count(sid)) return negative(sid, kConditionsNotCorrect);
    switch (sid) {
        case 0x10:  // session control
            if (req.size() != 2) return negative(sid, kIncorrectLength);
            if (req[1] < 1 || req[1] > 3) return negative(sid, kSubFunctionNotSupported);
            session_ = req[1];
            return {0x50, req[1], 0x00, 0x32, 0x01, 0xF4};
        case 0x11:  // reset
            if (req.size() != 2) return negative(sid, kIncorrectLength);
            // Only the session falls back; written identifiers survive the reset.
            session_ = 1;
            return {0x51, req[1]};
        case 0x3E:  // tester present
            if (req.size() != 2) return negative(sid, kIncorrectLength);
            if (req[1] == 0x80) return {};
            return {0x7E, req[1]};
        case 0x22: {
            Bytes answer = readDids(req);
            if (answer.size() > maxAnswer) return negative(sid, kResponseTooLong);
            return answer;
        }
        case 0x2E:
            return writeDid(req);
        default:
            return negative(sid, kServiceNotSupported);
    }
}

Bytes UdsEcu::readDids(std::span<const std::uint8_t> req) const {
    // A service byte plus whole 2-byte identifiers is an odd length, so an even one means half an
    // identifier.
    if (req.size() < 3 || req.size() % 2 == 0) return negative(0x22, kIncorrectLength);
    Bytes out{0x62};
    for (std::size_t i = 1; i + 1 < req.size(); i += 2) {
        auto did = static_cast<std::uint16_t>(req[i] << 8 | req[i + 1]);
        auto it = dids_.find(did);
        // One unknown identifier rejects the whole request, including values already collected.
        if (it == dids_.end()) return negative(0x22, kRequestOutOfRange);
        out.push_back(req[i]);
        out.push_back(req[i + 1]);
        out.insert(out.end(), it->second.begin(), it->second.end());
    }
    return out;
}

Bytes UdsEcu::writeDid(std::span<const std::uint8_t> req) {
    if (req.size() < 4) return negative(0x2E, kIncorrectLength);
    auto did = static_cast<std::uint16_t>(req[1] << 8 | req[2]);
    Bytes value(req.begin() + 3, req.end());
    // Unknown identifiers pass this check and are created by the write below.
    if (strictWriteLength_ && did != kCodingDid) {
        auto it = dids_.find(did);
        if (it != dids_.end() && it->second.size() != value.size())
            return negative(0x2E, kIncorrectLength);
    }
    if (did == kCodingDid) {
        writeCoding(value);
    } else {
        dids_[did] = std::move(value);
    }
    return {0x6E, req[1], req[2]};
}

void UdsEcu::writeCoding(std::span<const std::uint8_t> data) {
    // The coding memory keeps its size; what does not fit is dropped.
    Bytes& mem = dids_[kCodingDid];
    // The cursor never exceeds the memory size, so the subtraction cannot wrap. Size 10, cursor 6
    // and 8 bytes of data: 4 are stored and 4 dropped.
    std::size_t take = std::min(data.size(), mem.size() - writeCursor_);
    std::copy_n(data.begin(), take, mem.begin() + static_cast<std::ptrdiff_t>(writeCursor_));
    writeCursor_ += take;
    // At the end of the memory the next package begins a new pass at byte 0.
    if (writeCursor_ >= mem.size() || take < data.size()) writeCursor_ = 0;
}

std::vector<Bytes> UdsEcu::readAll(std::span<const std::uint8_t> req, std::size_t maxAnswer) {
    writeCursor_ = 0;
    if (req.empty()) return {};
    // Without room for at least one data byte, `part` would be 0 and the loop below would not
    // advance.
    if (maxAnswer <= req.size()) return {negative(req[0], kResponseTooLong)};
    const Bytes& mem = coding();
    const std::size_t part = maxAnswer - req.size();
    std::vector<Bytes> answers;
    // A 3-byte request with maxAnswer 8 leaves 5 bytes per answer, so 12 bytes of memory go out as
    // 5, 5 and 2. An empty memory yields no answer.
    for (std::size_t pos = 0; pos < mem.size(); pos += part) {
        Bytes out(req.begin(), req.end());
        out[0] = static_cast<std::uint8_t>(req[0] | 0x40);
        std::size_t take = std::min(part, mem.size() - pos);
        out.insert(out.end(), mem.begin() + static_cast<std::ptrdiff_t>(pos),
                   mem.begin() + static_cast<std::ptrdiff_t>(pos + take));
        answers.push_back(std::move(out));
    }
    return answers;
}

Bytes UdsEcu::writeAll(std::span<const std::uint8_t> req) {
    if (req.size() < 3) {
        writeCursor_ = 0;
        return negative(req.empty() ? 0 : req[0], kIncorrectLength);
    }
    // The cursor is not rewound first, so consecutive calls fill the memory piece by piece.
    writeCoding(req.subspan(3));
    return {static_cast<std::uint8_t>(req[0] | 0x40), req[1], req[2]};
}

}  // namespace brenox::sim

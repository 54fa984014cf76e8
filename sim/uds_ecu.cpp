#include "uds_ecu.h"

#include <algorithm>

namespace brenox::sim {
namespace {

constexpr std::uint8_t kServiceNotSupported = 0x11;
constexpr std::uint8_t kSubFunctionNotSupported = 0x12;
constexpr std::uint8_t kIncorrectLength = 0x13;
constexpr std::uint8_t kRequestOutOfRange = 0x31;

Bytes textBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace

UdsEcu::UdsEcu(std::string vin, std::string softwareVersion, std::size_t codingSize)
    : codingSize_(codingSize) {
    dids_[0xF190] = textBytes(vin);
    dids_[0xF18C] = textBytes("SIM000042");
    dids_[0xF187] = textBytes("BX-0815-00");
    dids_[0xF189] = textBytes(softwareVersion);
    Bytes coding(codingSize);
    for (std::size_t i = 0; i < codingSize; ++i) coding[i] = static_cast<std::uint8_t>(i * 7 + 1);
    dids_[kCodingDid] = coding;
}

const Bytes& UdsEcu::coding() const { return dids_.at(kCodingDid); }

Bytes UdsEcu::handle(std::span<const std::uint8_t> req) {
    if (req.empty()) return {};
    std::uint8_t sid = req[0];
    switch (sid) {
        case 0x10:  // session control
            if (req.size() != 2) return negative(sid, kIncorrectLength);
            if (req[1] < 1 || req[1] > 3) return negative(sid, kSubFunctionNotSupported);
            session_ = req[1];
            return {0x50, req[1], 0x00, 0x32, 0x01, 0xF4};
        case 0x11:  // reset
            if (req.size() != 2) return negative(sid, kIncorrectLength);
            session_ = 1;
            return {0x51, req[1]};
        case 0x3E:  // tester present
            if (req.size() != 2) return negative(sid, kIncorrectLength);
            if (req[1] == 0x80) return {};
            return {0x7E, req[1]};
        case 0x22:
            return readDids(req);
        case 0x2E:
            return writeDid(req);
        default:
            return negative(sid, kServiceNotSupported);
    }
}

Bytes UdsEcu::readDids(std::span<const std::uint8_t> req) const {
    if (req.size() < 3 || req.size() % 2 == 0) return negative(0x22, kIncorrectLength);
    Bytes out{0x62};
    for (std::size_t i = 1; i + 1 < req.size(); i += 2) {
        auto did = static_cast<std::uint16_t>(req[i] << 8 | req[i + 1]);
        auto it = dids_.find(did);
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
    if (did == kCodingDid) {
        // The coding memory keeps its size; a write replaces its leading bytes.
        Bytes& mem = dids_[kCodingDid];
        std::copy_n(value.begin(), std::min(value.size(), mem.size()), mem.begin());
    } else {
        dids_[did] = std::move(value);
    }
    return {0x6E, req[1], req[2]};
}

Bytes UdsEcu::readAll(std::span<const std::uint8_t> req) const {
    if (req.empty()) return {};
    Bytes out(req.begin(), req.end());
    out[0] = static_cast<std::uint8_t>(req[0] | 0x40);
    const Bytes& mem = coding();
    out.insert(out.end(), mem.begin(), mem.end());
    return out;
}

Bytes UdsEcu::writeAll(std::span<const std::uint8_t> req) {
    if (req.size() < 3) return negative(req.empty() ? 0 : req[0], kIncorrectLength);
    Bytes& mem = dids_[kCodingDid];
    std::span<const std::uint8_t> data = req.subspan(3);
    std::copy_n(data.begin(), std::min(data.size(), mem.size()), mem.begin());
    return {static_cast<std::uint8_t>(req[0] | 0x40), req[1], req[2]};
}

}  // namespace brenox::sim

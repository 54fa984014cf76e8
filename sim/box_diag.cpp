/*
 * Plays the box's part in two exchanges: diagnostic requests on the simulated CAN or LIN bus, and
 * a firmware upload. A coding command is parsed, put to the ECU model and handed with its answers
 * to runDiagnostic, which cuts them into frames and emits or queues these with time stamps. An
 * upload runs as a dialogue: onStartOta resets the counters and asks for the first block,
 * onFirmwareSlice adds data and asks on until the announced length is in, and onFlashOk closes it.
 * The ota members carry the state between these calls, and entry_ collects the log.
 */
#include <algorithm>
#include <nlohmann/json.hpp>

#include "box.h"
#include "brenox/link/record.h"
#include "brenox/maint/firmware_signature.h"
#include "command.h"
#include "hex_text.h"
#include "isotp_frames.h"

namespace brenox::sim {
namespace {

// The isoTpPayload setting is an index into this table, not a byte count: 3 selects frames of 20
// bytes.
constexpr std::array<std::size_t, 8> kPayloadSizes = {8, 12, 16, 20, 24, 32, 48, 64};
constexpr std::uint32_t kOtaBlock = 20000;
constexpr std::uint64_t kFrameGapUs = 250;

// bytes must fit into f.data, since the copy has no bound of its own. A LIN frame also carries its
// identifier in linPid; on CAN that field keeps its default.
BusFrame frameOf(std::uint32_t id, int channel, const std::vector<std::uint8_t>& bytes,
                 bool received, bool lin) {
    BusFrame f;
    f.id = id;
    f.channel = channel;
    f.length = bytes.size();
    f.received = received;
    if (lin) f.linPid = static_cast<int>(id);
    std::copy(bytes.begin(), bytes.end(), f.data.begin());
    return f;
}

}  // namespace

std::size_t Box::isoTpFrameSize(int channel) const {
    // The remainder keeps the index inside the table: a setting of 9 selects entry 1, 12 bytes.
    if (channel == 1 && settings_.canFdOn) return kPayloadSizes[settings_.isoTpPayload % 8];
    return 8;
}

std::size_t Box::isoTpMaxAnswer(int channel, bool lin) const {
    // First frame plus 249 consecutive frames, and the 12-bit length.
    if (lin) return 5 + 249 * 6;
    std::size_t size = isoTpFrameSize(channel);
    // A first frame spends 2 bytes on its header and a consecutive one 1 byte. With 8-byte frames
    // that gives 6 + 249 * 7 = 1749 bytes; with 64-byte frames it would give 15749, so the length
    // limit applies.
    return std::min(kIsoTpMaxPayload, (size - 2) + 249 * (size - 1));
}

bool Box::isDiagRequest(int channel, std::uint32_t id, bool lin) const {
    if (lin) return id == 0x3C;
    return id == settings_.isoTp[channel == 1 ? 2 : 0];
}

void Box::runDiagnostic(int channel, bool lin, std::span<const std::uint8_t> request,
                        const std::vector<Bytes>& answers, std::uint64_t t) {
    // isoTp holds request and response identifiers in pairs: entries 0 and 1 for channel 0, 2 and
    // 3 for channel 1. isDiagRequest must pick the same request identifier.
    std::uint32_t reqId = lin ? 0x3C : settings_.isoTp[channel == 1 ? 2 : 0];
    std::uint32_t resId = lin ? 0x3D : settings_.isoTp[channel == 1 ? 3 : 1];
    // LIN traffic is reported on channel 0, which also keeps the frame size at 8.
    if (lin) channel = 0;
    std::size_t size = isoTpFrameSize(channel);
    const std::vector<std::uint8_t> flowControl = {0x30, 0x00, 0x00, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};

    // One segmented message; the other side's flow control follows the first frame on CAN.
    // Frames due later than now wait in the delay queue for advance().
    bool overflow = false;
    // Returns the time slot after the last frame, flow control included: a CAN message of three
    // frames takes four slots, so it returns at + 1000. received gives the direction, true for
    // frames coming from the ECU.
    auto send = [&](std::span<const std::uint8_t> payload, std::uint32_t id, std::uint32_t fcId,
                    bool received, std::uint64_t at, bool later) {
        // A message sent at once goes out whole now, its frames stamped apart; a later one
        // waits in the queue frame by frame.
        auto put = [&](const BusFrame& f) {
            if (later)
                delayed_.emplace(at, f);
            else
                emitFrame(f, at);
            at += kFrameGapUs;
        };
        auto frames = lin ? segmentLin(payload, nad_) : segmentCan(payload, size);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            put(frameOf(id, channel, frames[i], received, lin));
            if (i == 0 && frames.size() > 1 && !lin) {
                if (!received) {
                    // The ECU's flow control for a segmented request: waits, or no room at all.
                    auto status = [&](std::uint8_t fs) {
                        auto fc = flowControl;
                        fc[0] = static_cast<std::uint8_t>(0x30 | fs);
                        put(frameOf(fcId, channel, fc, true, false));
                    };
                    // Wait frames come before the go-ahead: with udsFlowWaits at 2 the bus shows
                    // 0x31, 0x31, then 0x30. An overflow status ends the message after its first
                    // frame.
                    for (std::uint32_t w = 0; w < opts_.udsFlowWaits; ++w) status(1);
                    if (opts_.udsFlowOverflow) {
                        status(2);
                        overflow = true;
                        break;
                    }
                }
                put(frameOf(fcId, channel, flowControl, !received, lin));
            }
        }
        return at;
    };
    t = send(request, reqId, resId, false, t, false);
    if (overflow) {
        // The request never arrived whole: nothing to answer.
        if (entry_) (*entry_)["overflow"] = true;
        return;
    }
    if (entry_ && !answers.empty()) {
        (*entry_)["answer"] = toHex(answers.front());
        if (answers.size() > 1) (*entry_)["answers"] = answers.size();
    }
    // An empty request has no service byte; 0 stands in for the lookups below.
    const std::uint8_t sid = request.empty() ? 0 : request[0];
    if (opts_.udsSilent.count(sid)) {
        if (entry_) (*entry_)["silent"] = true;
        return;
    }
    std::uint64_t at = t;
    bool later = false;
    // Pending replies announce a real answer, so they are left out when none would follow.
    const bool answering =
        std::any_of(answers.begin(), answers.end(), [](const Bytes& a) { return !a.empty(); });
    if (auto p = opts_.udsPending.find(sid); p != opts_.udsPending.end() && answering) {
        const Bytes pending = {0x7F, sid, 0x78};
        const std::uint64_t step = p->second.delayMs * 1000ull;
        // The first pending reply goes out at once; the rest wait in the queue if a delay is set.
        // With count 3 and 50 ms they start 0, 50 and 100 ms after the request, and the answer
        // follows at 150 ms.
        for (std::uint32_t k = 0; k < p->second.count; ++k) {
            send(pending, resId, reqId, true, at, later);
            at += step;
            later = later || step > 0;
        }
        if (entry_) (*entry_)["pending"] = p->second.count;
    }
    // The lateness adds to the time the pending replies already took.
    if (auto l = opts_.udsLateMs.find(sid); l != opts_.udsLateMs.end()) {
        at += l->second * 1000ull;
        later = later || l->second > 0;
        if (entry_) (*entry_)["late_ms"] = l->second;
    }
    // An answer starts where the previous one ended, so the frames of two answers do not mix.
    for (const Bytes& answer : answers)
        if (!answer.empty()) at = send(answer, resId, reqId, true, at, later);
}

// entry_ must be set here, unlike in runDiagnostic, which tests it before use.
void Box::onCoding(bool write, const std::string& params, std::uint64_t t) {
    nlohmann::json& e = *entry_;
    std::string error;
    auto r = parseCodingRequest(params, error);
    if (!r) {
        e["error"] = error;
        return;
    }
    if (r->request.size() > r->count) r->request.resize(r->count);
    e["action"] = r->action;
    e["count"] = r->count;
    e["id"] = hexNumber(r->id, 8);
    e["request"] = toHex(r->request);
    bool lin = r->id == 0x3C;
    // The identifier selects channel 1 if it is that channel's request identifier and channel 0
    // does not use the same one. Otherwise channel_ decides.
    int channel =
        (!lin && r->id == settings_.isoTp[2] && r->id != settings_.isoTp[0]) ? 1 : channel_;
    if (listenOnly_) {
        e["error"] = "listen-only mode";
        return;
    }
    std::vector<Bytes> answers;
    if (write)
        answers.push_back(ecu_.writeAll(r->request));
    else
        answers = ecu_.readAll(r->request, isoTpMaxAnswer(channel, lin));
    runDiagnostic(channel, lin, r->request, answers, t);
}

void Box::onStartOta(std::span<const std::uint8_t> payload, std::uint64_t t) {
    nlohmann::json& e = *entry_;
    // Nine characters of START_OTA and a 4-byte little-endian length make 13 bytes.
    if (payload.size() < 13) {
        e["error"] = "image length missing";
        return;
    }
    otaTotal_ = link::loadLe32(payload.data() + 9);
    otaActive_ = true;
    otaReceived_ = 0;
    otaSum_ = 0;
    otaImage_.clear();
    otaRefused_ = false;
    e["image_length"] = otaTotal_;
    e.erase("params");
    std::uint8_t start[5] = {0};
    link::storeLe32(start + 1, otaTotal_);
    sendStatus(link::kStatusFlashProgress, start, t);
    // An empty slice adds no data and asks for the first block; an announced length of 0 goes
    // straight to the checksum.
    onFirmwareSlice({}, t);
}

void Box::onFirmwareSlice(std::span<const std::uint8_t> slice, std::uint64_t t) {
    otaReceived_ += slice.size();
    for (auto b : slice) otaSum_ += b;
    otaImage_.insert(otaImage_.end(), slice.begin(), slice.end());
    if (!slice.empty()) {
        nlohmann::json& e = *entry_;
        e["length"] = slice.size();
        e["received"] = otaReceived_;
        e["total"] = otaTotal_;
        // A step code, the 4-byte count received so far, then 16 characters and their closing
        // zero: 5 + 17 bytes.
        std::uint8_t progress[5 + 17] = {2};
        link::storeLe32(progress + 1, static_cast<std::uint32_t>(otaReceived_));
        const char text[] = "Writing firmware";
        std::copy(std::begin(text), std::end(text), progress + 5);
        sendStatus(link::kStatusFlashProgress, progress, t);
    }
    if (otaReceived_ < otaTotal_) {
        std::uint8_t ask[8];
        // The request names an offset and a length. An image of 45000 bytes, delivered as asked,
        // is fetched as 20000 at 0, 20000 at 20000 and 5000 at 40000.
        otaAsked_ = std::min<std::uint64_t>(kOtaBlock, otaTotal_ - otaReceived_);
        link::storeLe32(ask, static_cast<std::uint32_t>(otaReceived_));
        link::storeLe32(ask + 4, static_cast<std::uint32_t>(otaAsked_));
        sendStatus(link::kStatusFlashNextBlock, ask, t);
        return;
    }
    std::int64_t verdict = otaSum_;
    if (!opts_.firmwarePublicKey.empty()) {
        // The image must be signed for this hardware generation.
        const int version = opts_.hardwareVersion < "03.00" ? 1 : 2;
        auto check = maint::verifyFirmware(otaImage_, opts_.firmwarePublicKey, version);
        if (entry_) (*entry_)["signature"] = std::string(maint::signatureCheckText(check.status));
        if (check.status != maint::SignatureCheck::Valid) {
            // Refused: the box keeps its firmware and reports a checksum no sender can match.
            otaRefused_ = true;
            verdict = -1;
            std::uint8_t note[5 + 24] = {2};
            link::storeLe32(note + 1, static_cast<std::uint32_t>(otaReceived_));
            const char text[] = "signature check failed";
            std::copy(std::begin(text), std::end(text), note + 5);
            sendStatus(link::kStatusFlashProgress, note, t);
        }
    } else if (entry_) {
        (*entry_)["signature"] = "unchecked";
    }
    // The collected image serves the signature check alone. otaReceived_ and otaTotal_ stay, as
    // onFlashOk compares them.
    otaImage_.clear();
    otaImage_.shrink_to_fit();
    std::uint8_t sum[8];
    link::storeLe64(sum, static_cast<std::uint64_t>(verdict));
    sendStatus(link::kStatusFlashChecksum, sum, t);
    if (entry_) (*entry_)["checksum"] = verdict;
}

void Box::onFlashOk(std::uint64_t t) {
    // Success and failure both close the upload, so a second confirmation fails. otaRefused_ lasts
    // until the next onStartOta, which keeps the error text for a refused image.
    if (!otaActive_ || otaReceived_ < otaTotal_ || otaRefused_) {
        (*entry_)["error"] = otaRefused_ ? "image was refused" : "no finished image to confirm";
        otaActive_ = false;
        return;
    }
    otaActive_ = false;
    std::uint8_t done[1] = {4};
    sendStatus(link::kStatusFlashProgress, done, t);
}

}  // namespace brenox::sim

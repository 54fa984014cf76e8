/*
 * Cuts a firmware image into chunks for sending, keeps a running byte sum of them to compare with
 * a reported one, and turns progress records into a fraction and a display text. start() sets
 * offset, sum and progress back, so it comes before nextChunk(), which moves the offset and adds
 * to the sum that onChecksum() compares. onProgressRecord() writes into the same progress_ from
 * received figures. The free functions below format that progress, read the firmware document and
 * choose key file and output name for signing.
 */
#include "brenox/maint/flash_sequence.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "brenox/link/commands.h"
#include "brenox/maint/maint_texts.h"

namespace brenox::maint {
namespace {

// Little-endian: the bytes 10 27 00 00 (hex) give 0x2710, which is 10000. Nothing is
// bounds-checked here, so the caller must ensure at + 4 <= d.size().
std::uint32_t le32(std::span<const std::uint8_t> d, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(d[at + i]) << (8 * i);
    return v;
}

std::optional<double> number(std::string_view text) {
    std::string s(text);
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // The whole text must be consumed, so "3.1x" is refused. Empty text needs its own test because
    // strtod then stops at the start, which is also the end.
    if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace

std::vector<std::uint8_t> FlashSequence::start(std::vector<std::uint8_t> image) {
    image_ = std::move(image);
    offset_ = 0;
    checksum_ = 0;
    boxTotal_ = 0;
    progress_ = FlashProgress{0, double(image_.size()), 0, {}};
    return link::cmd::startOta(static_cast<std::uint32_t>(image_.size()));
}

FlashSequence::Chunk FlashSequence::nextChunk() {
    Chunk out;
    if (!running()) return out;
    const std::size_t remaining = image_.size() - offset_;
    // With a chunk size of C, an image of 2C + 10 bytes yields C, C and 10 bytes. One of exactly
    // 2C bytes yields C, C and an empty chunk, so the sequence ends on a short chunk in both
    // cases.
    const std::size_t n = remaining >= kFlashChunk ? kFlashChunk : remaining;
    out.bytes.assign(image_.begin() + std::ptrdiff_t(offset_),
                     image_.begin() + std::ptrdiff_t(offset_ + n));
    for (auto b : out.bytes) checksum_ += b;
    // Only full chunks move the offset and the progress; a short one rewinds the offset and leaves
    // progressChanged unset.
    if (n == kFlashChunk) {
        offset_ += n;
        progress_.done += double(kFlashChunk);
        progress_.fraction = progress_.total > 0 ? std::min(1.0, progress_.done / progress_.total) : 0;
        progress_.text = std::string(texts::kFlashingProgress) + "  " + percentText(progress_.fraction);
        out.progressChanged = true;
    } else {
        offset_ = 0;
    }
    return out;
}

FlashSequence::Verdict FlashSequence::onChecksum(std::span<const std::uint8_t> data) {
    // A sum of zero means nothing has been added yet, and a negative one that the comparison has
    // already been made.
    if (checksum_ <= 0 || data.size() < 8) return Verdict::Ignored;
    std::uint64_t raw = 0;
    for (int i = 0; i < 8; ++i) raw |= std::uint64_t(data[std::size_t(i)]) << (8 * i);
    const bool equal = static_cast<std::int64_t>(raw) == checksum_;
    // Makes the result one-shot: a repeated checksum message is ignored instead of being judged
    // again.
    checksum_ = -1;
    return equal ? Verdict::Ok : Verdict::Mismatch;
}

FlashSequence::ProgressAction FlashSequence::onProgressRecord(std::span<const std::uint8_t> data,
                                                              std::int64_t nowMs) {
    if (data.empty()) return ProgressAction::None;
    switch (data[0]) {
        case 0:
            // One type byte plus a four-byte number is the least that le32(data, 1) can read.
            if (data.size() < 5) return ProgressAction::None;
            boxTotal_ = le32(data, 1);
            boxStartMs_ = nowMs;
            progress_ = FlashProgress{0, double(boxTotal_), 0, {}};
            return ProgressAction::Update;
        case 2: {
            if (data.size() < 5) return ProgressAction::None;
            const double done = std::max<std::uint32_t>(1, le32(data, 1));
            // Without a total from a type 0 record, the total already in progress_ is kept, which
            // start() set to the image size.
            const double total = boxTotal_ > 0 ? double(boxTotal_) : progress_.total;
            progress_.done = done;
            progress_.total = total;
            progress_.fraction = total > 0 ? std::min(1.0, done / total) : 0;
            std::string text;
            // The step name follows the number and ends at a zero byte or at the end of the data,
            // whichever comes first.
            for (std::size_t i = 5; i < data.size() && data[i] != 0; ++i)
                text.push_back(static_cast<char>(data[i]));
            progress_.text = text + "  :  " + percentText(progress_.fraction) +
                             std::string(texts::kTimeToFinish) +
                             remainingTimeText(nowMs - boxStartMs_, progress_.fraction);
            return ProgressAction::Update;
        }
        case 4:
            return ProgressAction::FinishLater;
        default:
            return ProgressAction::None;
    }
}

std::string percentText(double fraction) {
    return std::to_string(int(std::lround(std::clamp(fraction, 0.0, 1.0) * 100))) + " %  ";
}

std::string remainingTimeText(std::int64_t elapsedMs, double fraction) {
    long long seconds = 0;
    // Extrapolates from the average speed so far: 30000 ms at 0.25 gives 30000 * 0.75 / 0.25 /
    // 1000 = 90 seconds, shown as "01:30". The bounds on fraction also prevent a division by zero.
    if (fraction > 0 && fraction < 1 && elapsedMs > 0)
        seconds = std::llround(double(elapsedMs) * (1 - fraction) / fraction / 1000.0);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", seconds / 60, seconds % 60);
    return buf;
}

std::optional<JsonDownLoadFile> parseFirmwareDocument(std::string_view json) {
    // With exceptions switched off, bad input gives a discarded value, which is not an object and
    // so fails the next test.
    auto j = nlohmann::json::parse(json, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    auto text = [&](const char* name) -> std::optional<std::string> {
        auto it = j.find(name);
        if (it == j.end()) return std::nullopt;
        if (it->is_string()) return it->get<std::string>();
        // A version written as a JSON number is accepted too and becomes its text form.
        if (it->is_number()) return it->dump();
        return std::nullopt;
    };
    auto version = text("Version");
    auto file = text("File");
    if (!version || !file) return std::nullopt;
    return JsonDownLoadFile{*version, *file};
}

// Compares as numbers, so "03.00" equals "3.0". A version that cannot be read on either side
// counts as different.
bool firmwareVersionDiffers(std::string_view documentVersion, std::string_view boxVersion) {
    auto a = number(documentVersion);
    auto b = number(boxVersion);
    return !a || !b || *a != *b;
}

SigningChoice signingChoiceFor(std::string_view hardwareVersion) {
    // Plain text order, as the versions are always written "NN.NN".
    const bool old = hardwareVersion < std::string_view("03.00");
    return {std::string(old ? texts::kKeyFileOld : texts::kKeyFileNew), old ? 1 : 2};
}

std::string signedFirmwarePath(std::string_view inputPath) {
    std::string base(inputPath);
    // The match is case-sensitive; a path without ".bin" keeps its full name before the suffix.
    if (base.size() >= 4 && base.compare(base.size() - 4, 4, ".bin") == 0) base.resize(base.size() - 4);
    return base + std::string(texts::kSignedSuffix);
}

}  // namespace brenox::maint

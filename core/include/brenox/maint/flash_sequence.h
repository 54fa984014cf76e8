#pragma once

// One over-the-air flash of the box, as the application drives it: the start command, the
// chunks the box asks for, the running checksum and the verdict on the box's checksum, and the
// progress the box reports while it writes. Owned by the home page; one instance per flash.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brenox::maint {

inline constexpr std::size_t kFlashChunk = 20000;

struct FlashProgress {
    double done = 0;
    double total = 0;
    double fraction = 0;  // 0 ... 1
    std::string text;
};

class FlashSequence {
public:
    // Takes the image, sets offset and checksum to 0, and returns the START_OTA command.
    std::vector<std::uint8_t> start(std::vector<std::uint8_t> image);
    bool running() const { return checksum_ >= 0; }
    std::int64_t checksum() const { return checksum_; }
    std::size_t offset() const { return offset_; }
    const std::vector<std::uint8_t>& image() const { return image_; }
    const FlashProgress& progress() const { return progress_; }

    // The box asks for the next chunk: the bytes to send (empty when nothing remains) and
    // whether the progress changed.
    struct Chunk {
        std::vector<std::uint8_t> bytes;
        bool progressChanged = false;
    };
    Chunk nextChunk();

    enum class Verdict { Ignored, Ok, Mismatch };
    // The box's checksum record (a signed LE64 in the first 8 data bytes). Only the first
    // verdict of a flash counts.
    Verdict onChecksum(std::span<const std::uint8_t> data);

    // What a progress record asks of the progress element.
    enum class ProgressAction { None, Update, FinishLater };
    // `nowMs` is a monotonic clock, for the estimate of the remaining time.
    ProgressAction onProgressRecord(std::span<const std::uint8_t> data, std::int64_t nowMs);

private:
    std::vector<std::uint8_t> image_;
    std::size_t offset_ = 0;
    std::int64_t checksum_ = -1;
    FlashProgress progress_;
    std::int64_t boxTotal_ = 0;
    std::int64_t boxStartMs_ = 0;
};

// "  NN %  " style percentage, whole number.
std::string percentText(double fraction);
// "mm:ss" for a remaining time estimated from the elapsed time and the share done.
std::string remainingTimeText(std::int64_t elapsedMs, double fraction);

// Firmware version document: {"Version": "1.50", "File": "http://..."}.
struct JsonDownLoadFile {
    std::string version;
    std::string file;
};
std::optional<JsonDownLoadFile> parseFirmwareDocument(std::string_view json);
// The document's version and the box's differ when read as numbers ("1.50" and "01.50" do not).
// A text that is no number differs from everything.
bool firmwareVersionDiffers(std::string_view documentVersion, std::string_view boxVersion);

// Signing inputs chosen from the hardware version: key file name and signing version.
struct SigningChoice {
    std::string keyFile;
    int version = 1;
};
SigningChoice signingChoiceFor(std::string_view hardwareVersion);
// "<folder>/<name without .bin>_signed.bin".
std::string signedFirmwarePath(std::string_view inputPath);

}  // namespace brenox::maint

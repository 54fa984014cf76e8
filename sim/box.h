#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "brenox/link/envelope.h"
#include "config_block.h"
#include "replay.h"
#include "traffic.h"
#include "uds_ecu.h"

namespace brenox::sim {

// Values the box reports in its settings block; the settings commands change them.
struct BoxSettings {
    std::uint8_t variant = 0;  // 0 CAN, 1 LIN
    std::uint8_t canBaud = 5;  // "500KBITS"
    std::uint8_t canFdBaud = 0;
    std::uint8_t canFdOn = 0;
    std::uint8_t canFdPayload = 0;
    std::array<std::uint32_t, 4> isoTp = {0x500, 0x501, 0x500, 0x501};
    std::uint32_t linBaud = 19200;
    std::uint32_t uartConfig = 115200;
    std::uint8_t schedulerCode = 0;  // running table position + 2, 0 when stopped
    std::uint8_t isoTpPayload = 0;
    std::uint8_t connectionType = 1;
};

// A message of a bus database the box should play as received traffic.
struct DatabaseMessage {
    std::uint32_t id = 0;
    std::size_t length = 8;
    std::uint32_t cycleMs = 100;
    std::vector<LayoutField> fields;  // empty: the payload bytes move as a whole
};

struct BoxOptions {
    std::string applGreeting;
    std::string boxGreeting;
    link::CipherConfig cipher = link::CipherConfig::defaults();
    // Information block.
    std::string firmwareVersion = "01.50";
    std::string hardwareVersion = "03.10";
    std::uint8_t mode = 0;
    std::array<std::uint8_t, 6> mac = {0x24, 0x6F, 0x28, 0xB2, 0x19, 0x7C};
    std::uint8_t freeStorage = 87;
    BoxSettings settings;
    // Synthetic traffic: identifiers and rate in records per second (0: as fast as read).
    std::vector<std::uint32_t> syntheticIds;
    double syntheticRate = -1;  // below 0: off
    bool fdLengths = false;     // CAN FD lengths on channel 1
    // Received traffic from a bus database and a recorded trace.
    std::vector<DatabaseMessage> database;
    std::uint64_t seed = 0;  // of the database traffic's movement
    ReplayFrames replay;
    bool replayLoop = false;
    std::string vin = "WBRENOXSIM0000017";
    std::size_t codingSize = 50;
    std::set<std::uint8_t> udsRefused;  // services the ECU answers with 7F <sid> 22
    // A demanding ECU, as real ones are: per service, `count` answers 7F <sid> 78 (response
    // pending) `delayMs` apart before the real answer; services that never answer; answers
    // that come `delayMs` late; writes of the wrong length refused with 7F 2E 13.
    struct UdsPending {
        std::uint32_t count = 0;
        std::uint32_t delayMs = 0;
    };
    std::map<std::uint8_t, UdsPending> udsPending;
    std::set<std::uint8_t> udsSilent;
    std::map<std::uint8_t, std::uint32_t> udsLateMs;
    bool udsWrongLengthNrc = false;
    // The ECU's flow control for a segmented request: this many waits (FS 1) before it lets the
    // rest come, or an overflow (FS 2) that ends the request unanswered.
    std::uint32_t udsFlowWaits = 0;
    bool udsFlowOverflow = false;
    // Faults that live inside the conversation.
    std::uint32_t busStateEveryMs = 0;
    std::uint64_t restartAfterRecords = 0;
    // A box that restarts on its own after this many bus records (a brown-out): it forgets its
    // configuration and greets again with a greeting record, like after RESET_COMMAND.
    std::uint64_t rebootAfterRecords = 0;
    bool repeatConfigRequest = false;
    // PEM public key that signed firmware images must verify against; empty: images are
    // taken unchecked (the log says so).
    std::string firmwarePublicKey;
};

// The box side of the link, free of any transport: bytes from the application go in, records
// come out in `output()`. Time is given by the caller in microseconds (the box's clock).
class Box {
public:
    using LogSink = std::function<void(const std::string& jsonLine)>;

    explicit Box(BoxOptions options);

    // A new application took the link: the conversation starts over.
    void connect(std::uint64_t nowUs);
    void receive(std::span<const std::uint8_t> bytes, std::uint64_t nowUs);
    void handlePayload(std::span<const std::uint8_t> payload, std::uint64_t nowUs);
    // Generates traffic due at `nowUs`, at most `budget` records; returns how many.
    std::size_t advance(std::uint64_t nowUs, std::size_t budget);
    // Earliest time at which advance() has something to do (0: now, max: nothing planned).
    std::uint64_t nextDue() const;

    // Pending bytes for the application (whole 84-byte units).
    std::vector<std::uint8_t>& output() { return out_; }
    void setLogSink(LogSink sink) { log_ = std::move(sink); }

    // Hook for a parsed bus database: these messages become received traffic (in place of the
    // receive list of the configuration block) the next time traffic is planned.
    void setDatabaseMessages(std::vector<DatabaseMessage> messages);

    const BoxSettings& settings() const { return settings_; }
    bool streaming() const { return streaming_; }
    int channel() const { return channel_; }
    const std::optional<std::set<std::uint32_t>>& filter() const { return filter_; }
    std::uint64_t busRecords() const { return busRecords_; }
    const UdsEcu& ecu() const { return ecu_; }

private:
    // Conversation and records.
    std::array<std::uint8_t, 64> infoBlock() const;
    void sendGreetingBlock();
    void sendStatus(std::uint32_t id, std::span<const std::uint8_t> data, std::uint64_t t);
    void sendSettingsBlock(std::uint64_t t);
    void sendConfigRequest(std::uint64_t t);
    // The greeting record a box sends when it (re)starts under a running link.
    void sendGreetingRecord(std::uint64_t t);
    void reboot(std::uint64_t t);
    void emitFrame(const BusFrame& f, std::uint64_t t);
    void startStreaming(int channel, std::uint64_t t);
    void stopTasks();
    void planConfigTraffic(std::uint64_t t);
    void logEntry();
    std::uint8_t modeByte() const { return mode_; }

    // Commands (box_commands.cpp).
    void dispatch(const std::string& word, const std::string& params,
                  std::span<const std::uint8_t> payload, std::uint64_t t);
    void onSend(const std::string& word, const std::string& params, std::uint64_t t);
    bool applySetting(const std::string& word, const std::string& value, std::string& note);

    // Diagnostics and firmware (box_diag.cpp).
    bool isDiagRequest(int channel, std::uint32_t id, bool lin) const;
    // The request's frames, then each answer as one segmented message, in order.
    void runDiagnostic(int channel, bool lin, std::span<const std::uint8_t> request,
                       const std::vector<Bytes>& answers, std::uint64_t t);
    void onCoding(bool write, const std::string& params, std::uint64_t t);
    void onStartOta(std::span<const std::uint8_t> payload, std::uint64_t t);
    void onFirmwareSlice(std::span<const std::uint8_t> payload, std::uint64_t t);
    void onFlashOk(std::uint64_t t);
    std::size_t isoTpFrameSize(int channel) const;
    // The longest answer the application's reassembler takes in one message on this link.
    std::size_t isoTpMaxAnswer(int channel, bool lin) const;

    BoxOptions opts_;
    BoxSettings settings_;
    link::EnvelopeReader reader_;
    LogSink log_;
    std::vector<std::uint8_t> out_;
    std::uint64_t seq_ = 0;
    std::size_t rejectedSeen_ = 0;

    bool streaming_ = false;
    bool sleeping_ = false;
    bool listenOnly_ = false;
    int channel_ = 0;
    std::uint64_t now_ = 0;
    std::uint64_t busRecords_ = 0;
    bool restartSent_ = false;
    bool rebootDue_ = false;
    bool rebooted_ = false;
    std::uint64_t nextBusStateUs_ = 0;
    std::uint32_t busStateCount_ = 0;
    std::optional<std::set<std::uint32_t>> filter_;
    std::uint8_t nad_ = 0x2A;
    std::uint8_t mode_ = 0;
    nlohmann::json* entry_ = nullptr;  // log entry of the command being handled

    std::optional<CanConfig> canConfig_;
    std::optional<LinConfig> linConfig_;
    std::vector<DatabaseMessage> database_;
    PeriodicSet commandCyclic_;
    PeriodicSet configTraffic_;
    SyntheticGenerator synthetic_;
    TraceReplay replay_;
    LinScheduler scheduler_;
    UdsEcu ecu_;
    // Diagnostic frames the ECU sends later (pending, late answers), by due time in order.
    std::multimap<std::uint64_t, BusFrame> delayed_;

    // Firmware update.
    bool otaActive_ = false;
    std::uint32_t otaTotal_ = 0;
    std::uint64_t otaReceived_ = 0;
    std::uint64_t otaAsked_ = 0;  // length of the block asked for last
    std::int64_t otaSum_ = 0;
    std::vector<std::uint8_t> otaImage_;
    bool otaRefused_ = false;
};

}  // namespace brenox::sim

#pragma once

// The receive path of one live view: the application greeting, the greeting check on the first
// bytes, the record scan, and the status records that concern the start-up (box information,
// configuration request, box settings, restart request). Owned by the live view; one per
// screen-tree build, so every restart repeats the check and the configuration answer once.

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>

#include "brenox/link/box_info.h"
#include "brenox/link/config_request.h"
#include "brenox/link/record_stream.h"
#include "brenox/link/startup_check.h"
#include "brenox/live/bus_statistics.h"

namespace brenox::app {

class ApplPort;

class LiveSession : public QObject {
    Q_OBJECT
public:
    explicit LiveSession(ApplPort* port, QObject* parent = nullptr);
    ~LiveSession() override;

    // Sends the application greeting and subscribes to the port's input stream (only when
    // nobody has taken the stream yet).
    void start();
    // Identifiers of the model's messages, for the message index of each record.
    void setModelIdentifiers(const std::vector<std::int64_t>& ids);
    // Receives every bus frame (never a status record: those are handled here, once).
    void setFrameSink(std::function<void(const link::FoundRecord&)> sink) {
        frameSink_ = std::move(sink);
    }

    std::uint64_t records() const { return records_; }
    std::uint64_t skippedBytes() const { return stream_.skippedBytes(); }
    std::size_t messagesSeen() const { return identifiers_.size(); }
    double busLoad() const { return busLoad_.percent(); }
    const live::BusLoad& busLoadMeter() const { return busLoad_; }
    const std::optional<link::BoxInfo>& boxInfo() const { return boxInfo_; }
    bool boxGreeted() const { return boxInfo_.has_value(); }

Q_SIGNALS:
    void toast(const QString& text, int seconds);
    // Box information arrived (start-up greeting or a greeting record).
    void boxInfoReceived(const brenox::link::BoxInfo& info);
    // The box asked for a restart, or the box runs the other variant; RESET_COMMAND is sent.
    void restartRequested();
    void countersChanged();

private:
    void onChunk(const QByteArray& bytes);
    void afterStartup();
    void onRecord(const link::FoundRecord& record);
    void onConfigRequest();
    void takeBoxInfo(const link::BoxInfo& info);

    QPointer<ApplPort> port_;
    link::StartupCheck check_;
    link::RecordStream stream_;
    link::ConfigRequestHandler configRequest_;
    bool startupHandled_ = false;
    bool restarting_ = false;
    std::optional<link::BoxInfo> boxInfo_;
    std::uint64_t records_ = 0;
    std::unordered_set<std::uint32_t> identifiers_;
    live::BusLoad busLoad_;
    std::function<void(const link::FoundRecord&)> frameSink_;
};

}  // namespace brenox::app

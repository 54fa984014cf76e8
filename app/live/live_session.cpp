/*
 * Takes a live view from the greeting to running traffic. Chunks enter the record stream, which
 * carries the start-up check and hands the records it finds to onRecord(). Bus frames are counted
 * and passed to the frame sink; status records are answered through the port, update settings or
 * lead to a restart. Once a restart is pending, further records are ignored.
 */
#include "live/live_session.h"

#include <QTimer>

#include "app_services.h"
#include "brenox/link/commands.h"
#include "brenox/link/record.h"
#include "brenox/link/settings_sync.h"
#include "brenox/settings/settings_store.h"
#include "brenox/util/console.h"
#include "link/appl_port.h"

namespace brenox::app {

LiveSession::LiveSession(ApplPort* port, QObject* parent)
    : QObject(parent), port_(port), check_(AppServices::instance().settings()) {
    // Check and sink are in place before start() can connect the stream, so the first chunk finds
    // both.
    stream_.setStartupCheck(check_.handOver());
    stream_.setSink([this](const link::FoundRecord& r) { onRecord(r); });
}

// The stream's sink captures this, so the stream is disposed of while the other members still
// exist.
LiveSession::~LiveSession() { stream_.dispose(); }

void LiveSession::start() {
    if (!port_) return;
    port_->write(link::cmd::applGreetingToday(AppServices::instance().settings()));
    if (port_->streamRequested()) return;
    connect(port_->inputStream(), &ByteStream::chunk, this, &LiveSession::onChunk);
    connect(port_->inputStream(), &ByteStream::error, this,
            [this](const QString& text) { Q_EMIT toast("Serial buffer" + text, 3); });
}

void LiveSession::setModelIdentifiers(const std::vector<std::int64_t>& ids) {
    std::vector<std::uint32_t> list;
    list.reserve(ids.size());
    // Keeps the order of the model's list and narrows to the 32-bit identifiers that records
    // carry.
    for (auto id : ids) list.push_back(static_cast<std::uint32_t>(id));
    stream_.setIdentifiers(link::IdentifierIndex(list));
}

void LiveSession::onChunk(const QByteArray& bytes) {
    bool schedule = stream_.onComingData(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())));
    // Tested on each chunk until the check is done, since the greeting's bytes may be spread over
    // several chunks.
    if (!startupHandled_ && stream_.startupDone()) afterStartup();
    // The step runs from the event loop, after this handler has returned, and is dropped if the
    // session is deleted first.
    if (schedule)
        QTimer::singleShot(0, this, [this] {
            stream_.processStep();
            Q_EMIT countersChanged();
        });
}

void LiveSession::afterStartup() {
    // Set before the writes and signals below, so that a chunk arriving during them cannot run
    // this a second time.
    startupHandled_ = true;
    const auto& outcome = check_.outcome();
    if (outcome.boxInfo) takeBoxInfo(*outcome.boxInfo);
    for (const auto& c : outcome.commands)
        if (port_) port_->write(c);
    if (!outcome.toast.empty()) Q_EMIT toast(QString::fromStdString(outcome.toast), 3);
}

void LiveSession::takeBoxInfo(const link::BoxInfo& info) {
    // Stored here and in the settings before the signal, so slots can already read the new values
    // from either.
    boxInfo_ = info;
    link::storeBoxInfo(info, AppServices::instance().settings());
    Q_EMIT boxInfoReceived(info);
}

void LiveSession::onRecord(const link::FoundRecord& r) {
    // Records may still follow in the same step after a restart was queued; handling them could
    // queue another one.
    if (restarting_) return;
    link::RecordView view = r.view();
    const std::uint32_t id = r.identifier;
    if (!link::isStatusIdentifier(id)) {
        ++records_;
        // A set, so 100 frames with one identifier add 100 to records() but 1 to messagesSeen().
        identifiers_.insert(id);
        busLoad_.calcuBusLoad(view.timestampMicros());
        if (frameSink_) frameSink_(r);
        return;
    }
    auto& store = AppServices::instance().settings();
    switch (id) {
        case link::kStatusGreeting:
            if (auto reply = link::onGreetingRecord(view, link::startChannelText(store))) {
                if (port_) port_->write(reply->command);
                takeBoxInfo(reply->boxInfo);
            }
            break;
        case link::kStatusConfigRequest:
            onConfigRequest();
            break;
        case link::kStatusBoxSettings: {
            auto sync = link::applyBoxSettings(view.dataArea(), store);
            // Without a variant change, no command is written and the session carries on.
            if (sync.variantChanged) {
                for (const auto& c : sync.commands)
                    if (port_) port_->write(c);
                // The flag takes effect at once, while the signal waits for the event loop. Its
                // receiver may delete this session, which must not happen inside the stream's
                // callback.
                restarting_ = true;
                QTimer::singleShot(0, this, [this] { Q_EMIT restartRequested(); });
            }
            break;
        }
        case link::kStatusRestartRequest:
            if (port_) port_->write(link::cmd::resetCommand());
            restarting_ = true;
            QTimer::singleShot(0, this, [this] { Q_EMIT restartRequested(); });
            break;
        default:
            break;  // the screens of the other status records are not part of this view
    }
}

void LiveSession::onConfigRequest() {
    auto& services = AppServices::instance();
    link::ConfigRequestInput input;
    input.portExists = port_ != nullptr;
    input.database = services.selectedDatabase();
    auto decision = configRequest_.onConfigRequest(input, services.settings());
    // Saving and sending are separate decisions: the file can be saved even when no block goes
    // out.
    if (decision.saveSettingsFile) services.saveSettingsFile();
    if (decision.send && port_)
        port_->write(QByteArray(reinterpret_cast<const char*>(decision.block.data()),
                                int(decision.block.size())));
}

}  // namespace brenox::app

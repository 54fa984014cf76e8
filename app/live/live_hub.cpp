#include "live/live_hub.h"

#include <QDateTime>
#include <QTimer>

#include "brenox/db/database_selection.h"
#include "brenox/link/commands.h"
#include "brenox/link/record.h"
#include "brenox/link/settings_sync.h"
#include "brenox/live/bus_statistics.h"
#include "brenox/live/decoding.h"
#include "brenox/live/trace_filter.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "link/appl_port.h"
#include "live/live_texts.h"

namespace brenox::app {

namespace keys = settings::keys;

namespace {

QByteArray bytesOf(std::span<const std::uint8_t> s) {
    return QByteArray(reinterpret_cast<const char*>(s.data()), qsizetype(s.size()));
}

live::TraceViewOptions traceOptions(const settings::SettingsStore& store) {
    live::TraceViewOptions o;
    o.perIdentifier = store.boolOr(keys::kToogleScrollMode, false);
    o.deltaTime = store.boolOr(keys::kToogleTimeMode, false);
    o.row.lin = db::isLinVariant(store);
    o.row.linBaud = int(store.intOr(keys::kLinBaudrate, trace::kDefaultLinBaud));
    return o;
}

// One clock for every pipeline: the trace model outlives a connection, and the refresh times it
// keeps must not fall back when the next connection's hub starts.
std::int64_t pipelineMillis() {
    static const QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock.elapsed();
}

}  // namespace

LiveHub::LiveHub(LiveHubDeps deps, QObject* parent)
    : QObject(parent),
      store_(deps.store),
      model_(deps.model),
      port_(deps.port),
      deps_(std::move(deps)),
      check_(*store_),
      greeting_(link::boxGreeting(*store_)),
      isoTp_(diag::isoTpVariantOf(*store_)),
      sendTarget_(live::sendTargetOf(*store_)) {
    stream_.setStartupCheck(check_.handOver());
    stream_.setSink([this](const link::FoundRecord& r) { onRecord(r); });
    stream_.setJunkSink([this](std::span<const std::uint8_t> bytes) { onJunk(bytes); });
    const std::size_t messages = model_ ? model_->headers.size() : 0;
    if (model_) {
        // One identifier list for the scan and the dispatcher: the model's messages in order.
        stream_.setIdentifiers(link::IdentifierIndex(model_->messageIds));
        bool hex = store_->boolOr(keys::kIntegerHex, true);
        cards_ = std::make_unique<live::CardsState>(model_, deps_.valueTables, hex);
        cards_->setLinStartValues(sendTarget_.linVariant);
        showPhysical_ = deps_.physical && store_->boolOr(live::kPhysicalValuesKey, false);
        if (deps_.physical) cards_->setPhysical(deps_.physical, showPhysical_);
    }
    if (model_) {
        std::vector<std::string> tableNames;
        for (const auto& entry : deps_.valueTables) tableNames.push_back(entry.first);
        live::assignGridCells(*store_, *model_, tableNames);
    }
    live::Assignments assignments =
        model_ ? live::Assignments::fromSettings(*store_, *model_) : live::Assignments{};
    dispatcher_ = std::make_unique<live::FrameDispatcher>(
        model_, live::DispatcherConfig::fromSettings(*store_, messages), assignments, *this);
    dispatcher_->setPhysical(plottedPhysical());
    labelGrid(assignments);
    feed_ = std::make_unique<live::TraceRowFeed>(
        live::TraceFeedConfig::fromSettings(*store_, model_.get(), deps_.desktop));
    traceModel_ = deps_.traceModel ? deps_.traceModel : makeTraceModel(*store_, model_.get());
    isoTp_.isoTpInit();
}

LiveHub::~LiveHub() { stream_.dispose(); }

std::shared_ptr<live::TraceModel> LiveHub::makeTraceModel(const settings::SettingsStore& store,
                                                          const db::ParameterCanObj* model) {
    return std::make_shared<live::TraceModel>(
        model ? model->hexIds : std::vector<std::string>{},
        live::buildFilterList(store, model ? model->headers.size() : 0), traceOptions(store));
}

void LiveHub::start() {
    if (started_ || !port_) return;
    started_ = true;
    // A new link: its rows go after those of an earlier one in the shared trace.
    traceModel_->beginSession();
    lastChunkMillis_ = pipelineMillis();
    port_->write(link::cmd::applGreetingToday(*store_));
    // One hub per connection: a reconnect builds a new hub, which takes the stream over.
    connect(port_->inputStream(), &ByteStream::chunk, this, &LiveHub::onChunk);
    connect(port_->inputStream(), &ByteStream::error, this,
            [this](const QString& text) { Q_EMIT toast(texts::kSerialBuffer + text, 3); });
    connect(port_, &ApplPort::transportClosed, this, &LiveHub::finish);
    startTimers();
    QTimer::singleShot(kGreetingTimeoutMs, this, [this] {
        if (records_ > 0 || boxGreeted() || restarting_) return;
        noAnswer_ = true;
        Q_EMIT noAnswerFromBox(texts::kNoAnswer);
    });
}

void LiveHub::startPeer() {
    if (started_) return;
    started_ = true;
    startTimers();
}

void LiveHub::onPeerText(const QByteArray& text) {
    if (finished_ || !dispatcher_) return;
    nowMillis_ = pipelineMillis();
    if (cards_) cards_->onChunk();
    const QDateTime midnight(QDate::currentDate(), QTime(0, 0));
    dispatcher_->buildmessage(std::string_view(text.constData(), std::size_t(text.size())),
                              midnight.toMSecsSinceEpoch() * 1000);
}

void LiveHub::flushMirror(bool force) {
    if (auto text = feed_->flushMirror(nowMillis_, force))
        Q_EMIT mirrorText(QByteArray::fromStdString(*text));
}

void LiveHub::startTimers() {
    repaint_ = new QTimer(this);
    connect(repaint_, &QTimer::timeout, this, [this] {
        nowMillis_ = pipelineMillis();
        if (traceModel_->flushPending(nowMillis_)) traceDirty_ = true;
        flushMirror(false);
        Q_EMIT repaintTick();
    });
    repaint_->start(kRepaintMs);
    second_ = new QTimer(this);
    connect(second_, &QTimer::timeout, this, &LiveHub::everySecond);
    second_->start(1000);
    lastRateAt_ = std::chrono::steady_clock::now();
}

void LiveHub::onChunk(const QByteArray& bytes) {
    if (restarting_ || finished_) return;
    if (cards_) cards_->onChunk();
    nowMillis_ = pipelineMillis();
    lastChunkMillis_ = nowMillis_;
    if (quiet_) {
        quiet_ = false;
        Q_EMIT quietChanged(false);
    }
    if (stream_.onComingData(std::span<const std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()))))
        // Everything that arrived whole is handed on now; only a partial record waits.
        stream_.flush();
    if (!startupHandled_ && stream_.startupDone()) afterStartup();
}

void LiveHub::finish() {
    if (finished_) return;
    if (!restarting_) stream_.flush();
    finished_ = true;
    // The screens let go of a finished hub before it is deleted: a tick in between would reach
    // a page that no longer has it (and an idle link would restart the page).
    if (repaint_) repaint_->stop();
    if (second_) second_->stop();
    flushMirror(true);
    if (traceModel_->flushPending(pipelineMillis() + 1000)) traceDirty_ = true;
    Q_EMIT repaintTick();
    Q_EMIT finished();
}

void LiveHub::afterStartup() {
    startupHandled_ = true;
    const auto& outcome = check_.outcome();
    if (outcome.boxInfo) takeBoxInfo(*outcome.boxInfo);
    for (const auto& c : outcome.commands)
        if (port_) port_->write(c);
    if (!outcome.toast.empty()) Q_EMIT toast(QString::fromStdString(outcome.toast), 3);
}

void LiveHub::onJunk(std::span<const std::uint8_t> bytes) {
    // Only while no greeting came: a greeting answered between streamed records (a serial link
    // that kept streaming across our restart) still makes the box known.
    if (boxGreeted() || bytes.size() < greeting_.size() + link::kBoxInfoBlockSize) return;
    auto at = link::findBoxGreeting(bytes, greeting_);
    if (!at || bytes.size() - *at - greeting_.size() < link::kBoxInfoBlockSize) return;
    auto info = link::parseBoxInfo(bytes.subspan(*at + greeting_.size(), link::kBoxInfoBlockSize));
    if (!info) return;
    greetingBytes_ += greeting_.size() + link::kBoxInfoBlockSize;
    if (port_) port_->write(link::cmd::startSending(link::startChannelText(*store_)));
    takeBoxInfo(*info);
}

void LiveHub::takeBoxInfo(const link::BoxInfo& info) {
    boxInfo_ = info;
    noAnswer_ = false;
    link::storeBoxInfo(info, *store_);
    Q_EMIT boxInfoReceived(info);
}

void LiveHub::onRecord(const link::FoundRecord& r) {
    if (restarting_) return;
    const std::uint32_t id = r.identifier;
    if (!link::isStatusIdentifier(id)) {
        ++records_;
        countSeen(id);
    }
    dispatcher_->onRecord(r);
}

void LiveHub::countSeen(std::uint32_t id) {
    if (id < seenSmall_.size()) {
        if (!seenSmall_.test(id)) seenSmall_.set(id), ++seenCount_;
    } else if (seenLarge_.insert(id).second) {
        ++seenCount_;
    }
}

void LiveHub::onHomeEvent(const live::HomeEvent& e) {
    if (restarting_) return;
    std::visit(
        [this](const auto& ev) {
            using T = std::decay_t<decltype(ev)>;
            if constexpr (std::is_same_v<T, live::IconEvent>) {
                if (icon_) icon_(ev);
            } else if constexpr (std::is_same_v<T, live::TraceFrameEvent>) {
                onTraceFrame(ev);
            } else if constexpr (std::is_same_v<T, live::SubscribeTraceEvent>) {
                ++records_;
                // The peer's lines are messages seen as much as the box's records are.
                countSeen(ev.identifier);
                live::TraceFeedResult r = feed_->onSubscribeLine(ev);
                if (r.entry && traceModel_->addLive(std::move(*r.entry), nowMillis_))
                    traceDirty_ = true;
            } else if constexpr (std::is_same_v<T, live::BoxInfoEvent>) {
                // A greeting record: the box restarted. Its next configuration request is
                // answered again, and its clock started over.
                configRequest_.onBoxGreetedAgain();
                traceModel_->beginSession();
                std::array<std::uint8_t, link::kBoxInfoBlockSize> block{};
                auto s = ev.block.span();
                std::copy(s.begin(), s.end(), block.begin());
                if (auto info = link::parseBoxInfo(block)) takeBoxInfo(*info);
            } else if constexpr (std::is_same_v<T, live::BottomBarEvent>) {
                if (bottomBar_) bottomBar_(ev);
            } else if constexpr (std::is_same_v<T, live::QevInfoEvent>) {
                trace::TraceRow row = live::qevInfoRow(ev.data.span());
                QStringList list;
                for (const auto& f : row) list << QString::fromStdString(f);
                infoRows_.push_back(list);
                Q_EMIT qevInfo(list);
            } else if constexpr (std::is_same_v<T, live::DiagnosticEvent>) {
                isoTp_.IsoTp_receive(ev.data.span());
                if (auto payload = isoTp_.takeFinishedPayload())
                    Q_EMIT diagnosticPayload(bytesOf(*payload));
            } else if constexpr (std::is_same_v<T, live::BusStateEvent>) {
                const std::uint8_t report[4] = {ev.channel, ev.state, ev.code, ev.counter};
                if (auto text = live::busStateText(report)) {
                    lastNotice_ = QString::fromStdString(*text);
                    Q_EMIT busStateNotice(lastNotice_);
                }
            } else if constexpr (std::is_same_v<T, live::FlashEvent>) {
                lastFlash_ = ev;
                Q_EMIT flashEvent(ev.statusIdentifier, bytesOf(ev.data.span()));
            } else if constexpr (std::is_same_v<T, live::RestartEvent>) {
                restart();
            } else if constexpr (std::is_same_v<T, live::ConfigRequestEvent>) {
                onConfigRequest();
            } else if constexpr (std::is_same_v<T, live::RedrawEvent>) {
                Q_EMIT redrawRequested();
            }
        },
        e);
}

void LiveHub::onTraceFrame(const live::TraceFrameEvent& ev) {
    // Copied by value (no allocation) to carry the time of this trace session.
    live::TraceFrameEvent shown = ev;
    shown.timestampMicros = traceModel_->sessionTime(ev.timestampMicros, nowMillis_);
    live::TraceFeedResult r = feed_->onTraceFrame(shown, nowMillis_);
    if (r.entry && traceModel_->addLive(std::move(*r.entry), nowMillis_)) traceDirty_ = true;
    if (r.notification)
        Q_EMIT desktopNotification(QString::fromStdString(*r.notification),
                                   QString::fromStdString(r.copyText.value_or("")));
    if (r.receiveErrorNotice) Q_EMIT floatingNotice(QString::fromStdString(*r.receiveErrorNotice));
    if (r.mirrorFlush && !r.mirrorFlush->empty())
        Q_EMIT mirrorText(QByteArray::fromStdString(*r.mirrorFlush));
}

void LiveHub::onElementEvent(const live::ElementEvent& e) {
    if (element_) element_(e);
}

void LiveHub::onCommand(const std::string& command) {
    if (port_) port_->write(command);
}

void LiveHub::onBoxSettings(std::span<const std::uint8_t, 64> block) {
    auto sync = link::applyBoxSettings(block, *store_);
    if (!sync.variantChanged) return;
    for (const auto& c : sync.commands)
        if (port_) port_->write(c);
    restart();
}

void LiveHub::onCardFrame(int messageIndex, std::span<const std::uint8_t> buffer) {
    if (cards_ && cards_->updateCard(messageIndex, buffer)) cardsDirty_ = true;
}

void LiveHub::onStatisticsChanged(unsigned cells) { statisticsDirty_ |= cells; }

void LiveHub::restart() {
    if (restarting_) return;
    restarting_ = true;
    // The page that gets the request goes away: nothing after it is dispatched.
    stream_.dispose();
    QTimer::singleShot(0, this, [this] { Q_EMIT restartRequested(); });
}

void LiveHub::onConfigRequest() {
    link::ConfigRequestInput input;
    input.portExists = port_ != nullptr;
    if (deps_.selectedDatabase) input.database = deps_.selectedDatabase();
    auto decision = configRequest_.onConfigRequest(input, *store_);
    if (decision.saveSettingsFile && deps_.saveSettingsFile) deps_.saveSettingsFile();
    if (decision.send && port_) port_->write(bytesOf(decision.block));
}

void LiveHub::everySecond() {
    auto now = std::chrono::steady_clock::now();
    double seconds = std::chrono::duration<double>(now - lastRateAt_).count();
    if (seconds > 0) rate_ = double(records_ - lastRecords_) / seconds;
    lastRecords_ = records_;
    lastRateAt_ = now;
    qint64 waiting = port_ ? port_->pendingInputBytes() : 0;
    behind_ = waiting > kBehindBytes ? waiting : 0;
    if (port_ && !finished_ && !restarting_ && !quiet_ &&
        pipelineMillis() - lastChunkMillis_ >= kQuietMs) {
        quiet_ = true;
        Q_EMIT quietChanged(true);
    }
    if (!cards_) return;
    live::CardTimerResult t = cards_->tick();
    if (t.linkIdle) Q_EMIT linkIdle();
    if (!t.repaintCards.empty()) {
        cardsDirty_ = true;
        Q_EMIT cardsActivity(t.repaintCards);
    }
}

bool LiveHub::takeCardsDirty() {
    bool d = cardsDirty_;
    cardsDirty_ = false;
    return d;
}

unsigned LiveHub::takeStatisticsDirty() {
    unsigned d = statisticsDirty_;
    statisticsDirty_ = 0;
    return d;
}

void LiveHub::onBottomBarPress(int entry, std::int64_t lastValue) {
    dispatcher_->onBottomBarPress(entry, lastValue);
}

void LiveHub::setShowPhysical(bool on) {
    showPhysical_ = on && deps_.physical && cards_;
    if (cards_) cards_->setShowPhysical(showPhysical_);
    dispatcher_->setPhysical(plottedPhysical());
}

void LiveHub::setAssignments(const live::Assignments& assignments) {
    dispatcher_->setAssignments(assignments);
    labelGrid(assignments);
    statisticsDirty_ = 0x3F;
}

void LiveHub::labelGrid(const live::Assignments& assignments) {
    auto& cells = dispatcher_->statistics().cells();
    for (std::size_t c = 0; c < cells.size(); ++c) {
        cells[c].label.clear();
        cells[c].valueTable.clear();
        const auto& ref = assignments.grid[c];
        if (!ref || !model_) continue;
        auto names = live::fieldNames(*model_, std::size_t(ref->first));
        if (std::size_t(ref->second) >= names.size()) continue;
        cells[c].label = names[std::size_t(ref->second)];
        auto table = deps_.valueTables.find(cells[c].label);
        if (table != deps_.valueTables.end())
            cells[c].valueTable = {table->second.begin(), table->second.end()};
    }
}

bool LiveHub::send(const QByteArray& command) {
    if (!port_ || !port_->hasTransport()) return false;
    port_->write(command);
    return true;
}

live::StatusLine statusLineOf(const LiveHub& hub) {
    live::StatusLine s;
    s.records = hub.records();
    s.recordsPerSecond = hub.recordsPerSecond();
    s.busLoadPercent = hub.busLoad().percent();
    s.messagesSeen = hub.messagesSeen();
    s.resyncBytes = hub.skippedBytes();
    s.connected = hub.boxGreeted();
    s.noAnswer = hub.noAnswer();
    s.behindBytes = std::uint64_t(hub.behindBytes());
    s.notice = hub.lastNotice().toStdString();
    s.quietBus = hub.quietBus();
    if (const auto& info = hub.boxInfo()) {
        s.firmwareVersion = info->firmwareVersion;
        s.hardwareVersion = info->hardwareVersion;
    }
    return s;
}

}  // namespace brenox::app

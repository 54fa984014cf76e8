/*
 * Runs one live connection, turning incoming bytes into what the screens show. A chunk goes
 * through stream_ to onRecord and the dispatcher, whose events come back to this object and update
 * cards, icons, trace, plots and status, or leave through SessionOutput. The owner calls start or
 * startPeer once, feeds onChunk or onPeerText, drives tick and everySecond, and ends with finish.
 * Entry points refresh nowMillis_ first, and the callbacks beneath them use that shared time. A
 * restart is final for the object: it drops further input and asks the owner to build anew.
 */
#include "brenox/session/live_session.h"

#include <chrono>

#include "brenox/db/database_selection.h"
#include "brenox/link/commands.h"
#include "brenox/link/record.h"
#include "brenox/link/settings_sync.h"
#include "brenox/live/trace_filter.h"
#include "brenox/trace/trace_row.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"

namespace brenox::session {

namespace keys = settings::keys;

namespace {

// A view on the same bytes, not a copy, so it must not outlive them. The length is explicit, so
// zero bytes inside a block survive.
std::string_view textOf(std::span<const std::uint8_t> s) {
    return {reinterpret_cast<const char*>(s.data()), s.size()};
}

// Monotonic, so setting the system clock cannot upset the timeouts. Its starting point is
// arbitrary, and only differences between two readings mean anything.
Clock steadyClock() {
    return [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
}

// Read once when the model is made; a later change of these settings does not reach a model that
// already exists.
live::TraceViewOptions traceOptions(const settings::SettingsStore& store) {
    live::TraceViewOptions o;
    o.perIdentifier = store.boolOr(keys::kToogleScrollMode, false);
    o.deltaTime = store.boolOr(keys::kToogleTimeMode, false);
    o.row.lin = db::isLinVariant(store);
    o.row.linBaud = int(store.intOr(keys::kLinBaudrate, trace::kDefaultLinBaud));
    return o;
}

}  // namespace

// A null model is allowed and gives a trace without identifiers and a filter list for no messages.
std::shared_ptr<live::TraceModel> makeTraceModel(const settings::SettingsStore& store,
                                                 const db::ParameterCanObj* model) {
    return std::make_shared<live::TraceModel>(
        model ? model->hexIds : std::vector<std::string>{},
        live::buildFilterList(store, model ? model->headers.size() : 0), traceOptions(store));
}

// The config parameter is moved from here, so the later initialisers read config_. Members are
// initialised in the order of their declaration, so those that use config_ or store_ must be
// declared after them. Icon and bottom bar states passed in by the owner are shared; otherwise the
// session makes its own.
LiveSession::LiveSession(settings::SettingsStore& store, SessionConfig config, SessionOutput& out)
    : store_(store),
      config_(std::move(config)),
      out_(out),
      clock_(config_.clock ? config_.clock : steadyClock()),
      check_(store_),
      greeting_(link::boxGreeting(store_)),
      isoTp_(diag::isoTpVariantOf(store_)),
      sendTarget_(live::sendTargetOf(store_)),
      icons_(config_.icons ? config_.icons : std::make_shared<viz::IconPanelState>()),
      bottomBar_(config_.bottomBar ? config_.bottomBar : std::make_shared<viz::BottomBarState>()) {
    const auto& model = config_.model;
    stream_.setStartupCheck(check_.handOver());
    // Both sinks capture a plain this, so the session must stay at one address while the stream
    // can call them.
    stream_.setSink([this](const link::FoundRecord& r) { onRecord(r); });
    stream_.setJunkSink([this](std::span<const std::uint8_t> bytes) { onJunk(bytes); });
    const std::size_t messages = model ? model->headers.size() : 0;
    if (model) {
        // One identifier list for the scan and the dispatcher: the model's messages in order.
        stream_.setIdentifiers(link::IdentifierIndex(model->messageIds));
        const bool hex = store_.boolOr(keys::kIntegerHex, true);
        cards_ = std::make_unique<live::CardsState>(model, config_.valueTables, hex);
        cards_->setLinStartValues(sendTarget_.linVariant);
        // Needs both the scaling data and the setting; without the data the stored wish has no
        // effect.
        showPhysical_ = config_.physical && store_.boolOr(live::kPhysicalValuesKey, false);
        if (config_.physical) cards_->setPhysical(config_.physical, showPhysical_);
        std::vector<std::string> tableNames;
        for (const auto& entry : config_.valueTables) tableNames.push_back(entry.first);
        // Runs before Assignments::fromSettings reads the same store, so cells that it assigns
        // there are picked up.
        live::assignGridCells(store_, *model, tableNames);
    }
    live::Assignments assignments =
        model ? live::Assignments::fromSettings(store_, *model) : live::Assignments{};
    dispatcher_ = std::make_unique<live::FrameDispatcher>(
        model, live::DispatcherConfig::fromSettings(store_, messages), assignments,
        static_cast<live::DispatchSink&>(*this));
    // Must follow the block that sets showPhysical_, so the plots start in the same mode as the
    // cards.
    dispatcher_->setPhysical(plottedPhysical());
    labelGrid(assignments);
    feed_ = std::make_unique<live::TraceRowFeed>(
        live::TraceFeedConfig::fromSettings(store_, model.get(), config_.desktop));
    // A trace model handed in by the owner is kept, so its rows can outlast this session.
    traceModel_ = config_.traceModel ? config_.traceModel : makeTraceModel(store_, model.get());
    isoTp_.isoTpInit();
}

// The sinks point at this object, so the stream is shut down before the members they use are
// destroyed.
LiveSession::~LiveSession() { stream_.dispose(); }

// Only the first call counts, and startPeer shares the flag, so a session is started one way or
// the other.
void LiveSession::start() {
    if (started_) return;
    started_ = true;
    // A new link: its rows go after those of an earlier one in the shared trace.
    traceModel_->beginSession();
    nowMillis_ = clock_();
    // The three timers share one starting point. Left at zero, they would make the greeting
    // timeout and the quiet notice fire at once.
    startedAt_ = lastChunkMillis_ = lastRateAt_ = nowMillis_;
    greetingWatch_ = config_.boxLink;
    out_.send(link::cmd::applGreetingToday(store_));
}

// A peer sends text lines and no greeting, so there is no greeting sent, no timeout and no new
// trace session.
void LiveSession::startPeer() {
    if (started_) return;
    started_ = true;
    nowMillis_ = lastRateAt_ = clock_();
}

void LiveSession::onPeerText(std::string_view text, std::int64_t midnightMicros) {
    if (finished_) return;
    nowMillis_ = clock_();
    if (cards_) cards_->onChunk();
    // Peer text skips stream_ and goes straight to the dispatcher, so it is not counted in
    // onRecord but when its SubscribeTraceEvent comes back.
    dispatcher_->buildmessage(text, midnightMicros);
}

void LiveSession::onChunk(std::span<const std::uint8_t> bytes) {
    if (restarting_ || finished_) return;
    if (cards_) cards_->onChunk();
    // Set before the bytes are parsed, because the callbacks that run during parsing stamp their
    // rows with it.
    nowMillis_ = clock_();
    lastChunkMillis_ = nowMillis_;
    // Any bytes end the quiet state, even ones that hold no valid record.
    if (quiet_) {
        quiet_ = false;
        out_.quietChanged(false);
    }
    if (stream_.onComingData(bytes))
        // Everything that arrived whole is handed on now; only a partial record waits.
        stream_.flush();
    // Handled once, after the chunk that completed the startup exchange.
    if (!startupHandled_ && stream_.startupDone()) afterStartup();
}

void LiveSession::finish() {
    if (finished_) return;
    // Flushed before finished_ is set, so the last record is still passed on. After a restart the
    // stream is already disposed and must be left alone.
    if (!restarting_) stream_.flush();
    finished_ = true;
    greetingWatch_ = false;
    nowMillis_ = clock_();
    flushMirror(true);
    // Rows held back for the refresh pace are shown now: nothing follows them.
    if (traceModel_->flushPending(nowMillis_ + 1000)) traceDirty_ = true;
}

// Does the paced work between chunks: trace rows that are due, mirror text and the greeting
// timeout.
void LiveSession::tick() {
    nowMillis_ = clock_();
    if (traceModel_->flushPending(nowMillis_)) traceDirty_ = true;
    flushMirror(false);
    if (greetingWatch_ && nowMillis_ - startedAt_ >= kGreetingTimeoutMs) greetingTimeoutPassed();
}

void LiveSession::greetingTimeoutPassed() {
    if (!greetingWatch_) return;
    // Cleared first, so the missing answer is reported at most once.
    greetingWatch_ = false;
    // A box that already streams records has answered, even if its greeting never came.
    if (records_ == 0 && !boxGreeted() && !restarting_ && !finished_) {
        noAnswer_ = true;
        out_.noAnswer();
    }
}

void LiveSession::everySecond(std::int64_t pendingInputBytes) {
    nowMillis_ = clock_();
    const std::int64_t elapsed = nowMillis_ - lastRateAt_;
    // Divides by the time that really passed: 250 records in 1250 ms give 200 per second. If no
    // time has passed, the previous rate stands, which avoids a division by zero.
    if (elapsed > 0) rate_ = double(records_ - lastRecords_) * 1000.0 / double(elapsed);
    lastRecords_ = records_;
    lastRateAt_ = nowMillis_;
    // A small backlog is reported as zero; above kBehindBytes the full amount is shown.
    behind_ = pendingInputBytes > kBehindBytes ? pendingInputBytes : 0;
    // Reported once per silence: quiet_ blocks a repeat until onChunk clears it. A peer session is
    // left out because onPeerText does not update lastChunkMillis_.
    if (config_.boxLink && started_ && !finished_ && !restarting_ && !quiet_ &&
        nowMillis_ - lastChunkMillis_ >= kQuietMs) {
        quiet_ = true;
        out_.quietChanged(true);
    }
    // Rate and quiet state come before this return because they also apply without a database,
    // when there are no cards.
    if (!cards_) return;
    live::CardTimerResult t = cards_->tick();
    if (t.linkIdle) {
        // A quiet bus is normal: the sleep entry shows it, nothing restarts.
        if (linkIdle_.onLinkIdle().sleepEntryOn) bottomBar_->setSleep(true);
        bottomBarDirty_ = true;
        out_.linkIdle();
    }
    if (!t.repaintCards.empty()) {
        cardsDirty_ = true;
        out_.cardsActivity(t.repaintCards);
    }
}

void LiveSession::flushMirror(bool force) {
    if (auto text = feed_->flushMirror(nowMillis_, force)) out_.mirrorText(*text);
}

void LiveSession::afterStartup() {
    // Set before anything is sent, so the steps below cannot run twice.
    startupHandled_ = true;
    const auto& outcome = check_.outcome();
    if (outcome.boxInfo) takeBoxInfo(*outcome.boxInfo);
    for (const auto& c : outcome.commands) out_.send(c);
    if (!outcome.toast.empty()) out_.toast(outcome.toast, 3);
}

void LiveSession::onJunk(std::span<const std::uint8_t> bytes) {
    // Only while no greeting came: a greeting answered between streamed records (a serial link
    // that kept streaming across our restart) still makes the box known.
    if (boxGreeted() || bytes.size() < greeting_.size() + link::kBoxInfoBlockSize) return;
    auto at = link::findBoxGreeting(bytes, greeting_);
    // The first test ensures room for a greeting and its block, but the greeting may start late in
    // the bytes. This one makes sure that the whole block follows it before subspan cuts it out.
    if (!at || bytes.size() - *at - greeting_.size() < link::kBoxInfoBlockSize) return;
    auto info = link::parseBoxInfo(bytes.subspan(*at + greeting_.size(), link::kBoxInfoBlockSize));
    if (!info) return;
    greetingBytes_ += greeting_.size() + link::kBoxInfoBlockSize;
    // Sent before the box is announced, so the request for data is already out when the owner
    // reacts to the box information.
    if (config_.boxLink) out_.send(link::cmd::startSending(link::startChannelText(store_)));
    takeBoxInfo(*info);
}

// The startup exchange, a greeting among junk bytes and a greeting record all end here. The store
// is updated before the owner is told, so the owner reads the new values there.
void LiveSession::takeBoxInfo(const link::BoxInfo& info) {
    boxInfo_ = info;
    noAnswer_ = false;
    link::storeBoxInfo(info, store_);
    out_.boxInfoReceived(info);
}

void LiveSession::onRecord(const link::FoundRecord& r) {
    if (restarting_) return;
    // Status records are not bus traffic, so they stay out of the rate and the count of messages
    // seen, but they are still dispatched.
    if (!link::isStatusIdentifier(r.identifier)) {
        ++records_;
        countSeen(r.identifier);
    }
    dispatcher_->onRecord(r);
}

// Counts different identifiers, each once. Small ones take a bit in a fixed table, so the frequent
// case needs no allocation; larger ones go into a set, where insert tells whether the identifier
// is new.
void LiveSession::countSeen(std::uint32_t id) {
    if (id < seenSmall_.size()) {
        if (!seenSmall_.test(id)) seenSmall_.set(id), ++seenCount_;
    } else if (seenLarge_.insert(id).second) {
        ++seenCount_;
    }
}

void LiveSession::onHomeEvent(const live::HomeEvent& e) {
    // A chunk may hold more records after the one that caused a restart; their events end here.
    if (restarting_) return;
    std::visit(
        [this](const auto& ev) {
            using T = std::decay_t<decltype(ev)>;
            if constexpr (std::is_same_v<T, live::IconEvent>) {
                onIconEvent(ev);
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
                // The block is zero-filled first, so a shorter event leaves zeros at its end. The
                // copy relies on the event holding no more than kBoxInfoBlockSize bytes.
                std::array<std::uint8_t, link::kBoxInfoBlockSize> block{};
                auto s = ev.block.span();
                std::copy(s.begin(), s.end(), block.begin());
                if (auto info = link::parseBoxInfo(block)) takeBoxInfo(*info);
            } else if constexpr (std::is_same_v<T, live::BottomBarEvent>) {
                if (config_.model &&
                    bottomBar_->updateBottomNav(*config_.model, ev.messageIndex, ev.buffer.span()))
                    bottomBarDirty_ = true;
            } else if constexpr (std::is_same_v<T, live::QevInfoEvent>) {
                infoRows_.push_back(live::qevInfoRow(ev.data.span()));
                out_.qevInfo(infoRows_.back());
            } else if constexpr (std::is_same_v<T, live::DiagnosticEvent>) {
                // A diagnostic message can span several frames. Each is fed in, and a payload
                // comes out only when one is complete.
                isoTp_.IsoTp_receive(ev.data.span());
                if (auto payload = isoTp_.takeFinishedPayload()) out_.diagnosticPayload(*payload);
            } else if constexpr (std::is_same_v<T, live::BusStateEvent>) {
                const std::uint8_t report[4] = {ev.channel, ev.state, ev.code, ev.counter};
                if (auto text = live::busStateText(report)) {
                    // Kept as well as sent, because statusLine goes on showing the last notice.
                    lastNotice_ = *text;
                    out_.busStateNotice(lastNotice_);
                }
            } else if constexpr (std::is_same_v<T, live::FlashEvent>) {
                lastFlash_ = ev;
                out_.flashEvent(ev.statusIdentifier, ev.data.span());
            } else if constexpr (std::is_same_v<T, live::RestartEvent>) {
                restart();
            } else if constexpr (std::is_same_v<T, live::ConfigRequestEvent>) {
                onConfigRequest();
            } else if constexpr (std::is_same_v<T, live::RedrawEvent>) {
                out_.redrawRequested();
            }
        },
        e);
}

void LiveSession::onIconEvent(const live::IconEvent& ev) {
    if (!config_.model) return;
    auto update =
        icons_->onIconEvent(*config_.model, ev.messageIndex, ev.fieldIndex, ev.buffer.span(),
                            sendTarget_);
    // An icon event is the sign of life that takes back the sleep entry set in everySecond.
    if (linkIdle_.onIconEvent()) {
        bottomBar_->setSleep(false);
        bottomBarDirty_ = true;
    }
    if (update.changed) iconsDirty_ = true;
    if (update.resend && config_.boxLink) out_.send(*update.resend);
}

void LiveSession::onTraceFrame(const live::TraceFrameEvent& ev) {
    // Copied by value (no allocation) to carry the time of this trace session.
    live::TraceFrameEvent shown = ev;
    shown.timestampMicros = traceModel_->sessionTime(ev.timestampMicros, nowMillis_);
    // One frame can yield a row, a notification, a notice and mirror text in any combination, so
    // each is tested by itself.
    live::TraceFeedResult r = feed_->onTraceFrame(shown, nowMillis_);
    if (r.entry && traceModel_->addLive(std::move(*r.entry), nowMillis_)) traceDirty_ = true;
    if (r.notification) out_.desktopNotification(*r.notification, r.copyText.value_or(""));
    if (r.receiveErrorNotice) out_.floatingNotice(*r.receiveErrorNotice);
    if (r.mirrorFlush && !r.mirrorFlush->empty()) out_.mirrorText(*r.mirrorFlush);
}

void LiveSession::onElementEvent(const live::ElementEvent& e) {
    if (const auto* c = std::get_if<live::ChartPointEvent>(&e)) {
        // The plot states are null until attachPlots is called; points that arrive before then are
        // dropped.
        if (charts_) charts_->onPoint(*c);
    } else if (const auto* g = std::get_if<live::GaugeEvent>(&e)) {
        if (dashboard_) dashboard_->onGauge(*g);
    }
}

void LiveSession::onCommand(const std::string& command) {
    // Without a box link there is nobody to command, so the text is dropped.
    if (config_.boxLink) out_.send(command);
}

void LiveSession::onBoxSettings(std::span<const std::uint8_t, 64> block) {
    auto sync = link::applyBoxSettings(block, store_);
    // Other settings only land in the store. A changed variant makes the identifiers and cards
    // built in the constructor obsolete, so the commands go out first and then the session asks to
    // be rebuilt.
    if (!sync.variantChanged) return;
    if (config_.boxLink)
        for (const auto& c : sync.commands) out_.send(c);
    restart();
}

void LiveSession::onCardFrame(int messageIndex, std::span<const std::uint8_t> buffer) {
    if (cards_ && cards_->updateCard(messageIndex, buffer)) cardsDirty_ = true;
}

void LiveSession::restart() {
    if (restarting_) return;
    // Set before the stream is disposed. This can run inside the stream's own callback, and the
    // flag makes onRecord and onHomeEvent drop whatever still arrives on the way out.
    restarting_ = true;
    // The owner rebuilds: nothing after the request is dispatched.
    stream_.dispose();
    out_.restartRequested();
}

void LiveSession::onConfigRequest() {
    link::ConfigRequestInput input;
    input.portExists = config_.boxLink;
    if (config_.selectedDatabase) input.database = config_.selectedDatabase();
    auto decision = configRequest_.onConfigRequest(input, store_);
    if (decision.saveSettingsFile) out_.saveSettingsFile();
    // The block is binary and goes out through the text interface; textOf keeps its full length.
    if (decision.send && config_.boxLink) out_.send(textOf(decision.block));
}

void LiveSession::onBottomBarPress(int entry, std::int64_t lastValue) {
    dispatcher_->onBottomBarPress(entry, lastValue);
}

void LiveSession::setShowPhysical(bool on) {
    // Stays off without scaling data or cards, whatever the caller asks. Cards and dispatcher are
    // then both updated, so cards and plots show the same kind of value.
    showPhysical_ = on && config_.physical && cards_;
    if (cards_) cards_->setShowPhysical(showPhysical_);
    dispatcher_->setPhysical(plottedPhysical());
}

void LiveSession::setAssignments(const live::Assignments& assignments) {
    dispatcher_->setAssignments(assignments);
    labelGrid(assignments);
    // Sets the six lowest bits together, so the statistics are redrawn with their new labels even
    // if no new value arrives.
    statisticsDirty_ = 0x3F;
}

void LiveSession::attachPlots(std::shared_ptr<viz::ChartPageState> charts,
                              std::shared_ptr<viz::DashboardState> dashboard) {
    charts_ = std::move(charts);
    dashboard_ = std::move(dashboard);
}

// Each cell is cleared before the tests, so one that lost its assignment keeps no old label. The
// grid in assignments needs an entry for each cell.
void LiveSession::labelGrid(const live::Assignments& assignments) {
    auto& cells = dispatcher_->statistics().cells();
    for (std::size_t c = 0; c < cells.size(); ++c) {
        cells[c].label.clear();
        cells[c].valueTable.clear();
        const auto& ref = assignments.grid[c];
        if (!ref || !config_.model) continue;
        auto names = live::fieldNames(*config_.model, std::size_t(ref->first));
        // An assignment may refer to a field that the loaded database does not have; the cell then
        // stays blank.
        if (std::size_t(ref->second) >= names.size()) continue;
        cells[c].label = names[std::size_t(ref->second)];
        // Value tables are found by field name, so the label doubles as the lookup key.
        auto table = config_.valueTables.find(cells[c].label);
        if (table != config_.valueTables.end())
            cells[c].valueTable = {table->second.begin(), table->second.end()};
    }
}

// A snapshot of values already kept, cheap enough to take at each refresh. The version fields keep
// their defaults until a box has sent its information.
live::StatusLine LiveSession::statusLine() const {
    live::StatusLine s;
    s.records = records_;
    s.recordsPerSecond = rate_;
    s.busLoadPercent = feed_->busLoad().percent();
    s.messagesSeen = seenCount_;
    s.resyncBytes = skippedBytes();
    s.connected = boxGreeted();
    s.noAnswer = noAnswer_;
    s.behindBytes = std::uint64_t(behind_);
    s.notice = lastNotice_;
    s.quietBus = quiet_;
    if (boxInfo_) {
        s.firmwareVersion = boxInfo_->firmwareVersion;
        s.hardwareVersion = boxInfo_->hardwareVersion;
    }
    return s;
}

}  // namespace brenox::session

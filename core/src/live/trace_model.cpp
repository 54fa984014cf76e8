#include "brenox/live/trace_model.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "brenox/trace/trace.h"

namespace brenox::live {
namespace {

constexpr std::int64_t kRefreshMillis = 500;
constexpr std::size_t kGridCutBack = 300;
constexpr std::size_t kBrowseRows = 200;

std::uint32_t hexNumber(std::string_view s) {
    std::uint32_t v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v, 16);
    return v;
}

std::string keyText(const TraceEntry& e) {
    if (e.verbatim && e.verbatim->size() > field::kIdentifier)
        return (*e.verbatim)[field::kIdentifier];
    std::string s = "0x";
    appendIdentifierHex(s, e.frame.identifier);
    if (!(e.frame.flags & kFrameFromFile)) {
        s += e.frame.received() ? "(RX" : "(TX";
        s += e.frame.channel() ? "1)" : "0)";
    }
    return s;
}

int minuteOf(const std::string& time) {
    if (time.size() < 5) return 0;
    return (time[3] - '0') * 10 + (time[4] - '0');
}

constexpr std::uint32_t kSmallIds = kSmallIdentifiers;

std::int64_t deltaOfDay(const TraceEntry& e) {
    if (e.verbatim) return 0;
    constexpr std::int64_t kDay = 86'400'000'000LL;
    std::int64_t t = e.frame.deltaMicros % kDay;
    return t < 0 ? t + kDay : t;
}

}  // namespace

TraceModel::TraceModel(std::vector<std::string> identifiers, std::vector<std::string> flags,
                       TraceViewOptions options)
    : options_(std::move(options)),
      ids_(std::move(identifiers)),
      scrollSetting_(options_.perIdentifier) {
    smallPos_.assign(kSmallIds, -1);
    for (std::size_t i = 0; i < ids_.size(); ++i) {
        const std::uint32_t id = hexNumber(ids_[i]);
        if (idPos_.try_emplace(id, i).second && id < kSmallIds)
            smallPos_[id] = static_cast<std::int32_t>(i);
    }
    smallKeys_.assign(std::size_t{kSmallIds} << 3, -1);
    setFlags(std::move(flags));
}

void TraceModel::setFlags(std::vector<std::string> flags) {
    flags_ = std::move(flags);
    if (flags_.size() > ids_.size()) flags_.resize(ids_.size());
    setFlagCache();
    ++filterGeneration_;
    index_.reset();
}

bool TraceModel::setFilterIndex(TraceFilterIndex index) {
    if (index.cancelled || index.generation != filterGeneration_ ||
        index.epoch != memory_.epoch())
        return false;
    index_ = std::move(index);
    return true;
}

void TraceModel::setFlagCache() {
    shownFlag_.resize(flags_.size());
    for (std::size_t i = 0; i < flags_.size(); ++i) shownFlag_[i] = flags_[i] == "1";
}

TraceModel::KeyState* TraceModel::findKey(std::uint64_t key) {
    return const_cast<KeyState*>(std::as_const(*this).findKey(key));
}

const TraceModel::KeyState* TraceModel::findKey(std::uint64_t key) const {
    std::int64_t slot = -1;
    if (const std::int64_t small = smallKeyIndex(key); small >= 0) {
        slot = smallKeys_[static_cast<std::size_t>(small)];
    } else if (auto it = otherKeys_.find(key); it != otherKeys_.end()) {
        slot = it->second;
    }
    return slot < 0 ? nullptr : &keys_[static_cast<std::size_t>(slot)];
}

TraceModel::KeyState& TraceModel::keyState(std::uint64_t key, bool& fresh) {
    const auto next = static_cast<std::int32_t>(keys_.size());
    std::int32_t slot = next;
    if (const std::int64_t small = smallKeyIndex(key); small >= 0) {
        std::int32_t& s = smallKeys_[static_cast<std::size_t>(small)];
        if (s < 0) s = next;
        slot = s;
    } else {
        slot = static_cast<std::int32_t>(
            otherKeys_.try_emplace(key, static_cast<std::uint32_t>(next)).first->second);
    }
    fresh = slot == next;
    if (fresh) keys_.emplace_back();
    return keys_[static_cast<std::size_t>(slot)];
}

bool TraceModel::filterButtonState() const {
    return std::none_of(flags_.begin(), flags_.end(), [](const std::string& f) { return f == "1"; });
}

int TraceModel::position(std::uint32_t id) const {
    if (id < kSmallIds) return smallPos_[id];
    auto it = idPos_.find(id);
    return it == idPos_.end() ? -1 : static_cast<int>(it->second);
}

bool TraceModel::shown(std::uint32_t id) const {
    const int p = position(id);
    if (p < 0) return false;
    // A position without a stored flag counts as shown, as the dialog ticks it.
    return static_cast<std::size_t>(p) >= shownFlag_.size() ||
           shownFlag_[static_cast<std::size_t>(p)];
}

void TraceModel::noteIdentifier(std::uint32_t id) {
    if (position(id) >= 0) return;
    std::string text;
    appendIdentifierHex(text, id);
    idPos_.emplace(id, ids_.size());
    if (id < kSmallIds) smallPos_[id] = static_cast<std::int32_t>(ids_.size());
    ids_.push_back(std::move(text));
    if (flags_.size() < ids_.size() - 1) flags_.resize(ids_.size() - 1, "1");
    flags_.push_back("1");
    shownFlag_.resize(flags_.size(), 1);
}

int TraceModel::holdCount(const TraceFrame& f) const {
    const KeyState* k = findKey(identifierKey(f));
    return k && k->holding ? k->hold : -1;
}

std::uint64_t TraceModel::marksAndMemory(TraceEntry& e, bool loaded) {
    const TraceFrame& f = e.frame;
    const std::uint64_t key = identifierKey(f);
    const bool blank = e.hexBlanked || f.isNoAnswer();
    std::uint64_t marks = 0;
    bool fresh = false;
    KeyState& d = keyState(key, fresh);
    if (!fresh) {
        const KeyState& old = d;
        const bool differs = old.blank != blank ||
                             (!blank && (old.length != f.length ||
                                         std::memcmp(old.bytes.data(), f.data.data(), f.length)));
        if (differs) {
            const int ms = deltaMillisPart(e);
            if (ms > 0 || loaded) {
                d.hold = ms > 0 ? 3000 / ms : 0;
                d.holding = true;
                if (!blank && !old.blank) {
                    const std::size_t n = std::min<std::size_t>(old.length, f.length);
                    for (std::size_t i = 0; i < n; ++i)
                        if (old.bytes[i] != f.data[i]) marks |= std::uint64_t{1} << i;
                }
            }
        }
    }
    d.length = f.length;
    d.blank = blank;
    std::memcpy(d.bytes.data(), f.data.data(), f.length);
    e.marks = marks;
    const std::uint64_t seq = memory_.append(e);
    noteIdentifier(f.identifier);
    return seq;
}

void TraceModel::setLatest(const TraceEntry& e) {
    const std::uint64_t key = identifierKey(e.frame);
    auto [it, fresh] = latestPos_.try_emplace(key, latest_.size());
    if (fresh) {
        latest_.push_back(e);
    } else {
        latest_[it->second] = e;
    }
}

void TraceModel::routePerIdentifier(const TraceEntry& e) {
    const std::uint64_t key = identifierKey(e.frame);
    KeyState* h = findKey(key);
    if (!h || !h->holding) {
        setLatest(e);
        return;
    }
    const int ms = deltaMillisPart(e);
    const int now = ms > 0 ? 3000 / ms : 0;
    if (h->hold == now) {
        setLatest(e);
    } else if (auto p = latestPos_.find(key); p != latestPos_.end()) {
        TraceEntry kept = e;
        kept.marks = latest_[p->second].marks;  // the marks stay lit while the hold runs
        latest_[p->second] = std::move(kept);
    }
    if (h->hold < 1) {
        h->holding = false;
    } else {
        --h->hold;
    }
}

bool TraceModel::addLive(TraceEntry e, std::int64_t nowMillis) {
    const std::uint64_t seq = marksAndMemory(e, false);
    if (paused_) {
        pending_.push_back(seq);
    } else if (shown(e.frame.identifier)) {
        if (options_.perIdentifier) {
            routePerIdentifier(e);
        } else {
            pending_.push_back(seq);
        }
    }
    return flushPending(nowMillis);
}

bool TraceModel::flushPending(std::int64_t nowMillis) {
    if (nowMillis >= lastRefresh_ && nowMillis - lastRefresh_ < kRefreshMillis) return false;
    lastRefresh_ = nowMillis;
    if (paused_) {
        pending_.clear();
        return false;
    }
    // The rows already there are overwritten in place rather than destroyed and made anew.
    rowsToShow_.resize(pending_.size());
    std::size_t n = 0;
    for (std::uint64_t s : pending_)
        if (memory_.find(s, rowsToShow_[n])) ++n;
    rowsToShow_.resize(n);
    pending_.clear();
    refresh(false);
    return true;
}

std::uint64_t TraceModel::sessionTime(std::uint64_t boxMicros, std::int64_t nowMillis) {
    if (newSession_) {
        newSession_ = false;
        sessionOffset_ = 0;
        if (anyLive_ && boxMicros <= lastLive_) {
            const std::int64_t pause = std::max<std::int64_t>(nowMillis - lastLiveMillis_, 1);
            sessionOffset_ = lastLive_ + static_cast<std::uint64_t>(pause) * 1000 - boxMicros;
        }
    }
    const std::uint64_t t = boxMicros + sessionOffset_;
    if (!anyLive_ || t > lastLive_) lastLive_ = t;
    anyLive_ = true;
    lastLiveMillis_ = nowMillis;
    return t;
}

bool TraceModel::refresh(bool showAll) {
    return options_.perIdentifier ? perIdentifierRefresh() : chronologicalRefresh(showAll);
}

bool TraceModel::chronologicalRefresh(bool showAll) {
    const auto newestFirst = [&](std::vector<TraceEntry>& out) {
        for (auto it = rowsToShow_.rbegin(); it != rowsToShow_.rend(); ++it)
            if (showAll || shown(it->frame.identifier)) out.push_back(*it);
    };
    if (!columnFilter_ && (grid_.size() > kGridCutBack || showAll || grid_.empty())) {
        // Straight into the grid, whose storage stays from refresh to refresh.
        grid_.clear();
        newestFirst(grid_);
        return true;
    }
    std::vector<TraceEntry> fresh;
    fresh.reserve(rowsToShow_.size());
    newestFirst(fresh);
    if (columnFilter_) {
        std::vector<TraceEntry> passing;
        for (TraceEntry& e : fresh)
            if (columnFilter_(live::gridRow(e, options_.row))) passing.push_back(std::move(e));
        if (passing.empty()) return false;
        grid_ = std::move(passing);
        return true;
    }
    grid_.insert(grid_.begin(), std::make_move_iterator(fresh.begin()),
                 std::make_move_iterator(fresh.end()));
    return true;
}

bool TraceModel::perIdentifierRefresh() {
    shown_ = latest_;
    auto byKey = [](const TraceEntry& a, const TraceEntry& b) { return keyText(a) < keyText(b); };
    const bool desc = sortOrder_ == SortOrder::descending;
    auto ordered = [&](auto value) {
        std::stable_sort(shown_.begin(), shown_.end(), [&](const TraceEntry& a, const TraceEntry& b) {
            const auto va = value(a), vb = value(b);
            if (va != vb) return desc ? vb < va : va < vb;
            return desc ? byKey(b, a) : byKey(a, b);
        });
    };
    if (sortOrder_ == SortOrder::none) {
        if (sortColumn_ == SortColumn::messageId) std::stable_sort(shown_.begin(), shown_.end(), byKey);
    } else if (sortColumn_ == SortColumn::dl) {
        ordered([](const TraceEntry& e) { return static_cast<int>(e.frame.length); });
    } else if (sortColumn_ == SortColumn::deltaTime || sortColumn_ == SortColumn::time) {
        ordered(deltaOfDay);
    } else if (sortColumn_ == SortColumn::messageId) {
        ordered([](const TraceEntry& e) { return e.frame.identifier; });
    }
    grid_.clear();
    for (const TraceEntry& e : shown_)
        if (!columnFilter_ || columnFilter_(live::gridRow(e, options_.row))) grid_.push_back(e);
    return true;
}

void TraceModel::setSort(SortColumn column, SortOrder order) {
    sortColumn_ = column;
    sortOrder_ = order;
}

void TraceModel::deleteMaps() {
    if (options_.perIdentifier) shown_.clear();
}

void TraceModel::readForward(std::size_t block) {
    if (flags_.size() < ids_.size()) {
        flags_.resize(ids_.size(), "1");
        shownFlag_.resize(flags_.size(), 1);
    }
    if (index_ && index_->passes(memory_.epoch(), memory_.removedBlocks() + block)) return;
    for (TraceEntry& e : memory_.block(block))
        if (shown(e.frame.identifier)) rowsToShow_.insert(rowsToShow_.begin(), std::move(e));
}

void TraceModel::readBackward(std::size_t block) {
    if (index_ && index_->passes(memory_.epoch(), memory_.removedBlocks() + block)) return;
    for (TraceEntry& e : memory_.block(block))
        if (shown(e.frame.identifier)) rowsToShow_.push_back(std::move(e));
}

void TraceModel::pause() {
    pausedPerIdentifier_ = options_.perIdentifier;
    options_.perIdentifier = false;
    paused_ = true;
    clearSort();
    shown_.clear();
    if (memory_.fullBlockCount() > 0) {
        current_ = memory_.fullBlockCount() - 1;
        rowsToShow_.clear();
        readForward(current_);
    }
    grid_.clear();
    refresh(false);
}

void TraceModel::run() {
    paused_ = false;
    options_.perIdentifier = pausedPerIdentifier_;
}

void TraceModel::stepUp() {
    const std::size_t n = memory_.fullBlockCount();
    if (n == 0) return;
    const std::vector<TraceEntry> saved = rowsToShow_;
    while (true) {
        if (current_ + 1 < n) {
            ++current_;
            rowsToShow_.clear();
        }
        while (current_ < n && rowsToShow_.empty()) {
            readForward(current_);
            if (rowsToShow_.size() >= kBrowseRows) break;
            ++current_;
        }
        if (rowsToShow_.empty()) rowsToShow_ = saved;
        clearSort();
        grid_.clear();
        const bool ok = refresh(false);
        if (ok || current_ + 1 >= n) break;
    }
    current_ = std::min(current_, n - 1);
}

void TraceModel::stepUpLong() {
    const std::size_t n = memory_.fullBlockCount();
    if (n == 0) return;
    current_ = n - 1;
    rowsToShow_ = memory_.block(current_);
    clearSort();
    grid_.clear();
    refresh(false);
}

void TraceModel::stepDown() {
    if (memory_.fullBlockCount() == 0) return;
    const std::vector<TraceEntry> saved = rowsToShow_;
    while (true) {
        std::size_t read = 0;
        if (current_ > 0) {
            --current_;
            rowsToShow_.clear();
        }
        while (current_ >= 1 && rowsToShow_.size() < kBrowseRows) {
            readBackward(current_);
            ++read;
            --current_;
        }
        if (rowsToShow_.empty()) {
            rowsToShow_ = saved;
        } else if (read > 1) {
            std::reverse(rowsToShow_.begin(), rowsToShow_.end());
        }
        clearSort();
        grid_.clear();
        const bool ok = refresh(false);
        if (ok || current_ == 0) break;
    }
}

void TraceModel::stepDownLong() {
    if (memory_.fullBlockCount() == 0) return;
    current_ = 0;
    rowsToShow_ = memory_.block(0);
    clearSort();
    grid_.clear();
    refresh(false);
}

std::vector<std::string> TraceModel::goToTimeStampOffers() const {
    const std::size_t n = memory_.fullBlockCount();
    std::vector<std::string> lastTimes;
    for (std::size_t b = 0; b < n; ++b)
        lastTimes.push_back(entryTime(memory_.entry(b, kTraceBlockRows - 1)));
    if (n == 0) return {};
    const int d = std::abs(minuteOf(lastTimes.front()) - minuteOf(lastTimes.back()));
    const int step = d >= 2 && d <= 20 ? 1 : d >= 21 && d <= 100 ? 5 : d >= 101 && d <= 299 ? 10 : 20;
    std::vector<std::string> offers;
    for (std::size_t b = 0; b + 1 < n; ++b) {
        if (std::abs(minuteOf(lastTimes[b]) - minuteOf(lastTimes[b + 1])) < step) continue;
        if (std::find(offers.begin(), offers.end(), lastTimes[b]) == offers.end())
            offers.push_back(lastTimes[b]);
    }
    if (offers.size() < 20) return lastTimes;
    return offers;
}

void TraceModel::goToTimeStamp(const std::string& time) {
    const std::size_t n = memory_.fullBlockCount();
    std::size_t b = 0;
    while (b < n && entryTime(memory_.entry(b, kTraceBlockRows - 1)) != time) ++b;
    if (b == n) return;
    current_ = b;
    const std::vector<TraceEntry> saved = rowsToShow_;
    rowsToShow_.clear();
    for (std::size_t k = b; k < n && rowsToShow_.empty(); ++k) readBackward(k);
    if (rowsToShow_.empty()) rowsToShow_ = saved;
    std::size_t cut = rowsToShow_.size();
    for (std::size_t i = 0; i < rowsToShow_.size(); ++i) {
        if (entryTime(rowsToShow_[i]) == time) {
            cut = i;
            break;
        }
    }
    if (cut == rowsToShow_.size()) {
        for (std::size_t i = 0; i < rowsToShow_.size(); ++i) {
            if (entryTime(rowsToShow_[i]) < time) {
                cut = i;
                break;
            }
        }
    }
    if (cut < rowsToShow_.size()) rowsToShow_.resize(cut + 1);
    grid_.clear();
    refresh(false);
}

void TraceModel::loadStarted() {
    options_.perIdentifier = false;
    paused_ = true;
    loading_ = true;
    memory_.clear();
    pending_.clear();
}

void TraceModel::loadTrace(const trace::Trace& loaded) {
    loadStarted();
    const bool lin = !loaded.linTexts.empty();
    for (std::size_t i = 0; i < loaded.frames.size(); ++i) {
        std::shared_ptr<const TraceRow> verbatim;
        if (lin || !loaded.identifierText(i).empty())
            verbatim = std::make_shared<const TraceRow>(loaded.row(i, options_.row));
        loadFrame(loaded.frames[i], std::move(verbatim));
    }
    loadFinished();
}

void TraceModel::loadFrame(const TraceFrame& f, std::shared_ptr<const TraceRow> verbatim) {
    TraceEntry e;
    e.frame = f;
    e.verbatim = std::move(verbatim);
    marksAndMemory(e, true);
}

void TraceModel::loadFinished() {
    current_ = 0;
    if (memory_.fullBlockCount() > 0) {
        rowsToShow_ = memory_.block(0);
        refresh(true);
    }
    loading_ = false;
}

void TraceModel::clear() {
    rowsToShow_.clear();
    shown_.clear();
    latest_.clear();
    latestPos_.clear();
    grid_.clear();
}

bool TraceModel::toggleTimeMode() {
    options_.deltaTime = !options_.deltaTime;
    if (paused_ && !pending_.empty()) {
        TraceEntry first;
        rowsToShow_.clear();
        if (memory_.find(pending_.front(), first)) rowsToShow_.push_back(first);
        refresh(false);
        pending_.erase(pending_.begin());
    }
    return options_.deltaTime;
}

void TraceModel::toggleAscii() {
    ascii_ = !ascii_;
    if (paused_ && !pending_.empty()) {
        TraceEntry first;
        rowsToShow_.clear();
        if (memory_.find(pending_.front(), first)) rowsToShow_.push_back(first);
        refresh(false);
        pending_.erase(pending_.begin());
    }
}

bool TraceModel::toggleScrollMode() {
    // While paused only the browsed rows change form; run() restores the mode of the pause.
    options_.perIdentifier = !options_.perIdentifier;
    scrollSetting_ = !scrollSetting_;
    return scrollSetting_;
}

}  // namespace brenox::live

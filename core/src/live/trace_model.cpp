/*
 * Holds the state behind the trace view: every frame goes into memory, and rowsToShow_ and grid_
 * hold the part on screen. Live frames pass through addLive, wait as sequence numbers and reach
 * the grid in batches; while paused, the page methods fill rowsToShow_ from stored blocks instead.
 * Both ways end in refresh, which writes newest first or one row per identifier. rowsToShow_ runs
 * from oldest to newest, and the methods that fill or read it depend on that order.
 */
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
// Rows a page of browsing gathers blocks for: one block's worth when nothing is hidden.
constexpr std::size_t kPageRows = kTraceBlockRows;

// Expects bare digits; text that does not parse gives 0.
std::uint32_t hexNumber(std::string_view s) {
    std::uint32_t v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v, 16);
    return v;
}

// The text the view by identifier sorts on. A ready-made row supplies its own; a frame from a file
// gets no direction and channel, others read like "0x1A3(RX1)".
std::string keyText(const TraceEntry& e) {
    if (e.verbatim && e.verbatim->size() > trace::field::kIdentifier)
        return (*e.verbatim)[trace::field::kIdentifier];
    std::string s = "0x";
    trace::appendIdentifierHex(s, e.frame.identifier);
    if (!(e.frame.flags & trace::kFrameFromFile)) {
        s += e.frame.received() ? "(RX" : "(TX";
        s += e.frame.channel() ? "1)" : "0)";
    }
    return s;
}

constexpr std::uint32_t kSmallIds = kSmallIdentifiers;
constexpr std::int64_t kDayMicros = 86'400'000'000LL;

// Brings the delta into one day: -1 becomes 86,399,999,999. Entries with a ready-made row count as
// 0.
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
        // When an identifier is listed twice, the first position holds, in the map and in the
        // table alike.
        if (idPos_.try_emplace(id, i).second && id < kSmallIds)
            smallPos_[id] = static_cast<std::int32_t>(i);
    }
    // Eight slots for each small identifier, -1 meaning no state yet.
    smallKeys_.assign(std::size_t{kSmallIds} << 3, -1);
    // Comes after the identifiers are stored, because setFlags cuts the flags to their number.
    setFlags(std::move(flags));
}

void TraceModel::setFlags(std::vector<std::string> flags) {
    flags_ = std::move(flags);
    if (flags_.size() > ids_.size()) flags_.resize(ids_.size());
    setFlagCache();
    // An index still being built for the old flags now carries an outdated generation and will be
    // refused; the installed one is dropped at once.
    ++filterGeneration_;
    index_.reset();
}

// Takes an index only if it is complete and was made for the present flags and the present memory.
// A stale one could hide blocks that now have rows to show.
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

// Returns the state of a key and creates it on first use. The tables hold slots into keys_, and a
// new key gets the next free one; existing slots are smaller than that, so equality with next
// tells that the key is new.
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

// True when nothing is ticked, which includes an empty list.
bool TraceModel::filterButtonState() const {
    return std::none_of(flags_.begin(), flags_.end(), [](const std::string& f) { return f == "1"; });
}

int TraceModel::position(std::uint32_t id) const {
    if (id < kSmallIds) return smallPos_[id];
    auto it = idPos_.find(id);
    return it == idPos_.end() ? -1 : static_cast<int>(it->second);
}

// An identifier that is not listed is hidden. Live and loaded frames do not run into this, since
// marksAndMemory lists their identifier before it is looked up.
bool TraceModel::shown(std::uint32_t id) const {
    const int p = position(id);
    if (p < 0) return false;
    // A position without a stored flag counts as shown, as the dialog ticks it.
    return static_cast<std::size_t>(p) >= shownFlag_.size() ||
           shownFlag_[static_cast<std::size_t>(p)];
}

// Adds an identifier met for the first time and shows it.
void TraceModel::noteIdentifier(std::uint32_t id) {
    if (position(id) >= 0) return;
    std::string text;
    trace::appendIdentifierHex(text, id);
    idPos_.emplace(id, ids_.size());
    if (id < kSmallIds) smallPos_[id] = static_cast<std::int32_t>(ids_.size());
    ids_.push_back(std::move(text));
    // Flags and identifiers are matched by position, so gaps are filled before the new flag is
    // added. With 5 identifiers and 3 flags, a sixth identifier pads the flags to 5 and the push
    // puts its own at index 5.
    if (flags_.size() < ids_.size() - 1) flags_.resize(ids_.size() - 1, "1");
    flags_.push_back("1");
    shownFlag_.resize(flags_.size(), 1);
}

// The refreshes left before the marks of this key go out, or -1 when no hold is running.
int TraceModel::holdCount(const trace::TraceFrame& f) const {
    const KeyState* k = findKey(identifierKey(f));
    return k && k->holding ? k->hold : -1;
}

// Compares a frame with the last one of its key, marks the changed bytes and stores it. The marks
// have to be set before the append, since memory keeps a copy, and the key state is overwritten
// after the comparison that needs the old bytes.
std::uint64_t TraceModel::marksAndMemory(TraceEntry& e, bool loaded) {
    const trace::TraceFrame& f = e.frame;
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
                // The hold is counted in frames and lasts about three seconds: at 100 ms between
                // frames it is 30, and above 3000 ms it is 0. A live change without a positive
                // millisecond part starts no hold; a loaded one does, with 0.
                d.hold = ms > 0 ? 3000 / ms : 0;
                d.holding = true;
                if (!blank && !old.blank) {
                    // Bit i stands for byte i: 01 02 03 followed by 01 FF 04 marks bits 1 and 2,
                    // giving 6. Bytes beyond the shorter frame are not marked, nor is a change to
                    // or from a blank frame.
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

// Keeps one entry per key, in the order in which the keys first appeared.
void TraceModel::setLatest(const TraceEntry& e) {
    const std::uint64_t key = identifierKey(e.frame);
    auto [it, fresh] = latestPos_.try_emplace(key, latest_.size());
    if (fresh) {
        latest_.push_back(e);
    } else {
        latest_[it->second] = e;
    }
}

// Updates the row of a key while its marks are held. At 1000 ms between frames a change sets the
// hold to 3; that frame and the next three show the marks, and the fourth unchanged one clears
// them.
void TraceModel::routePerIdentifier(const TraceEntry& e) {
    const std::uint64_t key = identifierKey(e.frame);
    KeyState* h = findKey(key);
    if (!h || !h->holding) {
        setLatest(e);
        return;
    }
    const int ms = deltaMillisPart(e);
    const int now = ms > 0 ? 3000 / ms : 0;
    // An untouched count means that this very frame started the hold, so its own marks are the
    // ones to show. In later frames the count has been lowered, and the marks of the row are
    // carried over.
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

// Returns whether the grid was refreshed. The frame is stored first in every case, so frames that
// are hidden or arrive during a pause can still be browsed later.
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
    // Refreshes at most once per 500 ms. A clock that has jumped back refreshes at once; otherwise
    // the view would stand still until the old time is reached again.
    if (nowMillis >= lastRefresh_ && nowMillis - lastRefresh_ < kRefreshMillis) return false;
    lastRefresh_ = nowMillis;
    if (paused_) {
        // The frames are in memory already, and the page being browsed must not be replaced by
        // them.
        pending_.clear();
        return false;
    }
    // A quiet bus keeps its last rows on screen: an empty refresh would cut a full grid to none.
    // The view by identifier takes its rows elsewhere and refreshes all the same.
    if (pending_.empty() && !options_.perIdentifier) return false;
    // The rows already there are overwritten in place rather than destroyed and made anew.
    rowsToShow_.resize(pending_.size());
    std::size_t n = 0;
    // A number whose block has been removed meanwhile is not found; its place is used for the next
    // one, and the resize below cuts off what remains.
    for (std::uint64_t s : pending_)
        if (memory_.find(s, rowsToShow_[n])) ++n;
    rowsToShow_.resize(n);
    pending_.clear();
    refresh(false);
    return true;
}

// Keeps trace time rising when the box starts counting anew. With a last time of 5,000,000, a
// pause of 2000 ms and a first box time of 200,000, the offset is 6,800,000 and the frame gets
// 7,000,000.
std::uint64_t TraceModel::sessionTime(std::uint64_t boxMicros, std::int64_t nowMillis) {
    if (newSession_) {
        newSession_ = false;
        sessionOffset_ = 0;
        if (anyLive_ && boxMicros <= lastLive_) {
            // At least 1 ms, so the new session starts after the old one even if the clock shows
            // no pause. The subtraction below cannot wrap, because the box time is not above the
            // last time here.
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

// Writes the waiting rows to the grid, newest first. A small grid grows at the top: 280 rows and
// 50 new ones make 330, and as that is above 300 the next batch replaces them all. showAll ignores
// the identifier flags but not the column filter.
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
        // If nothing passes, the grid stays as it is, and the result tells stepUp and stepDown to
        // try the next page.
        if (passing.empty()) return false;
        grid_ = std::move(passing);
        return true;
    }
    grid_.insert(grid_.begin(), std::make_move_iterator(fresh.begin()),
                 std::make_move_iterator(fresh.end()));
    return true;
}

bool TraceModel::perIdentifierRefresh() {
    if (paused_) {
        // The browsed page, one row per identifier key: its newest.
        shown_.clear();
        std::unordered_map<std::uint64_t, std::size_t> at;
        for (const TraceEntry& e : rowsToShow_) {
            if (!shown(e.frame.identifier)) continue;
            auto [it, fresh] = at.try_emplace(identifierKey(e.frame), shown_.size());
            if (fresh) {
                shown_.push_back(e);
            } else {
                // The page runs from oldest to newest, so overwriting leaves the newest row of
                // each key.
                shown_[it->second] = e;
            }
        }
    } else {
        shown_ = latest_;
    }
    auto byKey = [](const TraceEntry& a, const TraceEntry& b) { return keyText(a) < keyText(b); };
    const bool desc = sortOrder_ == SortOrder::descending;
    // Sorts by a value, with the identifier text deciding between equal ones. Descending swaps the
    // arguments instead of negating the result, because a negated comparison would be true for
    // equal rows, which a sort does not allow.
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

// Takes effect with the next refresh by identifier; the chronological view does not use it.
void TraceModel::setSort(SortColumn column, SortOrder order) {
    sortColumn_ = column;
    sortOrder_ = order;
}

void TraceModel::deleteMaps() {
    if (options_.perIdentifier) shown_.clear();
}

// Appends the shown rows of a block.
void TraceModel::readForward(std::size_t block) {
    if (flags_.size() < ids_.size()) {
        flags_.resize(ids_.size(), "1");
        shownFlag_.resize(flags_.size(), 1);
    }
    // Lets blocks be skipped without unpacking them. The index counts blocks from the start of the
    // epoch, so those already removed are added to the number.
    if (index_ && index_->passes(memory_.epoch(), memory_.removedBlocks() + block)) return;
    for (TraceEntry& e : memory_.block(block))
        if (shown(e.frame.identifier)) rowsToShow_.push_back(std::move(e));
}

// As readForward, but puts the rows in front, because this block is older than what rowsToShow_
// already holds.
void TraceModel::readBackward(std::size_t block) {
    if (index_ && index_->passes(memory_.epoch(), memory_.removedBlocks() + block)) return;
    std::vector<TraceEntry> rows;
    for (TraceEntry& e : memory_.block(block))
        if (shown(e.frame.identifier)) rows.push_back(std::move(e));
    rowsToShow_.insert(rowsToShow_.begin(), std::make_move_iterator(rows.begin()),
                       std::make_move_iterator(rows.end()));
}

// Gathers a page from the given block towards newer ones. Filtered blocks may add few rows, so it
// reads on until the page is full or the blocks run out. If nothing is shown in any of them, the
// previous page and its position stay.
bool TraceModel::pageUp(std::size_t block) {
    const std::size_t n = memory_.blockCount();
    if (block >= n) return false;
    std::vector<TraceEntry> rows;
    rows.swap(rowsToShow_);
    std::size_t b = block;
    for (; b < n; ++b) {
        readForward(b);
        if (rowsToShow_.size() >= kPageRows) break;
    }
    if (rowsToShow_.empty()) {
        rowsToShow_.swap(rows);
        return false;
    }
    first_ = block;
    // After a full page b is the last block read; when the blocks ran out it equals n and is
    // brought back.
    current_ = std::min(b, n - 1);
    cut_ = false;
    return true;
}

// The counterpart towards older blocks. It starts one above the given block because b is lowered
// before each read, so b ends as the oldest block read and becomes first_.
bool TraceModel::pageDown(std::size_t block) {
    const std::size_t n = memory_.blockCount();
    if (block >= n) return false;
    std::vector<TraceEntry> rows;
    rows.swap(rowsToShow_);
    std::size_t b = block + 1;
    while (b > 0 && rowsToShow_.size() < kPageRows) readBackward(--b);
    if (rowsToShow_.empty()) {
        rowsToShow_.swap(rows);
        return false;
    }
    first_ = b;
    current_ = block;
    cut_ = false;
    return true;
}

// Freezes the view on the newest page in chronological form. The mode is remembered first so that
// run can restore it, and rowsToShow_ is emptied so that no live batch remains if there is no page
// to show.
void TraceModel::pause() {
    pausedPerIdentifier_ = options_.perIdentifier;
    options_.perIdentifier = false;
    paused_ = true;
    clearSort();
    shown_.clear();
    rowsToShow_.clear();
    const std::size_t n = memory_.blockCount();
    if (n > 0) pageDown(n - 1);
    grid_.clear();
    refresh(false);
}

void TraceModel::run() {
    paused_ = false;
    options_.perIdentifier = pausedPerIdentifier_;
}

void TraceModel::stepUp() {
    const std::size_t n = memory_.blockCount();
    // A column filter that passes nothing of a page moves on to the next one.
    while (true) {
        // A page cut by goToTime ended inside its last block, so that block is read again from its
        // start to reach the rest.
        const std::size_t next = cut_ ? current_ : current_ + 1;
        if (next >= n || !pageUp(next)) break;
        clearSort();
        grid_.clear();
        if (refresh(false)) break;
    }
}

void TraceModel::stepUpLong() {
    const std::size_t n = memory_.blockCount();
    if (n == 0) return;
    pageDown(n - 1);
    clearSort();
    grid_.clear();
    refresh(false);
}

void TraceModel::stepDown() {
    while (true) {
        // Stops at the oldest block; the second test catches a position left over from a memory
        // that has shrunk since.
        if (first_ == 0 || first_ > memory_.blockCount() || !pageDown(first_ - 1)) break;
        clearSort();
        grid_.clear();
        if (refresh(false)) break;
    }
}

void TraceModel::stepDownLong() {
    if (memory_.blockCount() == 0) return;
    pageUp(0);
    clearSort();
    grid_.clear();
    refresh(false);
}

std::pair<std::string, std::string> TraceModel::timeSpan() const {
    const std::size_t n = memory_.blockCount();
    if (n == 0) return {};
    return {entryTime(memory_.entry(0, 0)),
            entryTime(memory_.entry(n - 1, memory_.blockSize(n - 1) - 1))};
}

// Shows the page that ends at the first frame reaching the given time of day. The result is false
// for an empty memory alone; when the flags hide everything up to that frame, the page in view
// stays and the result is still true.
bool TraceModel::goToTime(std::int64_t microsOfDay) {
    const std::size_t n = memory_.blockCount();
    if (n == 0) return false;
    const auto timeOfDay = [this](std::size_t b, std::size_t r) {
        const auto t = static_cast<std::int64_t>(memory_.entry(b, r).frame.timestampMicros);
        return t % kDayMicros;
    };
    // The first frame where the times pass the one asked for (a trace may run over midnight);
    // a time before the first frame is the first frame, one after the last the last frame.
    std::size_t block = n - 1, row = memory_.blockSize(n - 1) - 1;
    {
        std::int64_t before = timeOfDay(0, 0);
        bool found = false;
        for (std::size_t b = 0; b < n && !found; ++b) {
            const std::size_t last = memory_.blockSize(b) - 1;
            // Two entries per block are enough to pass over most of a long trace.
            const std::int64_t first = timeOfDay(b, 0), end = timeOfDay(b, last);
            // Only a block whose ends bracket the time, or that turns over midnight, is read.
            const bool inside = (before < microsOfDay && microsOfDay <= first) ||
                                (first < microsOfDay && microsOfDay <= end) || end < first ||
                                first < before;
            if (inside) {
                std::int64_t prev = before;
                for (std::size_t r = 0; r <= last; ++r) {
                    const std::int64_t t = timeOfDay(b, r);
                    // A step from below the time to the time or beyond: 9:58 followed by 10:02
                    // answers 10:00 with the second frame.
                    if (prev < microsOfDay && microsOfDay <= t) {
                        block = b, row = r, found = true;
                        break;
                    }
                    prev = t;
                }
            }
            before = end;
        }
        // The very first frame has no predecessor to step from, so the search cannot hit it, and
        // it is handled here.
        if (!found && timeOfDay(0, 0) >= microsOfDay) block = 0, row = 0;
    }
    // The page ends at that frame: its block up to it, older blocks below.
    std::vector<TraceEntry> rows;
    rows.swap(rowsToShow_);
    std::vector<TraceEntry> head = memory_.block(block);
    head.resize(row + 1);
    for (TraceEntry& e : head)
        if (shown(e.frame.identifier)) rowsToShow_.push_back(std::move(e));
    std::size_t b = block;
    while (b > 0 && rowsToShow_.size() < kPageRows) readBackward(--b);
    if (rowsToShow_.empty()) {
        rowsToShow_.swap(rows);
        return true;
    }
    first_ = b;
    current_ = block;
    // Remembers that newer rows of this block are missing from the page, which stepUp needs to
    // know.
    cut_ = row + 1 < memory_.blockSize(block);
    clearSort();
    grid_.clear();
    refresh(false);
    return true;
}

// A load is made of this call, loadFrame for each frame and loadFinished. Clearing the memory
// changes its epoch, so a filter index of the previous trace no longer fits.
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
        std::shared_ptr<const trace::TraceRow> verbatim;
        // Frames of a LIN trace, or with an identifier text of their own, keep a ready-made row,
        // since the packed frame alone could not give back that text.
        if (lin || !loaded.identifierText(i).empty())
            verbatim = std::make_shared<const trace::TraceRow>(loaded.row(i, options_.row));
        loadFrame(loaded.frames[i], std::move(verbatim));
    }
    loadFinished();
}

void TraceModel::loadFrame(const trace::TraceFrame& f, std::shared_ptr<const trace::TraceRow> verbatim) {
    TraceEntry e;
    e.frame = f;
    e.verbatim = std::move(verbatim);
    // Loaded frames take the same path as live ones but skip pending_ and the refresh timer; the
    // page appears in loadFinished.
    marksAndMemory(e, true);
}

void TraceModel::loadFinished() {
    // The first block, partial as it may be: a short file shows every frame.
    first_ = current_ = 0;
    cut_ = false;
    rowsToShow_ = memory_.block(0);
    grid_.clear();
    // Shows the block without regard to the identifier flags.
    refresh(true);
    loading_ = false;
}

// Empties what is on screen; the stored frames stay and can be browsed again.
void TraceModel::clear() {
    rowsToShow_.clear();
    shown_.clear();
    latest_.clear();
    latestPos_.clear();
    grid_.clear();
}

// While paused the two column toggles only change how the browsed page is drawn: the page
// stays (it is not traded for a frame that arrived meanwhile).
bool TraceModel::toggleTimeMode() {
    options_.deltaTime = !options_.deltaTime;
    return options_.deltaTime;
}

void TraceModel::toggleAscii() { ascii_ = !ascii_; }

bool TraceModel::toggleScrollMode() {
    // While paused only the browsed page changes form; run() restores the mode of the pause.
    options_.perIdentifier = !options_.perIdentifier;
    scrollSetting_ = !scrollSetting_;
    if (paused_) {
        grid_.clear();
        refresh(false);
    }
    return scrollSetting_;
}

// The rows come filtered already, so they are shown without another look at the flags. The
// position is set to the newest block, from which stepDown goes on to older ones.
void TraceModel::showFiltered(std::vector<TraceEntry> rows) {
    rowsToShow_ = std::move(rows);
    first_ = current_ = memory_.blockCount() ? memory_.blockCount() - 1 : 0;
    cut_ = false;
    grid_.clear();
    refresh(true);
}

}  // namespace brenox::live

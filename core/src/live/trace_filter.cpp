/*
 * Decides which identifiers of a trace are shown, and keeps that choice in the settings. The
 * dialog starts from identifiers and "1"/"0" flags matched by position, changes its ticks, and
 * writes them back with ok in the form buildFilterList reads; boxCommand turns the same ticks into
 * a command. Stored frames are filtered in two ways: isolateTraceData picks entries out of one
 * block, while indexTraceFilter counts the shown frames of each block in a snapshot.
 */
#include "brenox/live/trace_filter.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <unordered_map>

#include "brenox/link/commands.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"

namespace brenox::live {
namespace {

// Expects bare hex digits: "1A3" gives 0x1A3, but a "0x" prefix stops the parse at the x and gives
// 0. Text without a leading digit and values beyond 32 bits give 0 as well.
std::uint32_t hexNumber(std::string_view s) {
    std::uint32_t v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v, 16);
    return v;
}

}  // namespace

std::vector<std::string> buildFilterList(const settings::SettingsStore& store,
                                         std::size_t messageCount) {
    namespace keys = settings::keys;
    // Used when no list is stored: every message then starts as shown. A negative stored length is
    // raised to 0 before the cast, which would otherwise make it enormous.
    const auto length = static_cast<std::size_t>(
        std::max<std::int64_t>(0, store.intOr(keys::kFilterPrefLength,
                                              static_cast<std::int64_t>(messageCount))));
    if (auto stored = store.getStringList(keys::kFilterPref)) return *stored;
    return std::vector<std::string>(length, "1");
}

FilterDialog::FilterDialog(std::vector<std::string> identifiers,
                           const std::vector<std::string>& flags, std::string search)
    : ids_(std::move(identifiers)) {
    for (std::size_t i = 0; i < ids_.size(); ++i) {
        titles_.push_back("0x" + ids_[i]);
        // An identifier without a flag of its own starts ticked.
        ticks_.push_back(i >= flags.size() || flags[i] == "1");
    }
    setSearch(std::move(search));
}

// Matches from the start of the identifier, since the pattern keeps the "0x" that titles begin
// with: "1a" and "0x1a" both look for "0x1A". An empty search, or one without a hit, lists every
// title.
void FilterDialog::setSearch(std::string search) {
    visible_.clear();
    if (!search.empty()) {
        if (search.rfind("0x", 0) == 0) search.erase(0, 2);
        for (char& c : search) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::string pattern = "0x" + search;
        for (std::size_t i = 0; i < titles_.size(); ++i)
            if (titles_[i].find(pattern) != std::string::npos) visible_.push_back(i);
    }
    if (visible_.empty())
        for (std::size_t i = 0; i < titles_.size(); ++i) visible_.push_back(i);
}

// Works on titles and not on visible rows, so ticks survive a change of search. An unknown title
// is ignored.
void FilterDialog::tick(const std::string& title, bool on) {
    auto it = std::find(titles_.begin(), titles_.end(), title);
    if (it != titles_.end()) ticks_[static_cast<std::size_t>(it - titles_.begin())] = on;
}

std::string FilterDialog::selectLabel(const settings::SettingsStore& store) {
    return store.intOr(settings::keys::kFilterPrefCounter, 0) == 1 ? "UnselectAll" : "SelectAll";
}

// Ticks everything at counter 0 and stores 1; the next press finds 1, unticks everything and
// stores 0. selectLabel reads the same counter, so it names what the next press will do. Entries
// hidden by the search are changed too.
void FilterDialog::selectButton(settings::SettingsStore& store) {
    const std::int64_t counter = store.intOr(settings::keys::kFilterPrefCounter, 0);
    std::fill(ticks_.begin(), ticks_.end(), counter != 1);
    store.setInt(settings::keys::kFilterPrefCounter, counter >= 1 ? 0 : counter + 1);
}

void FilterDialog::ok(settings::SettingsStore& store) const {
    std::vector<std::string> flags;
    for (bool t : ticks_) flags.push_back(t ? "1" : "0");
    // Length and list are written together because buildFilterList reads both.
    store.setInt(settings::keys::kFilterPrefLength, static_cast<std::int64_t>(flags.size()));
    store.setStringList(settings::keys::kFilterPref, std::move(flags));
}

std::string FilterDialog::boxCommand() const {
    std::vector<std::uint32_t> ids;
    for (std::size_t i = 0; i < ids_.size(); ++i)
        if (ticks_[i]) ids.push_back(hexNumber(ids_[i]));
    return link::cmd::setZurazazurFilter(ids);
}

// Keeps an entry when its identifier is listed and its flag is exactly "1"; unlike in the dialog
// and the index, a missing flag hides it. With emptyFilter, entries that have data to show are
// dropped as well.
TraceFilterResult isolateTraceData(std::vector<TraceEntry> block,
                                   std::vector<std::string> identifiers,
                                   std::vector<std::string> flags, bool perIdentifier,
                                   bool emptyFilter) {
    std::unordered_map<std::uint32_t, std::size_t> pos;
    for (std::size_t i = 0; i < identifiers.size(); ++i)
        pos.try_emplace(hexNumber(identifiers[i]), i);
    TraceFilterResult r;
    std::unordered_map<std::uint64_t, std::size_t> keyPos;
    for (TraceEntry& e : block) {
        auto p = pos.find(e.frame.identifier);
        if (p == pos.end() || p->second >= flags.size() || flags[p->second] != "1") continue;
        if (emptyFilter && !(e.hexBlanked || e.frame.isNoAnswer())) continue;
        if (!perIdentifier) {
            r.rows.push_back(std::move(e));
            continue;
        }
        // The slot is fixed by the first entry of a key and later ones overwrite it, so the result
        // has the order of first appearance and the content of the last.
        auto [k, fresh] = keyPos.try_emplace(identifierKey(e.frame), r.byKey.size());
        if (fresh) {
            r.byKey.push_back(std::move(e));
        } else {
            r.byKey[k->second] = std::move(e);
        }
    }
    return r;
}

// Works on a snapshot and not on the live memory. Epoch and first block are copied along so that
// the result can later be matched to the memory it was made from.
TraceFilterIndex indexTraceFilter(const TraceMemory::Snapshot& snapshot,
                                  const std::vector<std::string>& identifiers,
                                  const std::vector<std::string>& flags,
                                  const std::function<void(std::size_t, std::size_t)>& progress,
                                  const std::atomic<bool>* cancel) {
    // 11-bit identifiers by table, the rest by hash: one lookup per frame either way.
    constexpr std::uint32_t kSmall = 0x800;
    // 0 means not listed, 1 shown, 2 hidden. The separate value for hidden lets the first listing
    // of an identifier win over later ones, as try_emplace does for the larger identifiers.
    std::vector<char> smallShown(kSmall, 0);
    std::unordered_map<std::uint32_t, bool> otherShown;
    for (std::size_t i = 0; i < identifiers.size(); ++i) {
        const std::uint32_t id = hexNumber(identifiers[i]);
        const bool on = i >= flags.size() || flags[i] == "1";
        if (id < kSmall) {
            if (smallShown[id] == 0) smallShown[id] = on ? 1 : 2;
        } else {
            otherShown.try_emplace(id, on);
        }
    }
    TraceFilterIndex index;
    index.epoch = snapshot.epoch;
    index.firstBlock = snapshot.firstBlock;
    const std::size_t total = snapshot.blocks.size();
    index.shown.resize(total, 0);
    constexpr std::size_t kReportEvery = 4096;
    for (std::size_t b = 0; b < total; ++b) {
        // Cancel and progress are looked at once per 4096 blocks, at block 0, 4096, 8192 and so
        // on. A cancelled index covers part of the blocks, and TraceModel::setFilterIndex refuses
        // it.
        if (b % kReportEvery == 0) {
            if (cancel && cancel->load(std::memory_order_relaxed)) {
                index.cancelled = true;
                return index;
            }
            if (progress) progress(b, total);
        }
        const TraceMemory::Block& block = *snapshot.blocks[b];
        unsigned n = 0;
        for (std::size_t r = 0; r < block.size(); ++r) {
            const std::uint32_t id = block.identifier(r);
            if (id < kSmall) {
                n += smallShown[id] == 1;
            } else if (auto it = otherShown.find(id); it != otherShown.end()) {
                n += it->second;
            }
        }
        index.shown[b] = static_cast<std::uint8_t>(n);
        index.shownFrames += n;
        index.frames += block.size();
    }
    if (progress) progress(total, total);
    return index;
}

}  // namespace brenox::live

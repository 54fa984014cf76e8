/*
 * Turns a diagnostic request written as hex text into the command text that carries it. The target
 * comes first: settings decide between LIN and CAN, the channel and the request identifier. The
 * request is then stripped of white space, upper-cased, counted in bytes and wrapped in a short or
 * a big command, depending on the length. The overload with a slot builds the same command and
 * leaves the byte count in that slot.
 */
#include "brenox/diag/iso_tp_request.h"

#include <cctype>
#include <vector>

#include "brenox/link/commands.h"
#include "brenox/link/protocol_texts.h"
#include "brenox/settings/keys.h"
#include "brenox/util/text.h"
#include "brenox/settings/settings_store.h"
#include "brenox/tx/transmit_slot.h"

namespace brenox::diag {

namespace {

namespace keys = settings::keys;
namespace defaults = settings::defaults;

// 0x3C is the LIN master request frame, which carries diagnostic requests, so no setting is read
// for it.
constexpr std::string_view kLinRequestIdentifier = "3C";
constexpr std::string_view kFallbackRequestIdentifier = "500";
// A command of this length or more cannot go out as one frame command.
constexpr std::size_t kShortCommandLimit = 80;
// Counted in hex digits, so short data is filled up to four bytes.
constexpr std::size_t kMinShortData = 8;

using util::splitOn;

// Drops "0x" wherever it occurs, so "0x7E0" gives "7E0". Only a lower-case x counts; "0X" stays in
// the text.
std::string withoutHexPrefix(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '0' && i + 1 < text.size() && text[i + 1] == 'x') {
            ++i;
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace

IsoTpTarget isoTpTarget(const settings::SettingsStore& store) {
    IsoTpTarget t;
    t.lin = store.stringOr(keys::kCanLin, defaults::kVariantCan) == defaults::kVariantLin;
    t.channel = store.stringOr(keys::kCanChannel, defaults::kChannel0);
    if (t.lin) {
        t.requestIdentifier = kLinRequestIdentifier;
        return t;
    }
    std::string tag = store.stringOr(keys::kIsoTpTag, link::texts::kDefaultIsoTpTag);
    auto parts = splitOn(tag, '/');
    // Channel 0 takes the first part and any other channel the third, so fewer than three parts
    // cannot serve both. "0x7E0/0x7E8/0x7E1" gives 7E0 or 7E1.
    if (parts.size() < 3) {
        t.requestIdentifier = kFallbackRequestIdentifier;
    } else {
        t.requestIdentifier =
            withoutHexPrefix(t.channel == defaults::kChannel0 ? parts[0] : parts[2]);
    }
    return t;
}

RequestCommand isoTpRequestCommand(std::string_view request, const IsoTpTarget& target) {
    std::string r;
    for (char c : request) {
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        r.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    RequestCommand out;
    // Taken before padding: "3E00" counts as 2 bytes although "3E000000" is sent.
    out.byteCount = r.size() / 2;

    std::string padded = r;
    if (padded.size() < kMinShortData) padded.resize(kMinShortData, '0');
    std::string word(target.lin ? link::texts::kSendLinMessage : link::texts::kSendMessage);
    if (!target.lin) word += target.channel;
    // Body = byte count (4) + identifier (at least 8) + data.
    std::size_t body =
        4 + std::max<std::size_t>(target.requestIdentifier.size(), 8) + padded.size();
    if (body < kShortCommandLimit - word.size()) {
        out.text = target.lin ? link::cmd::sendLinMessageText(out.byteCount,
                                                              target.requestIdentifier, padded)
                              : link::cmd::sendMessageText(target.channel, out.byteCount,
                                                           target.requestIdentifier, padded);
    } else {
        // The big form gets the unpadded digits.
        out.text = target.lin ? link::cmd::socketSendBigLinMessageText(out.byteCount,
                                                                       target.requestIdentifier, r)
                              : link::cmd::bigSendMessageText(target.channel, out.byteCount,
                                                              target.requestIdentifier, r);
    }
    return out;
}

RequestCommand isoTpRequestCommand(std::string_view request, const IsoTpTarget& target,
                                   tx::TransmitSlot& slot) {
    RequestCommand out = isoTpRequestCommand(request, target);
    slot.lastRequestLength = out.byteCount;
    return out;
}

}  // namespace brenox::diag

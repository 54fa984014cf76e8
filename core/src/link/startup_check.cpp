#include "brenox/link/startup_check.h"

#include "brenox/link/commands.h"
#include "brenox/link/protocol_texts.h"
#include "brenox/link/record.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"

namespace brenox::link {

namespace keys = settings::keys;
namespace defaults = settings::defaults;

std::string startChannelText(const settings::SettingsStore& store) {
    if (store.stringOr(keys::kCanLin, defaults::kVariantCan) == defaults::kVariantLin)
        return std::string(defaults::kChannel0);
    return store.stringOr(keys::kCanChannel, defaults::kChannel0);
}

StartupCheck::StartupCheck(std::string boxGreeting, std::string channelText)
    : greeting_(std::move(boxGreeting)), channel_(std::move(channelText)) {}

StartupCheck::StartupCheck(const settings::SettingsStore& store)
    : StartupCheck(boxGreeting(store), startChannelText(store)) {}

std::optional<std::size_t> StartupCheck::operator()(std::span<const std::uint8_t> startupBytes) {
    if (outcome_.finished) return outcome_.consumed;
    if (auto at = findBoxGreeting(startupBytes, greeting_)) {
        // A greeting inside a greeting record is that record's data: its box information ends
        // at the record's end mark, so the record is left to the stream, which answers it.
        if (*at >= kOffsetData) {
            std::size_t recordStart = *at - kOffsetData;
            RecordView record(startupBytes.data() + recordStart);
            if (startupBytes.size() - recordStart < kRecordSize) return std::nullopt;
            if (record.marksValid() && record.identifier() == kStatusGreeting) {
                outcome_.consumed = recordStart;
                outcome_.toast = texts::kToastConnected;
                outcome_.finished = true;
                return outcome_.consumed;
            }
        }
        std::size_t infoStart = *at + greeting_.size();
        if (startupBytes.size() - infoStart < kBoxInfoBlockSize) return std::nullopt;
        outcome_.consumed = infoStart + kBoxInfoBlockSize;
        outcome_.boxInfo = parseBoxInfo(startupBytes.subspan(infoStart, kBoxInfoBlockSize));
        outcome_.commands.push_back(cmd::startSending(channel_));
    } else {
        // A greeting may still be on its way while less than one record has arrived.
        if (startupBytes.size() < kRecordSize) return std::nullopt;
        // Without a greeting the box is already streaming: every byte may belong to a record.
        outcome_.consumed = 0;
        outcome_.commands.push_back(cmd::sendBrenoxConfig());
    }
    outcome_.toast = texts::kToastConnected;
    outcome_.finished = true;
    return outcome_.consumed;
}

std::optional<GreetingRecordReply> onGreetingRecord(const RecordView& record,
                                                    std::string_view channelText) {
    auto info = boxInfoFromGreetingRecord(record);
    if (!info) return std::nullopt;
    return GreetingRecordReply{std::move(*info), cmd::startSending(channelText)};
}

}  // namespace brenox::link

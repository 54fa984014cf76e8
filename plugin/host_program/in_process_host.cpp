/*
 * Plays the host's side of the C interface in memory. The library reaches it through kApi, whose
 * functions turn a handle back into its InProcessHost and change that object's state; send() runs
 * the stored callback and returns the collected answer. tearDown() runs the library's destruction
 * callback, which may call back into kApi, so the host's members must still be alive then.
 */
#include "in_process_host.h"

namespace hidlink {

// The entries are matched to the fields of HidlinkHostApi by position, so their order matters.
const HidlinkHostApi InProcessHost::kApi = {
    [](HidlinkRegistrar* r) { return &of(r).messenger_.base; },
    [](HidlinkRegistrar* r) { return of(r).view(); },
    [](HidlinkRegistrar* r, HidlinkRegistrarDestroyed handler) {
        of(r).onDestroyed_ = handler;
        ++of(r).destructionHandlersSet_;
    },
    [](HidlinkMessenger* m, const char* channel, HidlinkMessageCallback callback, void* user) {
        if (callback)
            of(m).handlers_[channel] = {callback, user};
        else
            of(m).handlers_.erase(channel);
    },
    [](HidlinkMessenger*, const HidlinkReplyHandle* reply, const std::uint8_t* data,
       std::size_t size) {
        // The handle is the host's own object, lent to the library as read-only.
        auto* answer = const_cast<HidlinkReplyHandle*>(reply);
        answer->bytes.assign(data, data + size);
        ++answer->answers;
    },
};

InProcessHost::InProcessHost() : registrar_{{&kApi}, this}, messenger_{{&kApi}, this} {}

InProcessHost::~InProcessHost() { tearDown(); }

InProcessHost& InProcessHost::of(HidlinkRegistrar* r) {
    // Works because base is the first member of the handle struct, so both share one address.
    return *reinterpret_cast<RegistrarHandle*>(r)->owner;
}

InProcessHost& InProcessHost::of(HidlinkMessenger* m) {
    return *reinterpret_cast<MessengerHandle*>(m)->owner;
}

std::optional<HidlinkReplyHandle> InProcessHost::send(const std::string& channel,
                                                      std::span<const std::uint8_t> bytes) {
    auto it = handlers_.find(channel);
    if (it == handlers_.end()) return std::nullopt;
    // Lives only for this call, so a handler must answer before it returns.
    HidlinkReplyHandle reply;
    HidlinkMessage message{channel.c_str(), bytes.data(), bytes.size(), &reply};
    it->second.callback(&messenger_.base, &message, it->second.user);
    return reply;
}

void InProcessHost::tearDown() {
    if (tornDown_) return;
    // Set before the callback, so a nested call or the destructor does not run it again.
    tornDown_ = true;
    if (onDestroyed_) onDestroyed_(registrar());
    onDestroyed_ = nullptr;
}

}  // namespace hidlink

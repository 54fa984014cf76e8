#pragma once

// A desktop host in one process: a registrar with its messenger and window, for the host
// program and the tests. Messages are delivered synchronously and their answers collected.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hidlink/host_abi.h"

struct HidlinkReplyHandle {
    std::vector<std::uint8_t> bytes;
    int answers = 0;
};

namespace hidlink {

class InProcessHost {
public:
    InProcessHost();
    ~InProcessHost();
    InProcessHost(const InProcessHost&) = delete;
    InProcessHost& operator=(const InProcessHost&) = delete;

    HidlinkRegistrar* registrar() { return &registrar_.base; }
    HidlinkView* view() { return reinterpret_cast<HidlinkView*>(&window_); }

    bool hasHandler(const std::string& channel) const { return handlers_.count(channel) != 0; }
    // Delivers a message; nothing when no handler listens on the channel.
    std::optional<HidlinkReplyHandle> send(const std::string& channel,
                                           std::span<const std::uint8_t> bytes);
    // What the host does when it closes: the library's destruction callback runs once.
    void tearDown();
    int destructionHandlersSet() const { return destructionHandlersSet_; }

private:
    struct RegistrarHandle {
        HidlinkRegistrar base;
        InProcessHost* owner;
    };
    struct MessengerHandle {
        HidlinkMessenger base;
        InProcessHost* owner;
    };
    struct Listener {
        HidlinkMessageCallback callback;
        void* user;
    };
    static InProcessHost& of(HidlinkRegistrar* r);
    static InProcessHost& of(HidlinkMessenger* m);
    static const HidlinkHostApi kApi;

    RegistrarHandle registrar_;
    MessengerHandle messenger_;
    int window_ = 0;
    std::map<std::string, Listener> handlers_;
    HidlinkRegistrarDestroyed onDestroyed_ = nullptr;
    int destructionHandlersSet_ = 0;
    bool tornDown_ = false;
};

}  // namespace hidlink

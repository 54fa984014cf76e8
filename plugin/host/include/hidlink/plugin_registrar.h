#pragma once

// The library's side of a host registrar handle: its messenger, its window and the plugins
// registered through it. One wrapper per handle, kept until the host tears the handle down.

#include <map>
#include <memory>
#include <vector>

#include "hidlink/host_abi.h"
#include "hidlink/method_channel.h"

namespace hidlink {

class Plugin {
public:
    virtual ~Plugin() = default;
};

class PluginRegistrar {
public:
    explicit PluginRegistrar(HidlinkRegistrar* handle);
    PluginRegistrar(const PluginRegistrar&) = delete;
    PluginRegistrar& operator=(const PluginRegistrar&) = delete;

    BinaryMessenger& messenger() { return messenger_; }
    HidlinkView* view() const { return view_; }
    // The registrar owns the plugin from then on.
    void addPlugin(std::unique_ptr<Plugin> plugin) { plugins_.push_back(std::move(plugin)); }
    std::size_t pluginCount() const { return plugins_.size(); }

private:
    HidlinkView* view_;
    // Plugins go before the messenger, whose handlers may point at them.
    BinaryMessenger messenger_;
    std::vector<std::unique_ptr<Plugin>> plugins_;
};

// Handle to wrapper. Single-threaded: the host calls on its platform thread only.
class PluginRegistrarManager {
public:
    static PluginRegistrarManager& instance();

    // The handle's wrapper, made (and the host's destruction callback installed) on first use.
    PluginRegistrar& registrarFor(HidlinkRegistrar* handle);
    // Null when the handle has none (never used, or torn down).
    PluginRegistrar* find(HidlinkRegistrar* handle);

private:
    static void onDestroyed(HidlinkRegistrar* handle);
    std::map<HidlinkRegistrar*, std::unique_ptr<PluginRegistrar>> registrars_;
};

}  // namespace hidlink

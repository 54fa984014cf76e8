/*
 * Keeps one PluginRegistrar per host handle in a single static map; the host's destruction
 * callback erases the entry, which destroys the plugins first and the messenger after them.
 */
#include "hidlink/plugin_registrar.h"

namespace hidlink {

PluginRegistrar::PluginRegistrar(HidlinkRegistrar* handle)
    : view_(handle->api->registrarView(handle)),
      messenger_(handle->api->registrarMessenger(handle)) {}

PluginRegistrarManager& PluginRegistrarManager::instance() {
    static PluginRegistrarManager manager;
    return manager;
}

PluginRegistrar& PluginRegistrarManager::registrarFor(HidlinkRegistrar* handle) {
    auto it = registrars_.find(handle);
    if (it != registrars_.end()) return *it->second;
    // The map holds pointers, so the returned reference stays valid when other handles are added.
    auto& made = registrars_[handle] = std::make_unique<PluginRegistrar>(handle);
    handle->api->registrarSetDestructionHandler(handle, &PluginRegistrarManager::onDestroyed);
    return *made;
}

PluginRegistrar* PluginRegistrarManager::find(HidlinkRegistrar* handle) {
    auto it = registrars_.find(handle);
    return it == registrars_.end() ? nullptr : it->second.get();
}

// The host passes back only the handle, which is enough to find the wrapper; an unknown handle
// erases nothing.
void PluginRegistrarManager::onDestroyed(HidlinkRegistrar* handle) {
    instance().registrars_.erase(handle);
}

}  // namespace hidlink

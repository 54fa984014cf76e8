/*
 * Runs the join against a WlanApi: it opens the service, looks for the network on the interfaces
 * with a matching description, and asks for a connection unless there already is one. The first
 * entry with the right SSID decides the result; the next matching interface is tried only when the
 * network was not found. Every return after a successful open closes the api first.
 */
#include "wlan/wlan_join.h"

namespace brenox::platform {

int joinWlan(WlanApi& api, const std::string& ssid, const std::string& interfaceDescription,
             const std::function<void(std::chrono::milliseconds)>& sleep,
             const std::function<void(const std::string&)>& log) {
    std::string error;
    if (!api.open(error)) {
        log("WlanOpenHandle failed with error: " + error);
        return kWlanFailed;
    }
    std::vector<std::string> ifaces;
    if (!api.interfaces(ifaces)) {
        log("WlanEnumInterfaces failed");
        api.close();
        return kWlanFailed;
    }
    for (std::size_t i = 0; i < ifaces.size(); ++i) {
        // An empty interfaceDescription is contained in every text and so matches each interface.
        if (ifaces[i].find(interfaceDescription) == std::string::npos) continue;
        api.scan(i);
        std::vector<WlanNetwork> list;
        if (!api.networks(i, list)) {
            log("WlanGetAvailableNetworkList failed");
            api.close();
            return kWlanFailed;
        }
        for (const auto& n : list) {
            if (n.ssid.empty() || n.ssid != ssid) continue;
            // Without a stored profile of the network's own name Windows cannot connect by
            // profile: the user has to join once with the system's tools.
            if (n.profileName != n.ssid) {
                api.close();
                return kWlanNoProfile;
            }
            if (n.connected) {
                api.close();
                return kWlanJoined;
            }
            // A refused request is logged but does not end the join; the checks below decide.
            if (!api.connect(i, n)) log("WlanConnect failed for " + ssid);
            // The first check comes without delay and a sleep follows the sixth too, so a failed
            // join takes six sleeps of one second.
            for (int attempt = 0; attempt < 6; ++attempt) {
                std::vector<WlanNetwork> fresh;
                if (api.networks(i, fresh))
                    for (const auto& f : fresh)
                        if (f.ssid == ssid && f.connected) {
                            api.close();
                            return kWlanJoined;
                        }
                sleep(std::chrono::seconds(1));
            }
            api.close();
            return kWlanFailed;
        }
    }
    api.close();
    return kWlanFailed;
}

#ifndef _WIN32
std::unique_ptr<WlanApi> makeSystemWlanApi() { return nullptr; }
#endif

}  // namespace brenox::platform

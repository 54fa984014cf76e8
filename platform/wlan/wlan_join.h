#pragma once

// Joining the host to the box's Wi-Fi network (Windows; other systems leave it to the user).
// The rules of the join are written once against WlanApi; wifi_win.cpp gives the Windows WLAN
// service behind it, compiled on Windows only.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace brenox::platform {

// The worker's answers.
inline constexpr int kWlanJoined = 1;
inline constexpr int kWlanFailed = -1;
inline constexpr int kWlanNoProfile = -2;

struct WlanNetwork {
    std::string ssid;         // UTF-8
    std::string profileName;  // UTF-8; empty when no profile is stored
    bool connected = false;
};

// One client handle's view of the WLAN service.
class WlanApi {
public:
    virtual ~WlanApi() = default;
    // False when the service cannot be opened (the reason goes to `error`).
    virtual bool open(std::string& error) = 0;
    // Interface descriptions (NUL characters removed); false when the enumeration fails.
    virtual bool interfaces(std::vector<std::string>& out) = 0;
    virtual void scan(std::size_t interfaceIndex) = 0;
    virtual bool networks(std::size_t interfaceIndex, std::vector<WlanNetwork>& out) = 0;
    // Connection by profile, infrastructure network, no flags.
    virtual bool connect(std::size_t interfaceIndex, const WlanNetwork& network) = 0;
    virtual void close() = 0;
};

// The join: the first interface whose description contains `interfaceDescription`, the network
// named `ssid` on it. Checks the connection up to six times, calling `sleep` after each failed
// check. Returns kWlanJoined, kWlanFailed or kWlanNoProfile; `log` gets the failures.
int joinWlan(WlanApi& api, const std::string& ssid, const std::string& interfaceDescription,
             const std::function<void(std::chrono::milliseconds)>& sleep,
             const std::function<void(const std::string&)>& log);

// The Windows WLAN service; null on other systems.
std::unique_ptr<WlanApi> makeSystemWlanApi();

}  // namespace brenox::platform

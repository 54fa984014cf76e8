// WifiWin: the Windows WLAN service behind WlanApi (client version 2). Windows only.

#include <windows.h>
#include <objbase.h>
#include <wlanapi.h>

#include <algorithm>

#include <string>
#include <vector>

#include "wlan/wlan_join.h"

namespace brenox::platform {
namespace {

// Flag of a network the interface is connected to (missing from some SDK headers).
constexpr DWORD kNetworkConnected = 0x00000001;

// Passing -1 makes the count include the terminator: "abc" gives n = 4 and a string of 3. The
// second call writes its fourth byte onto the string's own terminator, which may be overwritten
// with NUL. Failure and empty text both give an empty string.
std::string utf8(const wchar_t* w) {
    int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string out(std::size_t(n - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w, -1, out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring wide(const std::string& s) {
    int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, nullptr, 0);
    std::wstring out(std::size_t(n > 0 ? n - 1 : 0), L'\0');
    if (n > 1) MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, out.data(), n);
    return out;
}

// Calls go to the service through handle_, and an interface index is a position in guids_. So open
// has to come first, then interfaces, and only then scan, networks or connect; at() throws for an
// index that interfaces did not deliver.
class WifiWin : public WlanApi {
public:
    ~WifiWin() override { close(); }

    bool open(std::string& error) override {
        DWORD negotiated = 0;
        DWORD rc = WlanOpenHandle(2, nullptr, &negotiated, &handle_);
        if (rc != ERROR_SUCCESS) {
            error = std::to_string(rc);
            handle_ = nullptr;
            return false;
        }
        return true;
    }

    bool interfaces(std::vector<std::string>& out) override {
        PWLAN_INTERFACE_INFO_LIST list = nullptr;
        if (WlanEnumInterfaces(handle_, nullptr, &list) != ERROR_SUCCESS) return false;
        // Refilled in the order of the list, so that entry i of a vector passed in empty and
        // guids_[i] are the same interface.
        guids_.clear();
        for (DWORD i = 0; i < list->dwNumberOfItems; ++i) {
            const auto& info = list->InterfaceInfo[i];
            guids_.push_back(info.InterfaceGuid);
            std::string d = utf8(info.strInterfaceDescription);
            d.erase(std::remove(d.begin(), d.end(), '\0'), d.end());
            out.push_back(d);
        }
        WlanFreeMemory(list);
        return true;
    }

    // Only asks for a scan: WlanScan returns before the scan is done, and its result is ignored.
    void scan(std::size_t i) override { WlanScan(handle_, &guids_.at(i), nullptr, nullptr, nullptr); }

    bool networks(std::size_t i, std::vector<WlanNetwork>& out) override {
        PWLAN_AVAILABLE_NETWORK_LIST list = nullptr;
        if (WlanGetAvailableNetworkList(handle_, &guids_.at(i), 0, nullptr, &list) != ERROR_SUCCESS)
            return false;
        for (DWORD k = 0; k < list->dwNumberOfItems; ++k) {
            const auto& n = list->Network[k];
            WlanNetwork w;
            // An SSID is a counted byte array without a terminator, so its length comes from
            // uSSIDLength; the bytes are taken unconverted.
            w.ssid.assign(reinterpret_cast<const char*>(n.dot11Ssid.ucSSID), n.dot11Ssid.uSSIDLength);
            w.profileName = utf8(n.strProfileName);
            w.connected = (n.dwFlags & kNetworkConnected) != 0;
            out.push_back(std::move(w));
        }
        WlanFreeMemory(list);
        return true;
    }

    bool connect(std::size_t i, const WlanNetwork& network) override {
        const std::wstring profile = wide(network.profileName);
        DOT11_SSID ssid{};
        // Cut to the 32 bytes that ucSSID holds.
        ssid.uSSIDLength = ULONG(std::min<std::size_t>(network.ssid.size(), DOT11_SSID_MAX_LENGTH));
        std::copy_n(network.ssid.begin(), ssid.uSSIDLength, ssid.ucSSID);
        WLAN_CONNECTION_PARAMETERS p{};
        p.wlanConnectionMode = wlan_connection_mode_profile;
        // p only points to profile and ssid, so both must live until WlanConnect returns.
        p.strProfile = profile.c_str();
        p.pDot11Ssid = &ssid;
        p.pDesiredBssidList = nullptr;
        p.dot11BssType = dot11_BSS_type_infrastructure;
        p.dwFlags = 0;
        // Success means the request was accepted; the connection is made later, which is why
        // joinWlan polls networks afterwards.
        return WlanConnect(handle_, &guids_.at(i), &p, nullptr) == ERROR_SUCCESS;
    }

    void close() override {
        if (handle_) WlanCloseHandle(handle_, nullptr);
        handle_ = nullptr;
    }

private:
    HANDLE handle_ = nullptr;
    std::vector<GUID> guids_;
};

}  // namespace

std::unique_ptr<WlanApi> makeSystemWlanApi() { return std::make_unique<WifiWin>(); }

}  // namespace brenox::platform

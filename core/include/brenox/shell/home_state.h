#pragma once

// Records the home page keeps for the screens it hosts: the box information shown by the trace
// sheet, the QEV information record, the flash progress and the network services' snapshot.

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace brenox::settings {
class SettingsStore;
}
namespace brenox::link {
struct BoxInfo;
}

namespace brenox::shell {

// Box address, free memory, hardware and firmware version; placeholders until the box's
// information block arrives.
struct ListAdapterZurazaZur {
    std::string address = "xx:xx:xx:xx:xx";
    std::string freeMemory = "xx%";
    std::string hardwareVersion = "xx.xx";
    std::string firmwareVersion = "xx.xx";

    void fill(const link::BoxInfo& info);
    std::array<std::string, 4> texts() const {
        return {address, freeMemory, hardwareVersion, firmwareVersion};
    }
};

// Unlock state, a second state text, time of the last tag read (the page's start until one is
// read) and the tag identifier.
struct ListAdapterQevInfoProfilString {
    std::string unlockState = "0";
    std::string stateText;
    std::string time;
    std::string uid = "XX.XX.XX.XX";

    explicit ListAdapterQevInfoProfilString(std::string startTime = {})
        : time(std::move(startTime)) {}
};

// Flash progress: the left column shows its text and bar only while it is visible.
struct ProgressElement {
    bool visible = false;
    double fraction = 0.0;  // 0 ... 1
    std::string text;

    // Shows the progress; a fraction outside 0 ... 1 (or not a number) is brought inside.
    void show(double f, std::string_view t);
    void hide() { visible = false; }
};

// The network services as the page read them at its start. A service subscribes when it is
// enabled and its variant is not "Publish"; while one subscribes the page shows traffic
// without a box.
struct ServerSnapshot {
    bool mqttEnable = false;
    std::string mqttVariant = "Publish";
    bool localEnable = true;
    std::string localVariant = "Publish";

    static ServerSnapshot read(const settings::SettingsStore& store);
    bool mqttSubscribes() const { return mqttEnable && mqttVariant != "Publish"; }
    bool localSubscribes() const { return localEnable && localVariant != "Publish"; }
    bool subscribes() const { return mqttSubscribes() || localSubscribes(); }
    // Started with the page: enabled in "Publish".
    bool mqttPublishes() const { return mqttEnable && mqttVariant == "Publish"; }
    bool localPublishes() const { return localEnable && localVariant == "Publish"; }
};

}  // namespace brenox::shell

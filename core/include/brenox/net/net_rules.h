#pragma once

// Rules of the network services that need no socket: where the MQTT bridge connects and with
// which credentials, its client identifiers, the bytes of a publication, and the local
// server's port text.

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::net {

inline constexpr std::string_view kDefaultTopic = "Room0";
inline constexpr int kDefaultMqttPort = 1883;
inline constexpr int kKeepAliveSeconds = 120;
inline constexpr std::size_t kClientIdLength = 10;
// Where the bridge goes when no broker was configured; the build may point it elsewhere.
#ifndef BRENOX_DEFAULT_MQTT_BROKER
#define BRENOX_DEFAULT_MQTT_BROKER "127.0.0.1"
#endif
inline constexpr std::string_view kDefaultBroker = BRENOX_DEFAULT_MQTT_BROKER;

inline constexpr std::string_view kDefaultLocalAddress = "127.0.0.1";
inline constexpr std::string_view kDefaultLocalPort = "4040";

// Broker, port, user name and topic from "MQTT_SERVER_TAG" (address/port/user/password/topic).
struct MqttTarget {
    std::string host{kDefaultBroker};
    int port = kDefaultMqttPort;
    std::string user;
    std::string topic{kDefaultTopic};
};

// An unset tag, or one without "/", gives the defaults. nullopt: a tag with "/" but fewer than
// five texts, or a port that is not a decimal number in 1..65535.
std::optional<MqttTarget> mqttTargetFromTag(std::optional<std::string_view> tag);

struct Credentials {
    std::string user;
    std::string password;
};
// Both trimmed of surrounding blanks; sent only when both are then non-empty.
std::optional<Credentials> credentialsToSend(std::string_view user, std::string_view password);

// Ten ASCII letters and digits, drawn anew for every connection.
std::string randomClientId(std::mt19937_64& rng);

// One byte per UTF-16 code unit up to 255; a code unit above that becomes two bytes, low first.
std::string payloadFromUtf16(std::u16string_view text);
// Every byte becomes the character of that code.
std::u16string textFromPayload(std::string_view bytes);

// A decimal port in 1..65535 (surrounding blanks allowed), else nullopt.
std::optional<std::uint16_t> parsePortText(std::string_view text);

// Address and port text of the local server and its subscriber, defaults filled in.
struct LocalEndpoint {
    std::string address;
    std::string portText;
    std::optional<std::uint16_t> port;
};
LocalEndpoint localEndpoint(const settings::SettingsStore& store);

// Joins a peer's byte chunks into whole lines: a line cut between two chunks is handed on once
// its line feed arrives, not as two broken fragments. A line longer than `maxLine` without a
// line feed is dropped (the peer is not speaking our line form).
class LineJoiner {
public:
    explicit LineJoiner(std::size_t maxLine = 4096) : maxLine_(maxLine) {}
    // The complete lines now available, each with its line feed ("" when none).
    std::string take(std::string_view chunk);
    std::size_t droppedBytes() const { return dropped_; }

private:
    std::string partial_;
    std::size_t maxLine_;
    std::size_t dropped_ = 0;
};

}  // namespace brenox::net

/*
 * Holds the rules for network settings and payloads: it reads broker targets, ports and
 * credentials from text, converts between UTF-16 text and raw bytes, and joins received chunks
 * into whole lines. The ports of both the broker tag and the local endpoint go through
 * parsePortText(), so they obey the same limits. Apart from LineJoiner, which carries an
 * unfinished line from one call to the next, the functions keep no state.
 */
#include "brenox/net/net_rules.h"

#include <charconv>

#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/util/text.h"

namespace brenox::net {

namespace {
std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}
}  // namespace

std::optional<MqttTarget> mqttTargetFromTag(std::optional<std::string_view> tag) {
    MqttTarget t;
    // No tag, or one without a slash, yields the default target; a tag with slashes but too few
    // parts or a bad port yields nullopt.
    if (!tag || tag->find('/') == std::string_view::npos) return t;
    const auto parts = util::splitOn(*tag, '/');
    if (parts.size() < 5) return std::nullopt;
    const auto port = parsePortText(parts[1]);
    if (!port) return std::nullopt;
    t.host = std::string(parts[0]);
    t.port = *port;
    t.user = std::string(parts[2]);
    // parts[3] is skipped on purpose of the layout: preferences.cpp reads that slot as a password.
    // An empty topic leaves the default in place.
    if (!parts[4].empty()) t.topic = std::string(parts[4]);
    return t;
}

std::optional<Credentials> credentialsToSend(std::string_view user, std::string_view password) {
    user = trimBlanks(user);
    password = trimBlanks(password);
    // Credentials go out as a pair or not at all; a value made only of blanks counts as empty.
    if (user.empty() || password.empty()) return std::nullopt;
    return Credentials{std::string(user), std::string(password)};
}

std::string randomClientId(std::mt19937_64& rng) {
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // The distribution includes both bounds, hence the minus one.
    std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
    std::string id(kClientIdLength, ' ');
    for (char& c : id) c = kAlphabet[pick(rng)];
    return id;
}

std::string payloadFromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t u : text) {
        out.push_back(static_cast<char>(u & 0xFF));
        // Low byte first, and a high byte only when it is needed: U+0041 becomes 41, U+20AC
        // becomes AC 20.
        if (u > 0xFF) out.push_back(static_cast<char>(u >> 8));
    }
    return out;
}

// Widens each byte to one unit. Going through unsigned char matters where char is signed: byte E9
// would otherwise become U+FFE9.
std::u16string textFromPayload(std::string_view bytes) {
    std::u16string out(bytes.size(), u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]));
    return out;
}

std::optional<std::uint16_t> parsePortText(std::string_view text) {
    text = trimBlanks(text);
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Requiring the end pointer to reach the end refuses "80x"; from_chars itself reports overflow
    // through ec.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value == 0 ||
        value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

LocalEndpoint localEndpoint(const settings::SettingsStore& store) {
    namespace keys = settings::keys;
    LocalEndpoint e;
    e.address = store.stringOr(keys::kLocalServerIp, std::string(kDefaultLocalAddress));
    e.portText = store.stringOr(keys::kLocalServerPort, std::string(kDefaultLocalPort));
    e.port = parsePortText(e.portText);
    return e;
}

// Returns text up to and including the last line feed and keeps the rest: "ab" returns nothing,
// then "c\nd" returns "abc\n" and leaves "d" waiting.
std::string LineJoiner::take(std::string_view chunk) {
    const std::size_t lastFeed = chunk.rfind('\n');
    if (lastFeed == std::string_view::npos) {
        partial_.append(chunk);
        if (partial_.size() > maxLine_) {
            dropped_ += partial_.size();
            partial_.clear();
        }
        return {};
    }
    std::string out = std::move(partial_);
    out.append(chunk.substr(0, lastFeed + 1));
    // Also gives partial_ a defined content again after the move above.
    partial_.assign(chunk.substr(lastFeed + 1));
    return out;
}

}  // namespace brenox::net

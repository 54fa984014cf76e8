#pragma once

// Settings of box maintenance and updates, with their defaults. Kept beside the other keys'
// header so that the many readers of that one are not rebuilt for these few.

#include <string_view>

namespace brenox::settings::keys {

// Maintenance: where the update documents are read, the password of the signing key files,
// the key that signs the application's installers, and the box's factory Wi-Fi pass phrase.
inline constexpr std::string_view kFirmwareVersionUrl = "FIRMWARE_VERSION_URL";
inline constexpr std::string_view kApplVersionUrl = "APPL_VERSION_URL";
inline constexpr std::string_view kSigningKeyPassword = "SIGNING_KEY_PASSWORD";
inline constexpr std::string_view kUpdatePublicKey = "UPDATE_PUBLIC_KEY";
inline constexpr std::string_view kBoxFactoryPassphrase = "BOX_FACTORY_PASSPHRASE";

}  // namespace brenox::settings::keys

namespace brenox::settings::defaults {

// No address: no document is fetched until an installation names one.
inline constexpr std::string_view kFirmwareVersionUrl = "";
inline constexpr std::string_view kApplVersionUrl = "";
inline constexpr std::string_view kSigningKeyPassword = "Brx_Sign_4Qm8Zt2Lw6Hc";
// Ed25519; the matching private key signs the published installers and is kept by the release
// signer, never in the sources.
inline constexpr std::string_view kUpdatePublicKey =
    "-----BEGIN PUBLIC KEY-----\n"
    "MCowBQYDK2VwAyEA26peOo3gCQnXlBqjm4QvoMis2G2I8zGqbpIMJW0SGsE=\n"
    "-----END PUBLIC KEY-----\n";
inline constexpr std::string_view kBoxFactoryPassphrase = "428617390";

}  // namespace brenox::settings::defaults

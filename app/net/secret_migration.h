#pragma once

// Pass phrases that older installations kept in the settings file move to the credential store
// at every start, in the window and headless alike: the box's Wi-Fi pass phrase, the password
// part of the MQTT server data, and a password an earlier preferences page kept under the name
// the bridge never read. A secret leaves the settings only once the credential store took it.

#include <QString>
#include <functional>

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::app {

class CredentialStore;

// `say` gets one line per secret moved (never the secret); `done` runs once all are through,
// later on the UI thread.
void moveLegacySecrets(settings::SettingsStore& store, CredentialStore& secrets,
                       std::function<void(const QString&)> say, std::function<void()> done = {});

}  // namespace brenox::app

#pragma once

// The box's Wi-Fi set-up: mode, network name and pass phrase, stored and sent in one command.
// The pass phrase lives in the credential store, never in the settings file or a log.

#include <QDialog>
#include <functional>
#include <string>

class QLineEdit;
class QComboBox;
class QLabel;

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::app {

class CredentialStore;

class WifiConfigDialog : public QDialog {
    Q_OBJECT
public:
    // `send` is empty without a box transport.
    WifiConfigDialog(settings::SettingsStore& store, CredentialStore& secrets,
                     std::function<void(const std::string&)> send, QWidget* parent = nullptr);

    // The credential store's name of the pass phrase.
    static QString secretName();

private:
    void onOk();
    void onDefault();
    void validate();

    settings::SettingsStore& store_;
    CredentialStore& secrets_;
    std::function<void(const std::string&)> send_;
    QLineEdit* ssid_ = nullptr;
    QLineEdit* password_ = nullptr;
    QComboBox* mode_ = nullptr;
    QLabel* error_ = nullptr;
};

// openDialogIpConfig: shows the dialog over `screen`; it deletes itself when closed.
WifiConfigDialog* openDialogIpConfig(settings::SettingsStore& store, CredentialStore& secrets,
                                     QWidget* screen, std::function<void(const std::string&)> send);

}  // namespace brenox::app

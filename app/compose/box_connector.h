#pragma once

// Puts the link to the box together, the same way for the window and the headless mode: where the
// box is (the settings under auto connect, else the box chooser), the address check, the choice
// among the box adapters, the messages of an attempt and the auto-connect switch-off of a failed
// one. The port below it only moves bytes.

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "serial/serial_port.h"

namespace brenox::app {

class ApplPort;
struct AppServices;

// What the connector tells the user.
struct ConnectorMessages {
    // A message with the seconds it stays: a toast in the window, a console line headless.
    std::function<void(const QString& text, int seconds)> say;
    // A serial port that would not open: the reason with the command that fixes it (window: a
    // snack with "copy"; headless: the console line of the failure is enough).
    std::function<void(const QString& text, const QString& command)> permission;
};

// Where the box is when the connector needs to ask.
class BoxChooser {
public:
    // Tries one TCP address with the connector's rules and messages; `done` gets whether the
    // link stands.
    using Attempt = std::function<void(const QString& address, std::function<void(bool)> done)>;

    virtual ~BoxChooser() = default;
    // Finds the box's address and tries it through `attempt`; `done` gets the result, false also
    // when no address was given.
    virtual void chooseAddress(Attempt attempt, std::function<void(bool)> done) = 0;
    // The serial port to open; `adapters` lists the box adapters plugged in. `chosen` gets the
    // port's name, or an empty string for none.
    virtual void choosePort(std::function<std::vector<platform::SerialPortInfo>()> adapters,
                            std::function<void(const QString& name)> chosen) = 0;
};

class BoxConnector : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Connected, Failed, BadAddress };

    // `switchOffAutoConnect`: a failed TCP attempt turns auto connect off (the window's rule; a
    // headless run leaves the settings as they are).
    BoxConnector(AppServices& services, ApplPort& port, BoxChooser& chooser,
                 ConnectorMessages messages, bool switchOffAutoConnect, QObject* parent = nullptr);

    ApplPort& port() const { return port_; }
    // A first connection: the settings' place under auto connect, else the chooser's. Ends
    // with finished.
    void connectBox();
    // The link of the settings again after it was lost: no chooser, no messages, and a failure
    // leaves auto connect on (the caller says each attempt). Ends with finished.
    void reconnect();
    // Where reconnect() goes: the box address, or the serial port's name.
    QString reconnectTarget() const;
    // The address or port name of the last attempt.
    const QString& target() const { return target_; }
    // TCP to `address` with the messages of an attempt (and the switch-off of a failed one).
    void connectToAddress(const QString& address, std::function<void(bool)> done = {});
    // Opens a serial port; a failure is logged and, unless `quiet`, explained.
    bool openSerial(const QString& name, bool quiet = false);

Q_SIGNALS:
    void finished(bool connected);
    // The same end with why it failed (a headless run exits with a code of its own for a bad
    // address).
    void finishedWith(Outcome outcome);

private:
    void finish(Outcome outcome);
    void say(const QString& text, int seconds = 3);

    AppServices& services_;
    ApplPort& port_;
    BoxChooser& chooser_;
    ConnectorMessages messages_;
    bool switchOffAutoConnect_;
    QString target_;
};

// The window's chooser: the IP dialog for a TCP link, the port picker for a serial one, both on
// `screen`.
class DialogBoxChooser : public BoxChooser {
public:
    DialogBoxChooser(AppServices& services, QWidget* screen);
    void chooseAddress(Attempt attempt, std::function<void(bool)> done) override;
    void choosePort(std::function<std::vector<platform::SerialPortInfo>()> adapters,
                    std::function<void(const QString& name)> chosen) override;

private:
    AppServices& services_;
    QWidget* screen_;
};

// The headless chooser: the settings' address (or the box's usual one), the settings' port (or
// the first box adapter).
class SettingsBoxChooser : public BoxChooser {
public:
    explicit SettingsBoxChooser(AppServices& services) : services_(services) {}
    void chooseAddress(Attempt attempt, std::function<void(bool)> done) override;
    void choosePort(std::function<std::vector<platform::SerialPortInfo>()> adapters,
                    std::function<void(const QString& name)> chosen) override;

private:
    AppServices& services_;
};

}  // namespace brenox::app

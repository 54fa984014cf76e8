/*
 * Finds the box and drives the port to it, then reports the end through finishedWith and finished.
 * The connection type splits connectBox and reconnect in two: a TCP attempt ends in a callback,
 * while opening a known serial port ends before the call returns, so listeners must be connected
 * beforehand. The callbacks given to the port and the choosers hold a QPointer to the connector,
 * which drops an answer that comes after its deletion. The choosers at the end supply a missing
 * address or port name, one through dialogs, the other from the settings.
 */
#include "compose/box_connector.h"

#include <QPointer>

#include "app_services.h"
#include "brenox/link/serial_rules.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/util/console.h"
#include "link/appl_port.h"
#include "link/port_texts.h"
#include "link/serial_dialogs.h"
#include "link/socket_connection.h"

namespace brenox::app {

namespace keys = settings::keys;

BoxConnector::BoxConnector(AppServices& services, ApplPort& port, BoxChooser& chooser,
                           ConnectorMessages messages, bool switchOffAutoConnect, QObject* parent)
    : QObject(parent),
      services_(services),
      port_(port),
      chooser_(chooser),
      messages_(std::move(messages)),
      switchOffAutoConnect_(switchOffAutoConnect) {
    // Connected for the connector's lifetime, so a write that fails long after the connection was
    // made is reported too.
    QObject::connect(&port_, &ApplPort::writeFailed, this, [this] { say(texts::kWriteFailed); });
}

void BoxConnector::say(const QString& text, int seconds) {
    if (messages_.say) messages_.say(text, seconds);
}

// The detailed outcome goes out before the plain one, where BadAddress and Failed both become
// false. A directly connected slot must not delete the connector on the first signal, because the
// second is still emitted from it; deleteLater works.
void BoxConnector::finish(Outcome outcome) {
    Q_EMIT finishedWith(outcome);
    Q_EMIT finished(outcome == Outcome::Connected);
}

void BoxConnector::connectBox() {
    auto& store = services_.settings();
    const bool autoConnect = store.boolOr(keys::kAutoconnectBo, false);
    QPointer<BoxConnector> self(this);
    if (port_.isWifi()) {
        if (autoConnect) {
            QString address = QString::fromStdString(store.stringOr(keys::kValideIpPrefTag, ""));
            // A saved address that is missing or malformed does not end the attempt: control falls
            // through to the chooser, even under auto connect.
            if (link::isValidIpv4(address.toStdString())) {
                connectToAddress(address, [self](bool ok) {
                    if (self) self->finish(ok ? Outcome::Connected : Outcome::Failed);
                });
                return;
            }
        }
        // Shared because the attempt and the final callback are separate closures that a chooser
        // may keep after connectBox has returned. It lets the end tell a malformed address from a
        // box that did not answer.
        auto badAddress = std::make_shared<bool>(false);
        BoxChooser::Attempt attempt = [self, badAddress](const QString& address,
                                                         std::function<void(bool)> done) {
            if (!self) return;
            if (!link::isValidIpv4(address.toStdString())) {
                *badAddress = true;
                self->say("not a valid box address: " + address);
                done(false);
                return;
            }
            self->connectToAddress(address, std::move(done));
        };
        chooser_.chooseAddress(std::move(attempt), [self, badAddress](bool ok) {
            if (!self) return;
            self->finish(ok ? Outcome::Connected
                            : (*badAddress ? Outcome::BadAddress : Outcome::Failed));
        });
        return;
    }
    QString name = QString::fromStdString(store.stringOr(keys::kSerialPort, ""));
    // Under auto connect a saved port name is final: if it does not open, the attempt fails
    // without asking the chooser.
    if (autoConnect && !name.isEmpty()) {
        finish(openSerial(name) ? Outcome::Connected : Outcome::Failed);
        return;
    }
    // Tells the two reasons for an empty name apart. If the adapter list was empty, the user hears
    // that no box was detected; if it had entries, the choice was declined and the attempt fails
    // without a message.
    auto listedNone = std::make_shared<bool>(false);
    auto adapters = [listedNone] {
        auto ports = platform::knownAdapterPorts(platform::listSerialPorts());
        *listedNone = ports.empty();
        return ports;
    };
    chooser_.choosePort(adapters, [self, listedNone](const QString& chosen) {
        if (!self) return;
        if (chosen.isEmpty()) {
            if (*listedNone) self->say(texts::kNoBoxDetected);
            self->finish(Outcome::Failed);
            return;
        }
        self->finish(self->openSerial(chosen) ? Outcome::Connected : Outcome::Failed);
    });
}

void BoxConnector::connectToAddress(const QString& address, std::function<void(bool)> done) {
    // Set before the port answers, so target() already names this address while the attempt runs.
    target_ = address;
    QPointer<BoxConnector> self(this);
    port_.openTcp(address, [self, address, done = std::move(done)](bool ok) {
        if (!self) return;
        if (!ok) {
            self->say(texts::kNotAvailablePrefix + address + texts::kNotAvailableSuffix);
            // With auto connect off, the next connectBox asks the chooser instead of trying the
            // same address again. The setting changes before `done` runs, so whoever handles the
            // result sees the new value.
            if (self->switchOffAutoConnect_)
                self->services_.settings().setBool(keys::kAutoconnectBo, false);
        } else {
            self->say(texts::kConnectedToPrefix + address);
        }
        if (done) done(ok);
    });
}

// Answers at once, unlike the TCP path. `quiet` suppresses the permission message alone; the
// reason still goes to the console. The target is recorded even when opening fails.
bool BoxConnector::openSerial(const QString& name, bool quiet) {
    target_ = name;
    std::string error;
    if (port_.openSerial(name, error)) return true;
    util::consoleLine("serial: " + name.toStdString() + ": " + error);
    if (!quiet && messages_.permission)
        messages_.permission(QString::fromStdString(error) + " " + texts::kPermissionHint,
                             texts::kPermissionCommand);
    return false;
}

QString BoxConnector::reconnectTarget() const {
    auto& store = services_.settings();
    return QString::fromStdString(
        store.stringOr(port_.isWifi() ? keys::kValideIpPrefTag : keys::kSerialPort, ""));
}

void BoxConnector::reconnect() {
    const QString target = reconnectTarget();
    // Needed here because the TCP branch below bypasses connectToAddress, which otherwise records
    // the target.
    target_ = target;
    if (!port_.isWifi()) {
        const bool ok = !target.isEmpty() && openSerial(target, true);
        finish(ok ? Outcome::Connected : Outcome::Failed);
        return;
    }
    // A malformed address counts as Failed here; BadAddress comes from connectBox alone.
    if (!link::isValidIpv4(target.toStdString())) {
        finish(Outcome::Failed);
        return;
    }
    QPointer<BoxConnector> self(this);
    // Calls the port directly, since connectToAddress would show its messages and could switch
    // auto connect off after a passing loss of the link.
    port_.openTcp(target, [self](bool ok) {
        if (self) self->finish(ok ? Outcome::Connected : Outcome::Failed);
    });
}

DialogBoxChooser::DialogBoxChooser(AppServices& services, QWidget* screen)
    : services_(services), screen_(screen) {}

// open() does not block, so the result arrives later through the signal. The dialog is also the
// context of the connection, so the callback goes away with it.
void DialogBoxChooser::chooseAddress(Attempt attempt, std::function<void(bool)> done) {
    auto* dialog = new SocketConnection(services_.settings(), std::move(attempt), screen_);
    QObject::connect(dialog, &SocketConnection::finishedWith, dialog,
                     [done = std::move(done)](bool ok) { done(ok); });
    dialog->open();
}

// The adapters are listed before any answer is given, because the connector's "no box" message
// depends on that listing having run. An empty list skips the picker.
void DialogBoxChooser::choosePort(std::function<std::vector<platform::SerialPortInfo>()> adapters,
                                  std::function<void(const QString& name)> chosen) {
    auto ports = adapters();
    if (ports.empty()) {
        chosen({});
        return;
    }
    auto* picker = new SerialPortPicker(ports, services_.settings(), screen_);
    QObject::connect(picker, &SerialPortPicker::chosen, picker,
                     [chosen = std::move(chosen)](const QString& name) { chosen(name); });
    picker->open();
}

// Makes a single attempt and passes its result straight on. A saved value such as "box" fails the
// address check inside the attempt, which marks it as bad, and the connector ends with BadAddress.
void SettingsBoxChooser::chooseAddress(Attempt attempt, std::function<void(bool)> done) {
    attempt(QString::fromStdString(services_.settings().stringOr(keys::kValideIpPrefTag,
                                                                 texts::kDefaultBoxAddress)),
            std::move(done));
}

void SettingsBoxChooser::choosePort(
    std::function<std::vector<platform::SerialPortInfo>()> adapters,
    std::function<void(const QString& name)> chosen) {
    // A saved name wins without a look at what is plugged in. Otherwise the first listed adapter
    // is taken, and with none the name stays empty and the connector reports that no box was
    // detected.
    QString name = QString::fromStdString(services_.settings().stringOr(keys::kSerialPort, ""));
    if (name.isEmpty()) {
        auto ports = adapters();
        if (!ports.empty()) name = QString::fromStdString(ports.front().name);
    }
    chosen(name);
}

}  // namespace brenox::app

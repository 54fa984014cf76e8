#pragma once

// What a screen needs of the box link, handed in once: whether a transport stands, how to send,
// how to restart the screen tree (first resetting the box when asked), and how to tell the user.

#include <QByteArray>
#include <QString>
#include <functional>
#include <string>

namespace brenox::app {

struct BoxLink {
    std::function<bool()> connected;
    // Sends one command in the link envelope; nothing happens without a transport.
    std::function<void(const QByteArray&)> send;
    std::function<void(bool resetBox)> restart;
    std::function<void(const QString& text, int seconds)> toast;

    bool hasPort() const { return connected && connected(); }
    // The sender of text commands; empty unless a transport stands now (a dialog opened without
    // one changes only the settings).
    std::function<void(const std::string&)> senderWhileConnected() const {
        if (!hasPort()) return {};
        return [send = send](const std::string& c) { send(QByteArray(c.data(), int(c.size()))); };
    }
};

}  // namespace brenox::app

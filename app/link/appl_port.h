#pragma once

// The one object through which the application talks to the box: TCP (Wi-Fi) or a serial link,
// one write operation and one stream of received byte chunks. Lives on the UI thread.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "brenox/link/envelope.h"
#include "brenox/link/serial_rules.h"

class QTcpSocket;
class QWidget;

namespace brenox::platform {
class SerialPort;
}

namespace brenox::app {

class SerialReader;

// The received-bytes stream, shared by every listener.
class ByteStream : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void chunk(const QByteArray& bytes);
    void error(const QString& text);
};

class ApplPort : public QObject {
    Q_OBJECT
public:
    // How the port tells the user something (text, seconds); the owner's toast by default.
    using Notify = std::function<void(const QString& text, int seconds)>;

    ApplPort(int connectionType, QWidget* owner, QObject* parent = nullptr);
    ~ApplPort() override;

    int connectionType() const { return connectionType_; }
    bool isWifi() const { return connectionType_ != 0; }
    void setNotify(Notify notify) { notify_ = std::move(notify); }

    // Establishes the transport of the connection type, with dialogs where the settings do not
    // say where the box is. Ends with connectFinished.
    void connect();
    // TCP to the address and the box port with a 3-second time-out, with the messages and the
    // auto-connect switch-off of a failed attempt.
    void connectToAddress(const QString& address);
    // Serial link by port name; on failure the permission snack is shown. Returns success.
    bool connectToLinuxUsb(const QString& name);
    // Tries the link of the settings again after it was lost: no dialogs, no messages, and a
    // failure leaves auto connect on (the caller says each attempt). Ends with connectFinished.
    void reconnect();
    // Where reconnect() goes: the box address, or the serial port's name.
    QString reconnectTarget() const;
    // Takes over a connected socket (from the IP dialog).
    void adoptSocket(QTcpSocket* socket);

    // Wraps the payload in the link envelope and sends it; nothing happens without a transport.
    void write(const QByteArray& payload);
    void write(std::string_view command);

    // The stream of received chunks; marks the port as stream-requested.
    ByteStream* inputStream();
    bool streamRequested() const { return streamRequested_; }
    bool hasTransport() const;

    // Received bytes that wait to be read (TCP), for the "falling behind" status.
    qint64 pendingInputBytes() const;

    // Pulses RTS for 20 ms on a serial link; nothing over TCP.
    void setrts();
    void close();

    // The TCP port of the box (10000 unless the command line chose another).
    static int boxTcpPort();

Q_SIGNALS:
    void connectFinished(bool connected);
    void transportClosed();
    // Every serial write, with its length (slices of long frames).
    void sliceWritten(int length);

private:
    void notify(const QString& text, int seconds = 3);
    void attachSocket(QTcpSocket* socket);
    struct SerialJob {
        QByteArray frame;
        std::vector<link::SerialSlice> slices;
        std::size_t next = 0;
    };
    void pumpSerial();
    void serialStep(const std::shared_ptr<SerialJob>& job);
    void writeSlice(const SerialJob& job, const link::SerialSlice& s);
    // Writes what is started or queued at once (close).
    void finishSerialWrites();
    void pumpSocket();

    static constexpr qint64 kReadBatchBytes = 256 * 1024;
    static constexpr qint64 kSocketBufferBytes = 4 * 1024 * 1024;
    bool pumpScheduled_ = false;
    void openSerialPicker();

    bool quietFailures_ = false;
    int connectionType_;
    QPointer<QWidget> owner_;
    Notify notify_;
    link::CanMessageHandler envelope_;
    ByteStream stream_;
    bool streamRequested_ = false;

    QPointer<QTcpSocket> socket_;
    std::shared_ptr<platform::SerialPort> serial_;
    SerialReader* reader_ = nullptr;

    // Serial frames wait here so the slices of two frames never interleave.
    std::deque<QByteArray> serialQueue_;
    std::shared_ptr<SerialJob> serialJob_;  // the frame being written, slice by slice
};

// Opens a TCP connection to address:port with a 3-second time-out; `done` gets the connected
// socket (parented to `parent`) or nullptr. A failure is only logged.
void connectToClient(const QString& address, QObject* parent,
                     std::function<void(QTcpSocket*)> done);

}  // namespace brenox::app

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
struct AppServices;

// The received-bytes stream, shared by every listener.
class ByteStream : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void chunk(const QByteArray& bytes);
    void error(const QString& text);
};

// Only the transport: it opens what it is told to, and neither asks nor tells the user anything
// (the connector in compose/ does).
class ApplPort : public QObject {
    Q_OBJECT
public:
    ApplPort(AppServices& services, int connectionType, QObject* parent = nullptr);
    ~ApplPort() override;

    int connectionType() const { return connectionType_; }
    bool isWifi() const { return connectionType_ != 0; }

    // TCP to the address and the box port with a 3-second time-out; `done` gets whether the
    // link stands.
    void openTcp(const QString& address, std::function<void(bool)> done);
    // The same, ending with connectFinished.
    void connectToAddress(const QString& address);
    // Serial link by port name; `error` says why it failed.
    bool openSerial(const QString& name, std::string& error);
    // Takes over a connected socket.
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
    int boxTcpPort() const;

Q_SIGNALS:
    void connectFinished(bool connected);
    void transportClosed();
    // A TCP write the socket refused.
    void writeFailed();
    // Every serial write, with its length (slices of long frames).
    void sliceWritten(int length);

private:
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

    AppServices& services_;
    int connectionType_;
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
void connectToClient(const QString& address, int port, QObject* parent,
                     std::function<void(QTcpSocket*)> done);

}  // namespace brenox::app

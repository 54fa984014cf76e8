/*
 * Carries bytes between the application and the box over a TCP socket or a serial port. An
 * outgoing payload is put in the envelope and then given to the socket, or queued for the serial
 * port and written slice by slice from timers. Incoming bytes leave through stream_, whether
 * pumpSocket or the reader thread fetched them. A transport that drops by itself ends in
 * transportClosed; a call of close() does not emit it. Except for the reader's loop, everything
 * runs on the port's own thread, so the queue and the current job need no lock.
 */
#include "link/appl_port.h"

#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <thread>

#include "app_services.h"
#include "brenox/link/serial_rules.h"
#include "brenox/settings/settings_store.h"
#include "brenox/util/console.h"
#include "link/serial_reader.h"
#include "serial/serial_port.h"

namespace brenox::app {

// Whichever comes first decides the outcome: connected, a socket error or the time-out. The shared
// flag lets `done` run once at most; it does not run if the socket is destroyed before that, for
// example with its parent.
void connectToClient(const QString& address, int port, QObject* parent,
                     std::function<void(QTcpSocket*)> done) {
    auto* socket = new QTcpSocket(parent);
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    auto finished = std::make_shared<bool>(false);
    auto finish = [socket, timer, done, finished](bool ok, const QString& why) {
        if (*finished) return;
        *finished = true;
        timer->stop();
        // The connections made here have the timer as their context object, so this removes them
        // and leaves others on the socket alone. It comes before abort(), which could otherwise
        // report a second outcome.
        QObject::disconnect(socket, nullptr, timer, nullptr);
        if (ok) {
            done(socket);
            return;
        }
        util::consoleLine(("connect: " + why).toStdString());
        socket->abort();
        socket->deleteLater();
        done(nullptr);
    };
    QObject::connect(socket, &QTcpSocket::connected, timer, [finish] { finish(true, {}); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, timer,
                     [finish, socket] { finish(false, socket->errorString()); });
    QObject::connect(timer, &QTimer::timeout, timer,
                     [finish, address] { finish(false, address + ": time-out"); });
    timer->start(int(link::kTcpConnectTimeout.count()));
    socket->connectToHost(address, quint16(port));
}

ApplPort::ApplPort(AppServices& services, int connectionType, QObject* parent)
    : QObject(parent),
      services_(services),
      connectionType_(connectionType),
      envelope_(link::CipherConfig::fromSettings(services.settings())) {}

ApplPort::~ApplPort() { close(); }

int ApplPort::boxTcpPort() const { return services_.boxPort.value_or(link::kBoxTcpPort); }

void ApplPort::openTcp(const QString& address, std::function<void(bool)> done) {
    connectToClient(address, boxTcpPort(), this,
                    [this, done = std::move(done)](QTcpSocket* socket) {
                        if (socket) adoptSocket(socket);
                        done(socket != nullptr);
                    });
}

void ApplPort::connectToAddress(const QString& address) {
    openTcp(address, [this](bool ok) { Q_EMIT connectFinished(ok); });
}

void ApplPort::adoptSocket(QTcpSocket* socket) {
    if (socket_ && socket_ != socket) socket_->deleteLater();
    socket->setParent(this);
    socket_ = socket;
    // Bounded: when the application cannot keep up, TCP holds the box back instead of our
    // memory growing.
    socket->setReadBufferSize(kSocketBufferBytes);
    // While a follow-up batch is scheduled, new data needs no pump of its own: that turn reads it
    // too.
    QObject::connect(socket, &QTcpSocket::readyRead, this, [this] {
        if (!pumpScheduled_) pumpSocket();
    });
    // A listener may close the port or adopt another socket while it handles a chunk, so the loop
    // checks socket_ again on each pass.
    QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        // What the box sent before it closed is still ours to show.
        while (socket_ == socket && socket->bytesAvailable() > 0) {
            QByteArray bytes = socket->read(kReadBatchBytes);
            if (bytes.isEmpty()) break;
            Q_EMIT stream_.chunk(bytes);
        }
        Q_EMIT transportClosed();
    });
}

// The link that stood before is closed first, so it is gone even when the new port fails to open.
// The bit rate follows from the adapter's USB identity, which keeps its default value when the
// name is not in the list.
bool ApplPort::openSerial(const QString& name, std::string& error) {
    close();
    link::UsbIdentity identity;
    for (const auto& p : platform::listSerialPorts())
        if (QString::fromStdString(p.name) == name) identity = p.usb;
    auto port = std::shared_ptr<platform::SerialPort>(platform::makeSerialPort());
    std::uint32_t rate = link::serialBitRate(identity, platform::currentSerialPlatform());
    if (!port->open(name.toStdString(), rate, error)) return false;
    serial_ = std::move(port);
    reader_ = new SerialReader(serial_, this);
    QObject::connect(reader_, &SerialReader::chunk, &stream_, &ByteStream::chunk);
    QObject::connect(reader_, &SerialReader::failed, &stream_, &ByteStream::error);
    // A read that fails is a port that went away (an adapter pulled out): the link is lost.
    QObject::connect(reader_, &SerialReader::failed, this, [this] {
        // Deferred by one turn because close() deletes the reader, whose signal is still being
        // delivered here. If the port was closed in the meantime, the loss is not announced.
        QTimer::singleShot(0, this, [this] {
            if (!serial_) return;
            close();
            Q_EMIT transportClosed();
        });
    });
    reader_->start();
    return true;
}

// Example: with 600 KiB waiting and nothing more arriving, three turns deliver 256, 256 and 88
// KiB. After a chunk went out, socket_ is tested again because a listener may have closed the
// port.
void ApplPort::pumpSocket() {
    pumpScheduled_ = false;
    if (!socket_) return;
    qint64 n = std::min<qint64>(socket_->bytesAvailable(), kReadBatchBytes);
    if (n <= 0) return;
    QByteArray bytes = socket_->read(n);
    if (!bytes.isEmpty()) Q_EMIT stream_.chunk(bytes);
    // One batch per event-loop turn, so input and painting get their turns in between.
    if (socket_ && socket_->bytesAvailable() > 0 && !pumpScheduled_) {
        pumpScheduled_ = true;
        QTimer::singleShot(0, this, &ApplPort::pumpSocket);
    }
}

qint64 ApplPort::pendingInputBytes() const { return socket_ ? socket_->bytesAvailable() : 0; }

bool ApplPort::hasTransport() const {
    if (socket_) return socket_->state() == QAbstractSocket::ConnectedState;
    return serial_ && serial_->isOpen();
}

ByteStream* ApplPort::inputStream() {
    streamRequested_ = true;
    return &stream_;
}

void ApplPort::write(std::string_view command) {
    write(QByteArray(command.data(), int(command.size())));
}

// A socket, when there is one, takes precedence over the serial port. A serial frame only joins
// the queue here and may go out later.
void ApplPort::write(const QByteArray& payload) {
    auto frame = envelope_.buildEnvelope(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(payload.constData()), std::size_t(payload.size())));
    QByteArray bytes(reinterpret_cast<const char*>(frame.data()), int(frame.size()));
    if (socket_) {
        if (socket_->write(bytes) < 0) Q_EMIT writeFailed();
        return;
    }
    if (!serial_ || !serial_->isOpen()) return;
    serialQueue_.push_back(std::move(bytes));
    pumpSerial();
}

// Starts the next frame only when none is being written. serialJob_ is the busy mark, and
// serialStep clears it after the last slice and comes back here for the next frame.
void ApplPort::pumpSerial() {
    if (serialJob_ || serialQueue_.empty()) return;
    auto job = std::make_shared<SerialJob>();
    job->frame = std::move(serialQueue_.front());
    serialQueue_.pop_front();
    job->slices = link::serialSlices(std::size_t(job->frame.size()));
    serialJob_ = job;
    serialStep(job);
}

// Writes one slice, then waits for its pause or goes straight on when the pause is zero. A pause
// after the last slice is kept as well: the job stays current until the timer fires, so the next
// frame cannot start early.
void ApplPort::serialStep(const std::shared_ptr<SerialJob>& job) {
    // A job finished by close() in the meantime, or a port closed: nothing more to do here.
    if (serialJob_ != job) return;
    if (!serial_ || job->next >= job->slices.size()) {
        serialJob_.reset();
        pumpSerial();
        return;
    }
    const auto& s = job->slices[job->next++];
    writeSlice(*job, s);
    if (s.pauseAfter.count() == 0) {
        serialStep(job);
        return;
    }
    // A weak pointer, so that a waiting timer does not keep alive a job that close() has finished.
    std::weak_ptr<SerialJob> weak = job;
    QTimer::singleShot(int(s.pauseAfter.count()), this, [this, weak] {
        if (auto j = weak.lock()) serialStep(j);
    });
}

void ApplPort::writeSlice(const SerialJob& job, const link::SerialSlice& s) {
    serial_->write(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(job.frame.constData()) + s.offset, s.length));
    Q_EMIT sliceWritten(int(s.length));
}

// Blocks the calling thread while it sleeps between slices. It resumes at job.next: with three
// slices and next at 1, the second and third are written and the first is not repeated.
void ApplPort::finishSerialWrites() {
    // A frame cut short leaves the box reading the next frame as its rest: every frame that was
    // started or queued goes out whole, with its gaps, before the link is let go.
    auto drain = [this](SerialJob& job) {
        for (; job.next < job.slices.size() && serial_; ++job.next) {
            const auto& s = job.slices[job.next];
            writeSlice(job, s);
            std::this_thread::sleep_for(std::min(s.pauseAfter, link::kSerialSliceGap));
        }
    };
    if (auto job = serialJob_) {
        serialJob_.reset();
        drain(*job);
    }
    while (!serialQueue_.empty() && serial_) {
        SerialJob job;
        job.frame = std::move(serialQueue_.front());
        serialQueue_.pop_front();
        job.slices = link::serialSlices(std::size_t(job.frame.size()));
        drain(job);
    }
}

void ApplPort::setrts() {
    if (!serial_) return;
    if (!serial_->setRts(true)) util::consoleLine("serial: RTS could not be set");
    // The port may be closed within the 20 ms; the weak pointer then yields nothing and RTS is
    // left alone.
    std::weak_ptr<platform::SerialPort> port = serial_;
    QTimer::singleShot(20, this, [port] {
        if (auto p = port.lock(); p && !p->setRts(false))
            util::consoleLine("serial: RTS could not be cleared");
    });
}

void ApplPort::close() {
    if (socket_) {
        // Commands written just before closing (a reset before a restart) still go out.
        QTcpSocket* s = socket_;
        // The socket is cut loose from this object first, so its disconnect raises no
        // transportClosed and the port may be destroyed while the last bytes leave. From here on
        // the socket deletes itself: on disconnect, or after 3 seconds if the peer does not
        // finish.
        socket_ = nullptr;
        s->disconnect(this);
        s->flush();
        s->setParent(nullptr);
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        QTimer::singleShot(3000, s, &QObject::deleteLater);
        s->disconnectFromHost();
        // A socket that is already unconnected will not signal disconnected any more, so it is
        // released directly.
        if (s->state() == QAbstractSocket::UnconnectedState) s->deleteLater();
    }
    // The reader thread uses the port, so it has to end before the port is closed. Pending frames
    // are then written while the port is still open.
    if (reader_) {
        reader_->stop();
        delete reader_;
        reader_ = nullptr;
    }
    if (serial_) {
        finishSerialWrites();
        serial_->close();
        serial_.reset();
    }
    serialQueue_.clear();
    serialJob_.reset();
}

}  // namespace brenox::app

#pragma once

#include <QByteArray>
#include <QThread>
#include <atomic>
#include <memory>

namespace brenox::platform {
class SerialPort;
}

namespace brenox::app {

// Blocking reads of a serial port on its own thread; each chunk reaches the UI thread through a
// queued signal. The port is shared so that the UI thread can write while this thread reads.
class SerialReader : public QThread {
    Q_OBJECT
public:
    explicit SerialReader(std::shared_ptr<platform::SerialPort> port, QObject* parent = nullptr);
    ~SerialReader() override;
    // Asks the loop to end and waits for it.
    void stop();

Q_SIGNALS:
    void chunk(const QByteArray& bytes);
    void failed(const QString& text);

protected:
    void run() override;  // reader thread

private:
    std::shared_ptr<platform::SerialPort> port_;
    std::atomic<bool> stop_{false};
};

}  // namespace brenox::app

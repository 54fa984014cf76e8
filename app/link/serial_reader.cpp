/*
 * Reads a serial port on its own thread and emits what arrives as chunks, until it is stopped or a
 * read fails.
 */
#include "link/serial_reader.h"

#include <vector>

#include "serial/serial_port.h"

namespace brenox::app {

SerialReader::SerialReader(std::shared_ptr<platform::SerialPort> port, QObject* parent)
    : QThread(parent), port_(std::move(port)) {}

SerialReader::~SerialReader() { stop(); }

// The flag must be set before wait(), which blocks until the read under way returns and the loop
// sees it.
void SerialReader::stop() {
    stop_ = true;
    wait();
}

void SerialReader::run() {
    std::vector<std::uint8_t> buf(65536);
    while (!stop_) {
        long n = port_->read(buf.data(), buf.size(), 100);
        if (n < 0) {
            Q_EMIT failed("read failed");
            return;
        }
        // The QByteArray copies the bytes, so the buffer can be reused at once.
        if (n > 0) Q_EMIT chunk(QByteArray(reinterpret_cast<const char*>(buf.data()), int(n)));
    }
}

}  // namespace brenox::app

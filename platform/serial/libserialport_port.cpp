/*
 * Carries the serial link through libserialport, with a termios path for pseudo-terminals behind
 * the same object. The name given to open decides which path serves the port; after that write,
 * read, setRts and close go to pty_ when it is set and to port_ otherwise, so at most one of the
 * two is in use. Nothing here takes a lock, so open and close must not overlap a read or write on
 * another thread.
 */
#include <fcntl.h>
#include <libserialport.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "brenox/util/console.h"
#include "serial/serial_port.h"

namespace brenox::platform {

namespace {

// libserialport allocates the message, so it is copied into the string before it is freed.
std::string lastError() {
    char* msg = sp_last_error_message();
    std::string text = msg ? msg : "unknown error";
    sp_free_error_message(msg);
    return text;
}

// Pseudo-terminals have no entry under /sys/class/tty, so libserialport cannot look them up;
// they are opened with termios directly (raw, 8N1, no flow control).
class PtyPort final : public SerialPort {
public:
    ~PtyPort() override { close(); }

    bool open(const std::string& name, std::uint32_t, std::string& error) override {
        close();
        // O_NOCTTY keeps the terminal from becoming this process's controlling terminal, and
        // O_CLOEXEC keeps the descriptor out of programs it starts.
        fd_ = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) {
            error = std::strerror(errno);
            return false;
        }
        termios t{};
        // The flags are changed on top of those read; when they cannot be read, the port stays
        // open with its settings untouched.
        if (::tcgetattr(fd_, &t) == 0) {
            ::cfmakeraw(&t);
            t.c_cflag |= CLOCAL | CREAD;
            t.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
            ::tcsetattr(fd_, TCSANOW, &t);
        }
        return true;
    }
    bool isOpen() const override { return fd_ >= 0; }
    bool write(std::span<const std::uint8_t> bytes) override {
        std::size_t done = 0;
        // A write may take only a part: if 60 of 100 bytes go out, the next pass starts at offset
        // 60 with 40 left. A signal before the first byte only repeats the call.
        while (fd_ >= 0 && done < bytes.size()) {
            ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += std::size_t(n);
        }
        return done == bytes.size();
    }
    long read(std::uint8_t* buffer, std::size_t capacity, unsigned timeoutMs) override {
        if (fd_ < 0) return -1;
        pollfd p{fd_, POLLIN, 0};
        int r = ::poll(&p, 1, int(timeoutMs));
        // A time-out and an interrupting signal both give 0, so the reader can simply call again;
        // other poll failures give -1.
        if (r <= 0) return r < 0 && errno != EINTR ? -1 : 0;
        ssize_t n = ::read(fd_, buffer, capacity);
        if (n < 0) return errno == EAGAIN || errno == EINTR ? 0 : -1;
        return long(n);
    }
    bool setRts(bool) override { return fd_ >= 0; }
    void close() override {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

class LibSerialPort final : public SerialPort {
public:
    ~LibSerialPort() override { close(); }

    bool open(const std::string& name, std::uint32_t bitRate, std::string& error) override {
        close();
        if (name.rfind("/dev/pts/", 0) == 0) {
            pty_ = std::make_unique<PtyPort>();
            if (pty_->open(name, bitRate, error)) return true;
            // A pty_ left set would steer later calls to the port that failed to open.
            pty_.reset();
            return false;
        }
        if (sp_get_port_by_name(name.c_str(), &port_) != SP_OK) {
            error = lastError();
            port_ = nullptr;
            return false;
        }
        if (sp_open(port_, SP_MODE_READ_WRITE) != SP_OK) {
            error = lastError();
            // The lookup allocated the structure, so it is freed even though the port never
            // opened.
            sp_free_port(port_);
            port_ = nullptr;
            return false;
        }
        // The chain stops at the first refused setting, and one refusal makes open fail below; a
        // refused RTS or DTR is only logged.
        bool ok = sp_set_baudrate(port_, static_cast<int>(bitRate)) == SP_OK &&
                  sp_set_bits(port_, 8) == SP_OK && sp_set_parity(port_, SP_PARITY_NONE) == SP_OK &&
                  sp_set_stopbits(port_, 1) == SP_OK && sp_set_cts(port_, SP_CTS_IGNORE) == SP_OK &&
                  sp_set_dsr(port_, SP_DSR_IGNORE) == SP_OK &&
                  sp_set_xon_xoff(port_, SP_XONXOFF_DISABLED) == SP_OK;
        // Pseudo-terminals reject the modem lines; a real adapter accepts them.
        if (sp_set_rts(port_, SP_RTS_OFF) != SP_OK || sp_set_dtr(port_, SP_DTR_OFF) != SP_OK)
            util::consoleLine("serial: " + name + ": control lines: " + lastError());
        if (!ok) {
            error = lastError();
            close();
            return false;
        }
        return true;
    }

    bool isOpen() const override { return pty_ ? pty_->isOpen() : port_ != nullptr; }

    bool write(std::span<const std::uint8_t> bytes) override {
        if (pty_) return pty_->write(bytes);
        if (!port_) return false;
        std::size_t done = 0;
        while (done < bytes.size()) {
            // Each call waits up to one second and may return a partial count. The limit is per
            // step: the write goes on as long as every call moves at least one byte.
            sp_return n = sp_blocking_write(port_, bytes.data() + done, bytes.size() - done, 1000);
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    long read(std::uint8_t* buffer, std::size_t capacity, unsigned timeoutMs) override {
        if (pty_) return pty_->read(buffer, capacity, timeoutMs);
        if (!port_) return -1;
        // Returns as soon as some bytes are there instead of waiting for the buffer to fill.
        sp_return n = sp_blocking_read_next(port_, buffer, capacity, timeoutMs);
        return n < 0 ? -1 : static_cast<long>(n);
    }

    bool setRts(bool on) override {
        if (pty_) return pty_->setRts(on);
        if (!port_) return false;
        return sp_set_rts(port_, on ? SP_RTS_ON : SP_RTS_OFF) == SP_OK;
    }

    void close() override {
        if (pty_) pty_->close();
        pty_.reset();
        if (!port_) return;
        sp_close(port_);
        sp_free_port(port_);
        port_ = nullptr;
    }

private:
    sp_port* port_ = nullptr;
    std::unique_ptr<PtyPort> pty_;
};

}  // namespace

std::unique_ptr<SerialPort> makeSerialPort() { return std::make_unique<LibSerialPort>(); }

std::vector<SerialPortInfo> listSerialPorts() {
    std::vector<SerialPortInfo> out;
    sp_port** ports = nullptr;
    if (sp_list_ports(&ports) != SP_OK) return out;
    // The array ends with a null pointer. Names and descriptions belong to the list, so they are
    // copied before sp_free_port_list releases them.
    for (int i = 0; ports[i]; ++i) {
        SerialPortInfo info;
        info.name = sp_get_port_name(ports[i]);
        if (const char* d = sp_get_port_description(ports[i])) info.usb.description = d;
        if (sp_get_port_transport(ports[i]) == SP_TRANSPORT_USB) {
            int vid = 0, pid = 0;
            if (sp_get_port_usb_vid_pid(ports[i], &vid, &pid) == SP_OK) {
                info.usb.vendorId = vid;
                info.usb.productId = pid;
            }
            if (const char* s = sp_get_port_usb_serial(ports[i])) info.serialNumber = s;
        }
        out.push_back(std::move(info));
    }
    sp_free_port_list(ports);
    return out;
}

}  // namespace brenox::platform

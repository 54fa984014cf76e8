// Windows serial port through the communications API. Compiled on Windows only.
#ifdef _WIN32

// windows.h first: setupapi.h uses its types without including it.
// clang-format off
#include <windows.h>
#include <setupapi.h>
// clang-format on

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "brenox/link/record.h"
#include "serial/serial_port.h"

namespace brenox::platform {

namespace {

// The driver buffer size asked for in each direction, 4 MiB; read also caps the queued count with
// it.
constexpr DWORD kQueueSize = 4194304;
const GUID kComPortClass = {
    0x86E0D1E0, 0x8089, 0x11D0, {0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73}};

// A COM port used with blocking calls. handle_ is INVALID_HANDLE_VALUE whenever no port is open,
// and the other methods rely on that; a setup step that fails in open goes through fail, which
// closes the handle again.
class SerialPortWin final : public SerialPort {
public:
    ~SerialPortWin() override { close(); }

    bool open(const std::string& name, std::uint32_t bitRate, std::string& error) override {
        close();
        // Ports above COM9 open only through the device prefix, so COM12 becomes \\.\COM12; a name
        // that already has it is kept.
        std::string path = name.rfind("\\\\.\\", 0) == 0 ? name : "\\\\.\\" + name;
        handle_ = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE) {
            DWORD e = GetLastError();
            error = e == 2 ? path + "is not available" : "Last error is " + std::to_string(e);
            return false;
        }
        if (!SetupComm(handle_, kQueueSize, kQueueSize)) return fail("SetupComm error", error);
        if (!SetCommMask(handle_, EV_RXCHAR)) return fail("SetCommMask error", error);
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        // The current state is read first so that fields not set below keep the driver's values.
        GetCommState(handle_, &dcb);
        dcb.BaudRate = bitRate;
        dcb.ByteSize = 8;
        dcb.Parity = NOPARITY;
        dcb.StopBits = ONESTOPBIT;
        dcb.fOutxCtsFlow = FALSE;
        dcb.fOutxDsrFlow = FALSE;
        dcb.fDtrControl = DTR_CONTROL_DISABLE;
        dcb.fRtsControl = RTS_CONTROL_DISABLE;
        dcb.fOutX = FALSE;
        dcb.fInX = FALSE;
        if (!SetCommState(handle_, &dcb)) return fail("SetCommState error", error);
        // Bytes left in the driver queues are thrown away, so reading starts with fresh data.
        PurgeComm(handle_, PURGE_RXCLEAR | PURGE_TXCLEAR);
        // In order: read interval, read time per byte, read constant, write time per byte, write
        // constant, all in milliseconds. A write of 100 bytes may take 10 * 100 + 1000 = 2000 ms.
        COMMTIMEOUTS t{1000, 0, 1000, 10, 1000};
        if (!SetCommTimeouts(handle_, &t)) return fail("SetCommTimeouts error", error);
        return true;
    }

    bool isOpen() const override { return handle_ != INVALID_HANDLE_VALUE; }

    bool write(std::span<const std::uint8_t> bytes) override {
        if (!isOpen()) return false;
        DWORD errors = 0;
        COMSTAT stat{};
        if (!ClearCommError(handle_, &errors, &stat)) return false;
        std::size_t done = 0;
        while (done < bytes.size()) {
            DWORD n = 0;
            if (!WriteFile(handle_, bytes.data() + done, static_cast<DWORD>(bytes.size() - done),
                           &n, nullptr))
                return false;
            done += n;
        }
        return true;
    }

    // The driver queue takes whole frames; reading waits until one record's worth is queued.
    long read(std::uint8_t* buffer, std::size_t capacity, unsigned timeoutMs) override {
        if (!isOpen()) return -1;
        // The wait goes in steps of 200 ms, each starting with a sleep: 500 ms gives three steps,
        // about 600 ms, and 0 returns at once without looking at the queue.
        for (unsigned waited = 0; waited < timeoutMs; waited += 200) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            DWORD errors = 0;
            COMSTAT stat{};
            if (!ClearCommError(handle_, &errors, &stat)) continue;
            DWORD queued = std::min<DWORD>(stat.cbInQue, kQueueSize);
            // Fewer bytes than a record stay in the driver queue and count towards the next step
            // or call.
            if (queued < link::kRecordSize) continue;
            DWORD n = 0;
            // Asks for no more than is queued, so ReadFile need not wait for its time-outs; what
            // exceeds capacity stays queued for the next call.
            ReadFile(handle_, buffer, std::min<DWORD>(queued, static_cast<DWORD>(capacity)), &n,
                     nullptr);
            return static_cast<long>(n);
        }
        return 0;
    }

    bool setRts(bool on) override {
        return isOpen() && EscapeCommFunction(handle_, on ? SETRTS : CLRRTS);
    }

    void close() override {
        if (isOpen()) CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    bool fail(const char* what, std::string& error) {
        error = what;
        close();
        return false;
    }
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Returns the text behind the first occurrence of the prefix, or the whole string when it is
// absent; case and digits are not looked at. "VID_1234" with "VID_" gives "1234".
std::string upperHexAfter(const std::string& s, const char* prefix) {
    auto at = s.find(prefix);
    return at == std::string::npos ? s : s.substr(at + std::strlen(prefix));
}

}  // namespace

std::unique_ptr<SerialPort> makeSerialPort() { return std::make_unique<SerialPortWin>(); }

// COM ports on the USB or FTDI bus (get_serial_info).
std::vector<SerialPortInfo> listSerialPorts() {
    std::vector<SerialPortInfo> out;
    HDEVINFO set = SetupDiGetClassDevsA(&kComPortClass, nullptr, nullptr,
                                        DIGCF_PRESENT | DIGCF_ALLCLASSES | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) return out;
    SP_DEVINFO_DATA dev{};
    dev.cbSize = sizeof dev;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &dev); ++i) {
        HKEY key = SetupDiOpenDevRegKey(set, &dev, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        if (key == INVALID_HANDLE_VALUE) continue;
        char portName[256] = {};
        DWORD size = sizeof portName;
        DWORD type = 0;
        LONG r = RegQueryValueExA(key, "PortName", nullptr, &type,
                                  reinterpret_cast<BYTE*>(portName), &size);
        RegCloseKey(key);
        // Devices without a PortName, and ports such as LPT1, drop out here.
        if (r != ERROR_SUCCESS || std::string(portName).rfind("COM", 0) != 0) continue;
        char idBuf[512] = {};
        if (!SetupDiGetDeviceInstanceIdA(set, &dev, idBuf, sizeof idBuf, nullptr)) continue;
        std::string id = idBuf;
        std::vector<std::string> parts;
        // Splits at backslashes and keeps empty parts. At the last part e is the length, so s
        // becomes length + 1 and ends the loop.
        for (std::size_t s = 0, e; s <= id.size(); s = e + 1) {
            e = id.find('\\', s);
            if (e == std::string::npos) e = id.size();
            parts.push_back(id.substr(s, e - s));
        }
        SerialPortInfo info;
        info.name = portName;
        // stoi throws when the text does not start with a hex number or the value is too large,
        // and the id then stays unset. It stops at the first other character, so "ABCD&MI_00"
        // gives 0xABCD.
        auto hex = [](const std::string& t) -> std::optional<int> {
            try {
                return std::stoi(t, nullptr, 16);
            } catch (...) {
                return std::nullopt;
            }
        };
        // USB\VID_1234&PID_ABCD\SER1 has three parts: the ids sit in the second, split at the
        // ampersand, and the serial number is the third.
        if (id.rfind("USB", 0) == 0 && parts.size() >= 3) {
            auto amp = parts[1].find('&');
            info.usb.vendorId = hex(upperHexAfter(parts[1].substr(0, amp), "VID_"));
            if (amp != std::string::npos)
                info.usb.productId = hex(upperHexAfter(parts[1].substr(amp + 1), "PID_"));
            info.serialNumber = parts[2];
        } else if (id.rfind("FTDIBUS", 0) == 0 && parts.size() >= 2) {
            // FTDIBUS\VID_1234+PID_ABCD+SER1\0000 packs the ids and the serial number into the
            // second part, separated by plus signs. With fewer than three fields the port is still
            // listed, by name alone.
            std::vector<std::string> f;
            for (std::size_t s = 0, e; s <= parts[1].size(); s = e + 1) {
                e = parts[1].find('+', s);
                if (e == std::string::npos) e = parts[1].size();
                f.push_back(parts[1].substr(s, e - s));
            }
            if (f.size() >= 3) {
                info.usb.vendorId = hex(upperHexAfter(f[0], "VID_"));
                info.usb.productId = hex(upperHexAfter(f[1], "PID_"));
                info.serialNumber = f[2];
            }
        } else {
            continue;
        }
        out.push_back(std::move(info));
    }
    SetupDiDestroyDeviceInfoList(set);
    return out;
}

}  // namespace brenox::platform

#endif  // _WIN32

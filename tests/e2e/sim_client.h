/*
 * Runs the simulator as a forked child whose stdout is a pipe, learns the TCP port or terminal
 * name from the lines it prints, and opens the link from that. Payloads go out through send;
 * incoming bytes collect in one buffer that readRaw and readRecords both consume from the front.
 * The greeting block therefore has to be taken with readRaw first, or its bytes would be counted
 * as skipped. waitForLog looks from the other side, polling the JSON-lines command log to show
 * what the simulator understood.
 */
#pragma once

// Test-side helpers: the simulator as a child process and a client that talks to it the way the
// application does (enveloped commands out, 84-byte records in).

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "brenox/link/envelope.h"
#include "brenox/link/record.h"
#include "brenox/settings/keys.h"

namespace brenox::test {

using Clock = std::chrono::steady_clock;
using Record = std::array<std::uint8_t, link::kRecordSize>;

// Starts zurazazur-sim with the given options; always killed by the destructor.
class SimProcess {
public:
    explicit SimProcess(std::vector<std::string> args) {
        int out[2];
        // If the pipe fails, both members stay -1: the destructor then does nothing, and
        // lineStartingWith polls a negative descriptor, which poll ignores, until its timeout.
        if (::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            // A test that aborts must not leave the simulator holding ctest's pipes.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            // argv borrows the characters of path and args, so both must stay alive and unchanged
            // until execv; the loop takes references because pointers into copies would dangle.
            std::vector<char*> argv;
            std::string path = ZURAZAZUR_SIM_PATH;
            argv.push_back(path.data());
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(path.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // The parent has just closed its write end, so the child's exit shows up here as end of
        // file rather than as endless silence.
        stdout_ = out[0];
    }
    // A copy would signal the same pid and close the same descriptor twice. With no move either,
    // holders have to construct the process in place.
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;
    ~SimProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            // Allows about two seconds (100 polls of 20 ms) for a clean exit before SIGKILL.
            // Setting pid_ to -1 marks the child as reaped, so a pid the system may reuse isn't
            // signalled again.
            for (int i = 0; i < 100; ++i) {
                if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                    pid_ = -1;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (pid_ > 0) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
            }
        }
        if (stdout_ >= 0) ::close(stdout_);
    }
    // The next stdout line starting with `prefix` (its rest), or "" after the timeout.
    std::string lineStartingWith(const std::string& prefix, int timeoutMs = 5000) {
        auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < end) {
            // Buffered lines are used up before the pipe is polled again. Lines that don't match
            // are dropped for good, so callers have to ask for lines in the order they are
            // printed.
            auto nl = buf_.find('\n');
            if (nl != std::string::npos) {
                std::string line = buf_.substr(0, nl);
                buf_.erase(0, nl + 1);
                if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
                continue;
            }
            pollfd p{stdout_, POLLIN, 0};
            if (::poll(&p, 1, 100) > 0) {
                char c[256];
                ssize_t n = ::read(stdout_, c, sizeof c);
                // End of file or an error returns at once, with the same "" as a timeout.
                if (n <= 0) return "";
                buf_.append(c, static_cast<std::size_t>(n));
            }
        }
        return "";
    }
    int tcpPort() {
        std::string rest = lineStartingWith("tcp 127.0.0.1:");
        return rest.empty() ? -1 : std::stoi(rest);
    }

private:
    pid_t pid_ = -1;
    int stdout_ = -1;
    std::string buf_;
};

// The application's end of the link.
class AppClient {
public:
    static std::optional<AppClient> tcp(int port) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            return std::nullopt;
        }
        return AppClient(fd);
    }
    static std::optional<AppClient> serial(const std::string& device) {
        int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
        if (fd < 0) return std::nullopt;
        // Raw mode keeps the line discipline from translating, echoing or holding back bytes;
        // binary records wouldn't survive the default settings.
        termios t{};
        ::tcgetattr(fd, &t);
        ::cfmakeraw(&t);
        ::cfsetspeed(&t, B115200);  // accepted and ignored by the simulator
        ::tcsetattr(fd, TCSANOW, &t);
        return AppClient(fd);
    }
    // fd_ already holds its default -1 here, so the assignment finds nothing to close.
    AppClient(AppClient&& o) noexcept { *this = std::move(o); }
    AppClient& operator=(AppClient&& o) noexcept {
        if (this != &o) {
            if (fd_ >= 0) ::close(fd_);
            // Leaves -1 in the source, so its destructor doesn't close the descriptor that now
            // belongs here.
            fd_ = std::exchange(o.fd_, -1);
            in_ = std::move(o.in_);
            eof_ = o.eof_;
            skipped_ = o.skipped_;
            reads_ = o.reads_;
        }
        return *this;
    }
    ~AppClient() {
        if (fd_ >= 0) ::close(fd_);
    }

    // Writes the enveloped payload, in 80-byte slices like a serial sender.
    void send(std::span<const std::uint8_t> payload) {
        link::Bytes frame = handler_.buildEnvelope(payload);
        // A 200-byte frame goes out as 80, 80 and 40 bytes.
        for (std::size_t p = 0; p < frame.size(); p += 80) {
            std::size_t n = std::min<std::size_t>(80, frame.size() - p);
            if (::write(fd_, frame.data() + p, n) != static_cast<ssize_t>(n)) return;
        }
    }
    void send(const std::string& command) {
        send(std::span(reinterpret_cast<const std::uint8_t*>(command.data()), command.size()));
    }
    // Sends only; the answer still has to be fetched with readRaw. The date appears again in the
    // log entry of the greeting.
    void greet() { send(std::string(settings::defaults::kApplGreeting) + "20240517"); }

    // Reads until `n` raw bytes are buffered (the greeting block), false on timeout.
    bool readRaw(std::size_t n, std::vector<std::uint8_t>& out, int timeoutMs = 5000) {
        auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        // A quiet 50 ms is no reason to stop, only a closed link is; fill returns false for both,
        // and eof_ tells them apart.
        while (in_.size() < n && Clock::now() < end)
            if (!fill(50) && eof_) break;
        if (in_.size() < n) return false;
        out.assign(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(n));
        // Bytes beyond n stay buffered for the next reader. On failure nothing is consumed and out
        // is left as it was.
        in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(n));
        return true;
    }
    // Collects records until `done` says so or the timeout passes. Bytes outside records are
    // skipped one at a time and counted in skipped().
    std::vector<Record> readRecords(const std::function<bool(const std::vector<Record>&)>& done,
                                    int timeoutMs = 5000) {
        std::vector<Record> got;
        auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            // Scanning comes before waiting, so records already buffered can satisfy done without
            // a read. The result may hold more than done asked for, since scan takes each complete
            // record at hand, and a later call starts from an empty list.
            scan(got);
            if (done(got) || Clock::now() >= end || eof_) break;
            fill(20);
        }
        scan(got);
        return got;
    }
    bool closedByPeer() {
        auto end = Clock::now() + std::chrono::seconds(5);
        while (!eof_ && Clock::now() < end) fill(50);
        return eof_;
    }
    std::size_t skipped() const { return skipped_; }
    std::size_t reads() const { return reads_; }

private:
    explicit AppClient(int fd) : fd_(fd) {}
    // One poll and at most one read. An error counts as the end too, which is how Linux reports a
    // pseudo-terminal whose other side has closed.
    bool fill(int timeoutMs) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
        std::uint8_t buf[65536];
        ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0) {
            eof_ = true;
            return false;
        }
        ++reads_;
        in_.insert(in_.end(), buf, buf + n);
        return true;
    }
    void scan(std::vector<Record>& got) {
        std::size_t p = 0;
        // p never passes the buffer's end, so the subtraction can't wrap. Three stray bytes before
        // a record raise skipped_ by 3; a tail shorter than a record waits for the next fill.
        while (in_.size() - p >= link::kRecordSize) {
            link::RecordView v(in_.data() + p);
            if (v.marksValid()) {
                // Copied out because the erase below invalidates whatever points into in_.
                Record r;
                std::copy_n(in_.begin() + static_cast<std::ptrdiff_t>(p), link::kRecordSize,
                            r.begin());
                got.push_back(r);
                p += link::kRecordSize;
            } else {
                ++skipped_;
                ++p;
            }
        }
        in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(p));
    }

    int fd_ = -1;
    link::CanMessageHandler handler_;
    std::vector<std::uint8_t> in_;
    bool eof_ = false;
    std::size_t skipped_ = 0;
    std::size_t reads_ = 0;
};

inline std::uint32_t idOf(const Record& r) { return link::RecordView(r.data()).identifier(); }

inline std::size_t countId(const std::vector<Record>& rs, std::uint32_t id) {
    std::size_t n = 0;
    for (auto& r : rs) n += idOf(r) == id;
    return n;
}

// Waits until the command log holds a line for which `match` is true; returns all lines read.
inline std::vector<nlohmann::json> waitForLog(
    const std::string& path, const std::function<bool(const nlohmann::json&)>& match,
    int timeoutMs = 5000) {
    auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<nlohmann::json> lines;
    for (;;) {
        // The file is read from the start each round, so earlier results are dropped first. A log
        // that doesn't exist yet simply gives no lines.
        lines.clear();
        std::ifstream in(path);
        std::string line;
        bool found = false;
        while (std::getline(in, line)) {
            auto j = nlohmann::json::parse(line, nullptr, false);
            // The last line may be half written; it is passed over now and read whole in the next
            // round.
            if (j.is_discarded()) continue;
            found = found || match(j);
            lines.push_back(std::move(j));
        }
        // A timeout returns the lines without any sign of failure, so callers have to check for
        // the entry they need.
        if (found || Clock::now() >= end) return lines;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace brenox::test

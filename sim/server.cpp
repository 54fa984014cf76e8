/*
 * Serves the simulated box over a TCP socket, a pseudo-terminal or both, with one link active at a
 * time. After open succeeds, run loops on one thread: it advances the box, moves its output
 * through the shaper to the active link, then polls and feeds received bytes back to the box.
 * Connecting over TCP, or sending on the inactive link, makes that link the active one.
 */
#include "server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "brenox/util/console.h"

namespace brenox::sim {
namespace {

// At this many queued bytes run stops advancing the box, so a slow reader cannot make the queue
// grow without end.
constexpr std::size_t kOutputHighWater = 1u << 20;
constexpr std::size_t kBudget = 2048;

void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

// shaper_ reads opts_ because server has been moved from by then; opts_ must therefore be declared
// before shaper_.
Server::Server(ServerOptions server, BoxOptions box)
    : opts_(std::move(server)), box_(std::move(box)), shaper_(opts_.shaper) {}

Server::~Server() {
    for (int fd : {listenFd_, clientFd_, ptyMaster_, ptySlave_})
        if (fd >= 0) ::close(fd);
    if (log_) std::fclose(log_);
}

std::uint64_t Server::nowUs() const {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::steady_clock::now() - start_)
                                          .count());
}

bool Server::open(std::string& error) {
    if (!opts_.logPath.empty()) {
        log_ = std::fopen(opts_.logPath.c_str(), "w");
        if (!log_) {
            error = "cannot write the log " + opts_.logPath;
            return false;
        }
        // The sink captures this, so the Server must stay at its address while the box can log.
        // Flushing each line keeps the log current if the process dies.
        box_.setLogSink([this](const std::string& line) {
            std::fputs(line.c_str(), log_);
            std::fputc('\n', log_);
            std::fflush(log_);
        });
    }
    if (opts_.tcp) {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(opts_.port));
        if (::inet_pton(AF_INET, opts_.address.c_str(), &addr.sin_addr) != 1) {
            error = "bad address " + opts_.address;
            return false;
        }
        if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listenFd_, SOMAXCONN) != 0) {
            error = "cannot listen on " + opts_.address + ":" + std::to_string(opts_.port) + ": " +
                    std::strerror(errno);
            return false;
        }
        // Port 0 lets the kernel choose, so the real number is read back from the socket.
        socklen_t len = sizeof addr;
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        setNonBlocking(listenFd_);
    }
    if (opts_.pty) {
        ptyMaster_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (ptyMaster_ < 0 || ::grantpt(ptyMaster_) != 0 || ::unlockpt(ptyMaster_) != 0) {
            error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
            return false;
        }
        ptyPath_ = ::ptsname(ptyMaster_);
        // The slave end stays open until destruction, so an application closing its own end does
        // not hang up the master, and the raw settings persist between applications.
        ptySlave_ = ::open(ptyPath_.c_str(), O_RDWR | O_NOCTTY);
        // Raw bytes both ways: no echo, no line editing, no newline translation.
        termios tio{};
        if (ptySlave_ >= 0 && ::tcgetattr(ptySlave_, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(ptySlave_, TCSANOW, &tio);
        }
        setNonBlocking(ptyMaster_);
    }
    return true;
}

void Server::reportLink(const char* end) {
    if (!opts_.stats) return;
    // Bytes still queued were never written: the reader did not get those records.
    std::printf("stats: link %d: %llu bus records, %zu bytes unsent (%s)\n", links_,
                static_cast<unsigned long long>(box_.busRecords() - linkStartRecords_),
                shaper_.queued(), end);
    std::fflush(stdout);
}

// The old link is reported first, while links_, linkStartRecords_ and the shaper queue still
// describe it. If busRecords stood at 500 when a link began and stands at 1200 now, the report
// says 700.
void Server::switchTo(Link link) {
    if (active_ != Link::None) reportLink("replaced");
    ++links_;
    linkStartRecords_ = box_.busRecords();
    active_ = link;
    shaper_.reset();
    ptyDropped_ = false;
    box_.connect(nowUs());
}

void Server::closeClient() {
    if (clientFd_ >= 0) ::close(clientFd_);
    clientFd_ = -1;
    // Only an active TCP link ends here; an idle client can be closed while the pseudo-terminal
    // stays active.
    if (active_ == Link::Tcp) {
        reportLink("closed");
        active_ = Link::None;
    }
}

void Server::acceptClient() {
    int fd = ::accept(listenFd_, nullptr, nullptr);
    if (fd < 0) return;
    closeClient();  // one application at a time: the newest wins
    clientFd_ = fd;
    setNonBlocking(fd);
    // Without Nagle's algorithm small writes go out at once instead of being held back to be
    // merged.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    util::consoleLine("sim: application connected over TCP");
    switchTo(Link::Tcp);
}

// Reads until the descriptor has nothing left, which relies on it being non-blocking. Errors on
// the pseudo-terminal just end the read and leave the link as it is.
void Server::readFrom(int fd, Link link) {
    std::uint8_t buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            if (active_ != link) switchTo(link);
            // After a simulated drop, the first bytes from the application count as a new link. A
            // switch on the line above has already cleared ptyDropped_, so one read cannot switch
            // twice.
            if (link == Link::Pty && ptyDropped_) switchTo(link);
            box_.receive(std::span(buf, static_cast<std::size_t>(n)), nowUs());
            continue;
        }
        if (n == 0 && link == Link::Tcp) {
            util::consoleLine("sim: application closed the connection");
            closeClient();
        } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR &&
                   link == Link::Tcp) {
            closeClient();
        }
        return;
    }
}

void Server::writeOut() {
    shaper_.push(box_.output());
    int fd = active_ == Link::Tcp ? clientFd_ : active_ == Link::Pty ? ptyMaster_ : -1;
    if (fd < 0 || (active_ == Link::Pty && ptyDropped_)) {
        // With nobody to write to, output is discarded rather than saved up for the next link.
        shaper_.consumed(shaper_.queued());
        return;
    }
    while (shaper_.queued() > 0) {
        auto chunk = shaper_.nextWrite();
        ssize_t n = active_ == Link::Tcp ? ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL)
                                         : ::write(fd, chunk.data(), chunk.size());
        // A full descriptor leaves the rest queued, and run then polls for POLLOUT.
        if (n <= 0) {
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR &&
                active_ == Link::Tcp)
                closeClient();
            break;
        }
        shaper_.consumed(static_cast<std::size_t>(n));
    }
    if (shaper_.dropDue()) {
        util::consoleLine("sim: dropping the link as asked");
        if (active_ == Link::Tcp) {
            closeClient();
        } else {
            ptyDropped_ = true;  // a pseudo-terminal cannot hang up; it falls silent instead
        }
        box_.connect(nowUs());
    }
}

void Server::run(const std::atomic<bool>& stop, const std::atomic<bool>* quiet) {
    while (!stop.load()) {
        std::uint64_t now = nowUs();
        // Going quiet only stops the box from advancing; queued output and incoming bytes are
        // still handled.
        bool generating = active_ != Link::None && !(quiet && quiet->load());
        if (generating && shaper_.queued() < kOutputHighWater) box_.advance(now, kBudget);
        writeOut();

        pollfd fds[3];
        nfds_t count = 0;
        // An index of -1 marks a descriptor that is not polled. With no TCP client, the listener
        // takes slot 0 and the pseudo-terminal slot 1.
        int listenAt = -1, clientAt = -1, ptyAt = -1;
        if (listenFd_ >= 0) fds[listenAt = count++] = {listenFd_, POLLIN, 0};
        // POLLOUT is requested only with bytes waiting, since an idle writable descriptor would
        // wake poll at once every time.
        bool pending = shaper_.queued() > 0;
        if (clientFd_ >= 0)
            fds[clientAt = count++] = {
                clientFd_,
                static_cast<short>(POLLIN | (pending && active_ == Link::Tcp ? POLLOUT : 0)), 0};
        if (ptyMaster_ >= 0)
            fds[ptyAt = count++] = {
                ptyMaster_,
                static_cast<short>(POLLIN | (pending && active_ == Link::Pty ? POLLOUT : 0)), 0};

        std::uint64_t due = box_.nextDue();
        int timeout = 50;
        if (generating && due != std::numeric_limits<std::uint64_t>::max()) {
            // Rounds up to whole milliseconds: 1500 us becomes 2 ms, as waking early would find
            // nothing due. The cap of 50 ms bounds how long a change of stop or quiet goes
            // unnoticed.
            std::uint64_t wait = due > now ? (due - now + 999) / 1000 : 0;
            timeout = static_cast<int>(std::min<std::uint64_t>(wait, 50));
            // A full queue keeps the box from advancing, so overdue work would make the loop spin;
            // POLLOUT still ends the wait early.
            if (pending && timeout == 0 && shaper_.queued() >= kOutputHighWater) timeout = 50;
        }
        int ready = ::poll(fds, count, timeout);
        if (ready <= 0) continue;
        if (listenAt >= 0 && (fds[listenAt].revents & POLLIN)) acceptClient();
        // acceptClient may just have replaced clientFd_, leaving revents from the old socket. The
        // new one is non-blocking, so a read with no data simply returns.
        if (clientAt >= 0 && clientFd_ >= 0 &&
            (fds[clientAt].revents & (POLLIN | POLLHUP | POLLERR)))
            readFrom(clientFd_, Link::Tcp);
        if (ptyAt >= 0 && (fds[ptyAt].revents & POLLIN)) readFrom(ptyMaster_, Link::Pty);
    }
    if (active_ != Link::None) reportLink("exit");
}

}  // namespace brenox::sim

#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>

#include "box.h"
#include "options.h"
#include "output_shaper.h"

namespace brenox::sim {

// The box behind real links: a TCP listener and/or a pseudo-terminal, one application at a time
// (a new TCP connection replaces the old one; on the pseudo-terminal a new greeting starts over).
class Server {
public:
    Server(ServerOptions server, BoxOptions box);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool open(std::string& error);
    int port() const { return port_; }
    const std::string& ptyPath() const { return ptyPath_; }
    // Serves until `stop` becomes true; while `quiet` is true no traffic is generated.
    void run(const std::atomic<bool>& stop, const std::atomic<bool>* quiet = nullptr);
    Box& box() { return box_; }

private:
    enum class Link { None, Tcp, Pty };
    std::uint64_t nowUs() const;
    void acceptClient();
    void switchTo(Link link);
    void closeClient();
    void readFrom(int fd, Link link);
    void writeOut();
    void reportLink(const char* end);

    ServerOptions opts_;
    Box box_;
    OutputShaper shaper_;
    std::FILE* log_ = nullptr;
    int listenFd_ = -1;
    int clientFd_ = -1;
    int ptyMaster_ = -1;
    int ptySlave_ = -1;  // held open so the master survives applications closing the device
    int port_ = 0;
    std::string ptyPath_;
    Link active_ = Link::None;
    bool ptyDropped_ = false;
    int links_ = 0;
    std::uint64_t linkStartRecords_ = 0;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace brenox::sim

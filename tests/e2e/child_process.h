/*
 * Starts a program with fork and exec, its standard output on a pipe, and lets a test wait for a
 * line or for the exit code. The pipe is read only while a test waits for a line, and a line
 * passed over is not offered again. The exit code is kept once the child has been reaped, and from
 * then on no signal is sent to its process id.
 */
#pragma once

// A child program with its standard output captured line by line; stopped (SIGTERM, then
// SIGKILL) by the destructor so a failing test never leaves it running.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace brenox::test {

class ChildProcess {
public:
    ChildProcess(std::string program, std::vector<std::string> args) {
        int out[2];
        // Without a pipe both pid_ and stdout_ stay -1, and then signal and the destructor do
        // nothing.
        if (::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            // The pointers refer to the strings' own buffers, which live until execv replaces the
            // process; the list must end in a null pointer.
            std::vector<char*> argv{program.data()};
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        stdout_ = out[0];
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() {
        if (pid_ > 0 && !exitCode_) {
            ::kill(pid_, SIGTERM);
            if (!waitExit(2000)) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
            }
        }
        if (stdout_ >= 0) ::close(stdout_);
    }

    void signal(int sig) {
        if (pid_ > 0 && !exitCode_) ::kill(pid_, sig);
    }
    // The exit code once the child ended within the time, else nothing.
    std::optional<int> waitExit(int timeoutMs) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!exitCode_ && std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                // Death by a signal is reported as 128 plus its number, so SIGKILL (9) gives 137.
                exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return exitCode_;
    }
    // The next output line that starts with `prefix`, or nothing after the time-out.
    std::optional<std::string> lineStartingWith(const std::string& prefix, int timeoutMs = 5000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            auto nl = buf_.find('\n');
            if (nl != std::string::npos) {
                std::string line = buf_.substr(0, nl);
                buf_.erase(0, nl + 1);
                lines_.push_back(line);
                if (line.rfind(prefix, 0) == 0) return line;
                // One read can bring several lines, so the buffer is emptied before the pipe is
                // polled again.
                continue;
            }
            pollfd p{stdout_, POLLIN, 0};
            // Waits in slices of 100 ms so that the deadline is looked at again even when the
            // child is silent.
            if (::poll(&p, 1, 100) > 0) {
                char c[512];
                ssize_t n = ::read(stdout_, c, sizeof c);
                // The parent holds no write end, so a read of 0 means the output has ended;
                // waiting longer would bring nothing.
                if (n <= 0) return std::nullopt;
                buf_.append(c, static_cast<std::size_t>(n));
            }
        }
        return std::nullopt;
    }
    const std::vector<std::string>& lines() const { return lines_; }

private:
    pid_t pid_ = -1;
    int stdout_ = -1;
    std::string buf_;
    std::vector<std::string> lines_;
    std::optional<int> exitCode_;
};

}  // namespace brenox::test

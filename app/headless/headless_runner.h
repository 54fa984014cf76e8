#pragma once

// The application without windows: the same settings and start-up exchange, one status line a
// second on standard output, a clean stop on SIGINT/SIGTERM.

#include <QObject>
#include <QPointer>
#include <chrono>
#include <cstdint>

namespace brenox::app {

class ApplPort;
class LiveSession;

class HeadlessRunner : public QObject {
    Q_OBJECT
public:
    explicit HeadlessRunner(QObject* parent = nullptr);
    // Starts connecting; the exit code reaches `finished`.
    void start();
    // Installs the SIGINT/SIGTERM handlers that stop the runner.
    static void installSignalHandlers();

Q_SIGNALS:
    void finished(int exitCode);

private:
    void openPort();
    void onConnected();
    void printStatus();
    void stop(int exitCode);

    QPointer<ApplPort> port_;
    QPointer<LiveSession> session_;
    std::uint64_t lastRecords_ = 0;
    std::chrono::steady_clock::time_point lastTick_;
    bool stopping_ = false;
};

}  // namespace brenox::app

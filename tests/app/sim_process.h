#pragma once

// The box simulator as the app tests run it, and its command log. A test that includes this
// defines ZURAZAZUR_SIM_PATH.

#include <QProcess>
#include <QStringList>
#include <csignal>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace brenox::app::test {

// zurazazur-sim on a free loopback port, stopped when the test ends.
class Simulator {
public:
    explicit Simulator(const QStringList& args) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(ZURAZAZUR_SIM_PATH), QStringList{"--port", "0"} + args);
        const QByteArray prefix = "tcp 127.0.0.1:";
        while (port_ == 0 && process_.waitForReadyRead(5000))
            while (process_.canReadLine()) {
                QByteArray line = process_.readLine().trimmed();
                if (line.startsWith(prefix)) port_ = line.mid(prefix.size()).toInt();
            }
    }
    ~Simulator() {
        process_.terminate();
        if (!process_.waitForFinished(2000)) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }
    int port() const { return port_; }
    // SIGUSR1: the bus falls quiet (the link stays open); SIGUSR2: traffic again.
    void signal(int sig) { ::kill(pid_t(process_.processId()), sig); }

private:
    QProcess process_;
    int port_ = 0;
};

// The command log entries named `cmd`, in the order the box decoded them.
inline std::vector<nlohmann::json> logged(const QString& path, const std::string& cmd) {
    std::vector<nlohmann::json> out;
    std::ifstream in(path.toStdString());
    for (std::string line; std::getline(in, line);) {
        auto e = nlohmann::json::parse(line, nullptr, false);
        if (e.is_object() && e.value("cmd", "") == cmd) out.push_back(std::move(e));
    }
    return out;
}

}  // namespace brenox::app::test

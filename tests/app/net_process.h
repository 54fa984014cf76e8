#pragma once

// A mosquitto broker and a headless Brenox as the network tests run them: each on loopback,
// started and stopped by the test. A test that includes this defines BRENOX_APP_PATH.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <csignal>
#include <unistd.h>

namespace brenox::app::test {

inline quint16 freeLoopbackPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

inline bool waitForListener(quint16 port, int ms) {
    return QTest::qWaitFor(
        [port] {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port);
            return s.waitForConnected(200);
        },
        ms);
}

// /usr/sbin/mosquitto with a configuration written here: loopback only, anonymous unless a
// password file (mosquitto_passwd) is given, every log line into a file the test reads.
class Broker {
public:
    Broker(const QString& dir, quint16 port, const QString& passwordFile = {})
        : dir_(dir), port_(port), passwordFile_(passwordFile) {
        start();
    }
    ~Broker() { stop(); }

    void start() {
        QFile conf(dir_ + "/mosquitto.conf");
        conf.open(QIODevice::WriteOnly | QIODevice::Truncate);
        conf.write(QString("listener %1 127.0.0.1\nallow_anonymous %3\nlog_type all\n"
                           "log_dest file %2/broker.log\npersistence false\n")
                       .arg(port_)
                       .arg(dir_)
                       .arg(passwordFile_.isEmpty() ? "true" : "false")
                       .toUtf8());
        if (!passwordFile_.isEmpty())
            conf.write(("password_file " + passwordFile_ + "\n").toUtf8());
        // Run as root, the broker would drop to a user that cannot write the log.
        if (::geteuid() == 0) conf.write("user root\n");
        conf.close();
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start("/usr/sbin/mosquitto", {"-c", conf.fileName()});
        ready_ = process_.waitForStarted(3000) && waitForListener(port_, 5000);
    }
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }
    bool ready() const { return ready_; }
    quint16 port() const { return port_; }
    QString log() const {
        QFile f(dir_ + "/broker.log");
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }

private:
    QString dir_;
    quint16 port_;
    QString passwordFile_;
    QProcess process_;
    bool ready_ = false;
};

// A child process whose merged output the test reads as it comes.
class Child {
public:
    Child(const QString& program, const QStringList& args) {
        process_.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process_, &QProcess::readyRead, &process_,
                         [this] { output_ += process_.readAll(); });
        process_.start(program, args);
        process_.waitForStarted(3000);
    }
    ~Child() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(2000);
    }
    // SIGINT, and the exit code (-1 when it did not end in time).
    int interrupt(int ms = 8000) {
        ::kill(pid_t(process_.processId()), SIGINT);
        if (!process_.waitForFinished(ms)) return -1;
        output_ += process_.readAll();
        return process_.exitCode();
    }
    // Waits for the process to end by itself; its exit code, or -1 when it did not.
    int finish(int ms) {
        if (!process_.waitForFinished(ms)) return -1;
        output_ += process_.readAll();
        return process_.exitCode();
    }
    bool waitFor(const QString& text, int ms) {
        return QTest::qWaitFor([&] { return output_.contains(text.toUtf8()); }, ms);
    }
    const QByteArray& output() const { return output_; }

private:
    QProcess process_;
    QByteArray output_;
};

}  // namespace brenox::app::test

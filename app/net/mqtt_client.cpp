/*
 * One broker connection is driven from two threads: libmosquitto's network thread reports events,
 * and the UI thread owns nearly all state and acts on them through queued calls. Starting runs on
 * a worker, whose result and the broker's answer decide between one final failure and a connection
 * that survives later drops. Published text goes out directly when nothing is ahead of it,
 * otherwise it waits in a bounded queue that is emptied after a reconnection. Completion counts,
 * shared through atomics, tell when the library's own resends are through. The task at the end
 * gathers address and password, puts a new client in the holder and starts it.
 */
#include "net/mqtt_client.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <cstring>
#include <mosquitto.h>
#include <mutex>
#include <algorithm>
#include <random>
#include <utility>

#include "app_services.h"
#include "brenox/net/secret_file.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/util/console.h"
#include "net/credential_store.h"
#include "net/net_texts.h"

namespace brenox::app {

namespace {

// The library must be initialised before any other call to it, and once is enough for all clients
// of the process.
void initLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

std::string newClientId() {
    static std::mt19937_64 rng{std::random_device{}()};
    return net::randomClientId(rng);
}

// Counts line ends, not pieces of text: "a\nb\n" gives 2 and "a" gives 0.
quint64 lineCount(const QByteArray& payload) { return quint64(payload.count('\n')); }

// Connack code 3: the broker says it is unavailable.
constexpr int kConnackServerUnavailable = 3;

}  // namespace

MqttClient::MqttClient(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
    initLibrary();
    // The generated name is stored back in the options, because a session that is not clean needs
    // a client id under which the broker can find it again.
    if (options_.clientId.empty()) options_.clientId = newClientId();
    clientId_ = QString::fromStdString(options_.clientId);
    // Clean session off: the broker keeps the session (and QoS 2 state) across a reconnection.
    mosq_ = mosquitto_new(options_.clientId.c_str(), false, this);
    mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V31);
    if (options_.credentials)
        mosquitto_username_pw_set(mosq_, options_.credentials->user.c_str(),
                                  options_.credentials->password.c_str());
    // Delays between reconnection attempts grow from 1 second up to at most 8.
    mosquitto_reconnect_delay_set(mosq_, 1, 8, true);
    // All callbacks are in place before `start` lets the network thread run, so no event is
    // missed. They receive the `this` given to `mosquitto_new` as `self`.
    mosquitto_connect_callback_set(mosq_, &MqttClient::onConnectCb);
    mosquitto_disconnect_callback_set(mosq_, &MqttClient::onDisconnectCb);
    mosquitto_subscribe_callback_set(mosq_, &MqttClient::onSubscribeCb);
    mosquitto_message_callback_set(mosq_, &MqttClient::onMessageCb);
    mosquitto_publish_callback_set(mosq_, &MqttClient::onPublishCb);
    mosquitto_log_callback_set(mosq_, &MqttClient::onLogCb);
}

// With 5 published, 3 completed and 2 waiting the result is 4. The comparison guards the unsigned
// subtraction: the network thread may count a completion before `publishNow` has raised
// `published_`.
quint64 MqttClient::unacknowledged() const {
    const quint64 done = completed_.load();
    return (published_ > done ? published_ - done : 0) + quint64(pending_.size());
}

void MqttClient::onPublishCb(mosquitto*, void* self, int) {
    auto* c = static_cast<MqttClient*>(self);
    // Counted before `holding_` is read, while `handleConnect` sets `holding_` before it reads the
    // count. Whichever side comes second sees the other's change, so the last completion cannot
    // slip by unnoticed.
    c->completed_.fetch_add(1);
    if (c->holding_.load())
        QMetaObject::invokeMethod(
            c,
            [c] {
                // `published_` is a plain UI-thread field, so the comparison belongs in the queued
                // call and not in the callback around it.
                if (c->completed_.load() >= c->published_) c->releasePending();
            },
            Qt::QueuedConnection);
}

// The start task uses `mosq_` and may have started a thread whose result the watcher has not
// delivered yet. So the task is waited for and its result read here; the thread must have ended
// before the handle is destroyed, as its callbacks use this object.
MqttClient::~MqttClient() {
    closing_ = true;
    if (startTask_.isValid() && !threadRunning_) {
        startTask_.waitForFinished();
        threadRunning_ = startTask_.result() == MOSQ_ERR_SUCCESS;
    }
    stopThread();
    mosquitto_destroy(mosq_);
}

void MqttClient::start() {
    Q_EMIT diagnostic(texts::kMqttConnecting);
    // The name lookup and the socket's start may take a moment: not on the UI thread.
    auto* watcher = new QFutureWatcher<int>(this);
    connect(watcher, &QFutureWatcher<int>::finished, this, [this, watcher] {
        watcher->deleteLater();
        const int rc = watcher->result();
        // After a close during the start no outcome is signalled. `threadRunning_` stays false,
        // and the destructor reads the task's result itself.
        if (closing_) return;
        if (rc != MOSQ_ERR_SUCCESS) {
            // The task returns system errors as negated errno values and library errors as
            // positive codes, so the sign picks the matching text.
            const QString error = rc < 0 ? QString::fromLocal8Bit(std::strerror(-rc))
                                         : QString(mosquitto_strerror(rc));
            Q_EMIT diagnostic(texts::kMqttException + error);
            failConnect(error);
            return;
        }
        threadRunning_ = true;
        // Covers a broker that never acknowledges the connect. Once the client has connected or
        // failed, the timer does nothing.
        QTimer::singleShot(kConnectTimeoutMs, this, [this] {
            if (!everConnected_ && !failed_) failConnect(QStringLiteral("no answer"));
        });
    });
    // The worker gets copies of handle, host and port, so it does not touch this object's members
    // from its own thread.
    mosquitto* m = mosq_;
    const std::string host = options_.host;
    const int port = options_.port;
    startTask_ = QtConcurrent::run([m, host, port] {
        int rc = mosquitto_connect_async(m, host.c_str(), port, net::kKeepAliveSeconds);
        // errno belongs to the thread that made the call, so it has to be taken here, before
        // anything else can overwrite it.
        if (rc == MOSQ_ERR_ERRNO) return -errno;
        if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_loop_start(m);
        return rc;
    });
    // Set after the `finished` handler is connected, so that a task that ends at once is still
    // noticed.
    watcher->setFuture(startTask_);
}

// Does nothing when no thread is known to run, so repeated calls are harmless. Otherwise it blocks
// until the network thread has ended.
void MqttClient::stopThread() {
    if (!threadRunning_) return;
    threadRunning_ = false;
    mosquitto_disconnect(mosq_);
    // A connected loop ends after the disconnect goes out; one waiting to reconnect is stopped.
    mosquitto_loop_stop(mosq_, !connected_);
    // Cleared only now, because the stop above still needs to know whether there was a connection.
    connected_ = false;
}

void MqttClient::disconnectFromBroker() {
    closing_ = true;
    stopThread();
}

// Final for this client: nothing resets `failed_`, and another attempt takes a new object. The
// flag is set before the thread is stopped, so a disconnect event caused by the stop is not taken
// for a second failure. Receivers of `connectDone` find the thread already ended.
void MqttClient::failConnect(const QString& status) {
    if (failed_) return;
    failed_ = true;
    Q_EMIT diagnostic(texts::kMqttFailedPrefix + status);
    failure_ = texts::kMqttUnreachable.arg(QString::fromStdString(options_.host))
                   .arg(options_.port)
                   .arg(status);
    Q_EMIT notice(failure_);
    stopThread();
    Q_EMIT connectDone(false);
}

void MqttClient::handleConnect(int rc) {
    // An acknowledgement queued before a time-out or a close may arrive afterwards and must not
    // revive the client.
    if (failed_ || closing_) return;
    lastConnack_ = rc;
    if (rc != 0) {
        const QString status = QString(mosquitto_connack_string(rc));
        // A refusal is final only on the first attempt. After an earlier success it is just
        // reported, and the waiting lines are kept.
        if (!everConnected_) failConnect(status);
        else Q_EMIT diagnostic(texts::kMqttFailedPrefix + status);
        return;
    }
    connected_ = true;
    Q_EMIT diagnostic(texts::kMqttOnConnected);
    // A restarted broker may have lost the session: subscribe at every connect.
    if (options_.subscribe)
        mosquitto_subscribe(mosq_, nullptr, options_.topic.c_str(), 0);
    if (!everConnected_) {
        // Set before the signals, so that a slot of `connectDone` can publish right away;
        // `publishText` drops text until then.
        everConnected_ = true;
        Q_EMIT diagnostic(texts::kMqttConnectedPrefix + clientId_);
        Q_EMIT connectDone(true);
        return;
    }
    // Copied because `sendPending` sets the counter to zero once the queue is empty, and the
    // report below needs the figure.
    const quint64 waited = waitedLines_;
    // The library resends what was unacknowledged at the drop only after its connect callback:
    // lines published at once would overtake those. Held first, then checked, so that no
    // completion in between goes unseen.
    const int connect = ++connects_;
    holding_ = true;
    if (completed_.load() >= published_)
        holding_ = false;
    else
        QTimer::singleShot(kResendWaitMs, this, [this, connect] {
            if (connect == connects_) releasePending();
        });
    sendPending();
    QString back = texts::kMqttBackPrefix + QString::number(waited) + " lines sent late";
    if (droppedLines_) back += ", " + QString::number(droppedLines_) + " lines dropped in all";
    Q_EMIT diagnostic(back);
    Q_EMIT notice(back);
}

void MqttClient::handleDisconnect(int rc) {
    // Remembered because the notice at the end is for a connection that was really up; failed
    // attempts during the same outage would otherwise repeat it.
    const bool was = connected_;
    connected_ = false;
    Q_EMIT diagnostic(texts::kMqttOnDisconnected);
    if (lastConnack_ == kConnackServerUnavailable) Q_EMIT diagnostic(texts::kMqttSolicited);
    if (closing_ || failed_) return;
    // Before the first connection a drop is the connect failing (refused, reset).
    if (!everConnected_) {
        failConnect(QString(mosquitto_strerror(rc)));
        return;
    }
    if (was && rc != 0) Q_EMIT notice(texts::kMqttLost);
}

// The counters move only when the library accepts the message; on false the caller still has the
// payload and can queue it.
bool MqttClient::publishNow(const QByteArray& payload) {
    if (mosquitto_publish(mosq_, nullptr, options_.topic.c_str(), int(payload.size()),
                          payload.constData(), 2, false) != MOSQ_ERR_SUCCESS)
        return false;
    ++published_;
    // Text without a line end counts as one line here: "a\nb\n" adds 2, "ping" adds 1.
    publishedLines_ += std::max<quint64>(1, lineCount(payload));
    return true;
}

void MqttClient::publishText(const QString& text) {
    if (!everConnected_ || failed_ || closing_) return;
    const std::string bytes = net::payloadFromUtf16(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size()));
    QByteArray payload(bytes.data(), qsizetype(bytes.size()));
    // Sent directly only when nothing is held or waiting, since it would otherwise overtake older
    // lines. If the library refuses it, the text joins the queue.
    if (connected_ && !holding_ && pending_.empty() && publishNow(payload)) return;
    waitedLines_ += lineCount(payload);
    pendingBytes_ += payload.size();
    pending_.push_back(std::move(payload));
    // The oldest payloads go first. The bound is 16777216 bytes: with 16777000 waiting, 500 more
    // make 16777500 and the front is dropped. A single payload above the bound is dropped as well,
    // leaving the queue empty.
    while (pendingBytes_ > kMaxPendingBytes && !pending_.empty()) {
        const quint64 n = lineCount(pending_.front());
        droppedLines_ += n;
        waitedLines_ -= n;
        pendingBytes_ -= pending_.front().size();
        pending_.pop_front();
    }
    if (connected_) sendPending();
}

void MqttClient::releasePending() {
    // Both the last completion and the time-out can call this; the exchange lets the first one
    // through and turns the other away.
    if (!holding_.exchange(false)) return;
    sendPending();
}

void MqttClient::sendPending() {
    while (connected_ && !holding_ && !pending_.empty()) {
        // A payload leaves the queue only after the library took it, so a refusal keeps it in
        // front and the order intact.
        if (!publishNow(pending_.front())) return;
        pendingBytes_ -= pending_.front().size();
        pending_.pop_front();
    }
    // The next outage counts its late lines from zero; while lines are still held the count stays.
    if (pending_.empty()) waitedLines_ = 0;
}

// Runs on the network thread, so it hands the code over to the UI thread and touches no state. The
// disconnect callback works the same way, which keeps both kinds of event in order.
void MqttClient::onConnectCb(mosquitto*, void* self, int rc) {
    auto* c = static_cast<MqttClient*>(self);
    QMetaObject::invokeMethod(c, [c, rc] { c->handleConnect(rc); }, Qt::QueuedConnection);
}

void MqttClient::onDisconnectCb(mosquitto*, void* self, int rc) {
    auto* c = static_cast<MqttClient*>(self);
    QMetaObject::invokeMethod(c, [c, rc] { c->handleDisconnect(rc); }, Qt::QueuedConnection);
}

void MqttClient::onSubscribeCb(mosquitto*, void* self, int, int, const int*) {
    auto* c = static_cast<MqttClient*>(self);
    QMetaObject::invokeMethod(
        c,
        [c] {
            Q_EMIT c->diagnostic(texts::kMqttSubscribedPrefix +
                                 QString::fromStdString(c->options_.topic));
        },
        Qt::QueuedConnection);
}

void MqttClient::onMessageCb(mosquitto*, void* self, const mosquitto_message* msg) {
    auto* c = static_cast<MqttClient*>(self);
    // The message belongs to the library and is freed after the callback, so the bytes are copied
    // before they are queued.
    QByteArray payload(static_cast<const char*>(msg->payload), msg->payloadlen);
    QMetaObject::invokeMethod(
        c, [c, payload] { Q_EMIT c->messageReceived(payload); }, Qt::QueuedConnection);
}

void MqttClient::onLogCb(mosquitto*, void* self, int, const char* text) {
    // The library's own log stays off; only the ping answers are of interest.
    if (!text || !std::strstr(text, "PINGRESP")) return;
    auto* c = static_cast<MqttClient*>(self);
    QMetaObject::invokeMethod(
        c, [c] { Q_EMIT c->diagnostic(texts::kMqttPing); }, Qt::QueuedConnection);
}

MqttClientAppl& MqttClientAppl::instance() {
    // The holder is a child of the application object and goes down with it; the QPointer then
    // reads null instead of dangling.
    static QPointer<MqttClientAppl> holder;
    if (!holder) holder = new MqttClientAppl(QCoreApplication::instance());
    return *holder;
}

void MqttClientAppl::replace(MqttClient* client, const QString& topic) {
    // Deletion waits for the event loop, so a call from within one of the old client's signals
    // does not destroy it under its own feet. Its destructor closes the connection. `client` must
    // be a new object, as the present one would be scheduled for deletion.
    if (client_) client_->deleteLater();
    client_ = client;
    topic_ = topic;
}

void mqttMainTask(AppServices& services, const QString& role, QObject* context,
                  std::function<void(MqttClientAppl&)> done) {
    const std::string tag = services.settings().stringOr(settings::keys::kMqttServerTag, "");
    auto target = net::mqttTargetFromTag(tag.empty() ? std::nullopt
                                                     : std::optional<std::string_view>(tag));
    QPointer<QObject> ctx(context);
    if (!target) {
        util::consoleLine((texts::kMqttException + "MQTT server data does not read").toStdString());
        // `done` runs even when the settings cannot be read, and then finds the holder with
        // whatever client it had before. The timer keeps it out of this call and drops it if
        // `context` is gone.
        QTimer::singleShot(0, context, [done] { done(MqttClientAppl::instance()); });
        return;
    }
    // Everything is captured by value because the password may arrive long after this function has
    // returned; `ctx` shows whether anyone still waits for the result.
    auto connectWith = [role, target = *target, ctx, done](std::optional<QString> password) {
        if (!ctx) return;
        MqttClient::Options o;
        o.host = target.host;
        o.port = target.port;
        o.topic = target.topic;
        o.subscribe = role != QLatin1String("Publish");
        o.credentials = net::credentialsToSend(target.user, password.value_or("").toStdString());
        // This only informs the user: the connection is still tried, without credentials.
        if (!target.user.empty() && !o.credentials)
            util::consoleLine(std::string("MQTT: no password for user ") + target.user +
                              "; without a keychain give it in " + kMqttPasswordFileVariable +
                              " (a file only you can read) or " + kMqttPasswordVariable);
        auto& holder = MqttClientAppl::instance();
        auto* client = new MqttClient(std::move(o), &holder);
        // Put in the holder before the start, so that `done` finds this client there.
        holder.replace(client, QString::fromStdString(target.topic));
        QObject::connect(client, &MqttClient::diagnostic, client,
                         [](const QString& line) { util::consoleLine(line.toStdString()); });
        // The flag is shared by all copies of the lambda, so `done` runs at most once per client.
        auto once = std::make_shared<bool>(false);
        QObject::connect(client, &MqttClient::connectDone, ctx.data(), [done, once](bool) {
            if (std::exchange(*once, true)) return;
            done(MqttClientAppl::instance());
        });
        client->start();
    };
    // A logger without a keychain is given its password from outside, never by the settings.
    QString why;
    if (auto given = mqttPasswordFromEnvironment(&why)) {
        QTimer::singleShot(0, context, [connectWith, p = *given] { connectWith(p); });
        return;
    }
    // A refused password file is reported, and the credential store is still asked afterwards.
    if (!why.isEmpty()) util::consoleLine(why.toStdString());
    services.credentials().read(kMqttPasswordName, std::move(connectWith));
}

std::optional<QString> mqttPasswordFromEnvironment(QString* why) {
    const QString file = qEnvironmentVariable(kMqttPasswordFileVariable);
    if (!file.isEmpty()) {
        auto r = net::readSecretFile(file.toStdString());
        if (r.ok) {
            util::consoleLine("MQTT password taken from " + file.toStdString());
            return QString::fromStdString(r.secret);
        }
        if (why) *why = "MQTT password file refused: " + QString::fromStdString(r.error);
        // A named file that is refused ends the search; the password variable is not consulted as
        // a substitute.
        return std::nullopt;
    }
    // Being set is what counts: a variable set to nothing gives an empty password, not nullopt,
    // and so keeps the credential store from being asked.
    if (qEnvironmentVariableIsSet(kMqttPasswordVariable)) {
        util::consoleLine("MQTT password taken from the environment");
        return qEnvironmentVariable(kMqttPasswordVariable);
    }
    return std::nullopt;
}

}  // namespace brenox::app

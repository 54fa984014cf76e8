/*
 * Secrets are kept under a name either in the system keychain or in a hash inside the process, and
 * callers see one interface for both. The factory asks whether a keychain can answer and picks the
 * store. The keychain store also owns a memory store: the first job that reports a missing backend
 * flips a one-way flag, is repeated in memory, and later calls go straight there. Answers come
 * through callbacks run from the event loop, tied to the store's lifetime.
 */
#include "net/credential_store.h"

#include <QHash>
#if defined(BRENOX_KEYCHAIN_ON_DBUS)
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#endif
#include <QTimer>
#include <qt6keychain/keychain.h>

#include "net/net_texts.h"

namespace brenox::app {

namespace {

class MemoryCredentialStore final : public CredentialStore {
public:
    MemoryCredentialStore(std::function<void(const QString&)> notify, QObject* parent)
        : CredentialStore(parent), notify_(std::move(notify)) {}

    void read(const QString& name, ReadDone done) override {
        // The value is copied out now and delivered later, so a write or removal made between this
        // call and its callback does not change what is reported.
        std::optional<QString> secret;
        if (auto it = secrets_.constFind(name); it != secrets_.constEnd()) secret = *it;
        later([done = std::move(done), secret] {
            if (done) done(secret);
        });
    }
    void write(const QString& name, const QString& secret, Done done) override {
        secrets_.insert(name, secret);
        // The notice waits for the first secret that would really be lost at exit. Writing ""
        // stays silent and leaves the flag unset, the next write of "x" notifies, and later writes
        // are silent again.
        if (!told_ && !secret.isEmpty()) {
            told_ = true;
            if (notify_) notify_(texts::kSecretInMemoryOnly);
        }
        later([done = std::move(done)] {
            if (done) done(true);
        });
    }
    void remove(const QString& name, Done done) override {
        secrets_.remove(name);
        // Removing a name that was never stored also reports success, as the keychain store does.
        later([done = std::move(done)] {
            if (done) done(true);
        });
    }
    bool isProtected() const override { return false; }

private:
    // A zero timer runs `f` from the event loop after the caller has returned. With `this` as its
    // context, the call is dropped if the store is destroyed first.
    void later(std::function<void()> f) { QTimer::singleShot(0, this, std::move(f)); }

    std::function<void(const QString&)> notify_;
    QHash<QString, QString> secrets_;
    bool told_ = false;
};

// A keychain that turns out to be missing only at its first use; a locked or refused keychain
// is not a reason to keep secrets in memory.
bool meansNoBackend(QKeychain::Error e) {
    // Other errors, such as denied access, go back to the caller as a failed call and leave the
    // keychain in use.
    return e == QKeychain::NoBackendAvailable || e == QKeychain::NotImplemented;
}

// On Linux the keychain is a service on the session bus, which may not run at all (servers,
// containers, a bare window manager); the library then only says "Unknown error". Asked once.
bool protectedStoreRuns() {
#if defined(BRENOX_KEYCHAIN_ON_DBUS)
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    const QStringList names = {QStringLiteral("org.freedesktop.secrets"),
                               QStringLiteral("org.kde.kwalletd6"),
                               QStringLiteral("org.kde.kwalletd5"),
                               QStringLiteral("org.kde.kwalletd")};
    for (const QString& n : names)
        if (bus.interface()->isServiceRegistered(n)) return true;
    // A service that is not running yet but that the bus can start on demand counts as present,
    // since the first request would launch it.
    const QDBusReply<QStringList> startable = bus.interface()->activatableServiceNames();
    if (startable.isValid())
        for (const QString& n : names)
            if (startable.value().contains(n)) return true;
    return false;
#else
    // Nothing is probed here; a missing keychain then shows up as the error of the first job.
    return true;
#endif
}

class KeychainCredentialStore final : public CredentialStore {
public:
    // The memory store is made up front and takes `notify` with it, so after a fallback the notice
    // comes from its first non-empty write, not from the fallback itself.
    KeychainCredentialStore(QString service, std::function<void(const QString&)> notify,
                            QObject* parent)
        : CredentialStore(parent),
          service_(std::move(service)),
          memory_(CredentialStore::inMemory(std::move(notify), this)) {}

    void read(const QString& name, ReadDone done) override {
        if (fallen_) return memory_->read(name, std::move(done));
        // Each request is its own job, which by the library's default deletes itself after
        // `finished`. The connection has `this` as context, so no callback reaches a destroyed
        // store.
        auto* job = new QKeychain::ReadPasswordJob(service_, this);
        job->setKey(name);
        connect(job, &QKeychain::Job::finished, this,
                [this, name, done = std::move(done)](QKeychain::Job* j) mutable {
                    auto* r = static_cast<QKeychain::ReadPasswordJob*>(j);
                    // The failed request is repeated in memory, so the caller still gets exactly
                    // one answer. For a read that is nullopt unless the name was written after the
                    // fallback.
                    if (meansNoBackend(r->error())) {
                        fallBack();
                        return memory_->read(name, std::move(done));
                    }
                    if (!done) return;
                    if (r->error() == QKeychain::NoError)
                        done(r->textData());
                    else
                        done(std::nullopt);
                });
        job->start();
    }

    void write(const QString& name, const QString& secret, Done done) override {
        if (fallen_) return memory_->write(name, secret, std::move(done));
        auto* job = new QKeychain::WritePasswordJob(service_, this);
        job->setKey(name);
        job->setTextData(secret);
        // The lambda carries name and secret along because a fallback has to write them again. It
        // is `mutable` so that `done` can be moved on instead of copied.
        connect(job, &QKeychain::Job::finished, this,
                [this, name, secret, done = std::move(done)](QKeychain::Job* j) mutable {
                    if (meansNoBackend(j->error())) {
                        fallBack();
                        return memory_->write(name, secret, std::move(done));
                    }
                    if (done) done(j->error() == QKeychain::NoError);
                });
        job->start();
    }

    void remove(const QString& name, Done done) override {
        if (fallen_) return memory_->remove(name, std::move(done));
        auto* job = new QKeychain::DeletePasswordJob(service_, this);
        job->setKey(name);
        connect(job, &QKeychain::Job::finished, this,
                [this, name, done = std::move(done)](QKeychain::Job* j) mutable {
                    if (meansNoBackend(j->error())) {
                        fallBack();
                        return memory_->remove(name, std::move(done));
                    }
                    // Nothing stored under the name is what a removal wants.
                    if (done)
                        done(j->error() == QKeychain::NoError ||
                             j->error() == QKeychain::EntryNotFound);
                });
        job->start();
    }

    // True until a job proves otherwise, so the answer can change from true to false during a run,
    // but not back.
    bool isProtected() const override { return !fallen_; }

private:
    void fallBack() {
        // Several jobs may be under way when the keychain proves missing. Each of them ends up
        // here, and the signal must go out once.
        if (fallen_) return;
        // Set before the signal, so that a slot asking `isProtected` or writing a secret already
        // meets the memory store.
        fallen_ = true;
        Q_EMIT fellBackToMemory();
    }

    QString service_;
    CredentialStore* memory_;  // a child
    bool fallen_ = false;
};

}  // namespace

CredentialStore* CredentialStore::make(const QString& service,
                                       std::function<void(const QString&)> notify,
                                       QObject* parent) {
    // A store that starts in memory does not emit `fellBackToMemory`; callers learn of this case
    // from `isProtected`.
    if (!protectedStoreRuns()) return new MemoryCredentialStore(std::move(notify), parent);
    return new KeychainCredentialStore(service, std::move(notify), parent);
}

CredentialStore* CredentialStore::inMemory(std::function<void(const QString&)> notify,
                                           QObject* parent) {
    return new MemoryCredentialStore(std::move(notify), parent);
}

}  // namespace brenox::app

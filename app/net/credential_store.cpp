#include "net/credential_store.h"

#include <QHash>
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
        std::optional<QString> secret;
        if (auto it = secrets_.constFind(name); it != secrets_.constEnd()) secret = *it;
        later([done = std::move(done), secret] {
            if (done) done(secret);
        });
    }
    void write(const QString& name, const QString& secret, Done done) override {
        secrets_.insert(name, secret);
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
        later([done = std::move(done)] {
            if (done) done(true);
        });
    }
    bool isProtected() const override { return false; }

private:
    void later(std::function<void()> f) { QTimer::singleShot(0, this, std::move(f)); }

    std::function<void(const QString&)> notify_;
    QHash<QString, QString> secrets_;
    bool told_ = false;
};

// No secret service on the session bus (or no session bus at all) shows up as one of these; a
// locked or refused keychain does not, and is not a reason to keep secrets in memory.
bool meansNoBackend(QKeychain::Error e) {
    return e == QKeychain::NoBackendAvailable || e == QKeychain::NotImplemented;
}

class KeychainCredentialStore final : public CredentialStore {
public:
    KeychainCredentialStore(QString service, std::function<void(const QString&)> notify,
                            QObject* parent)
        : CredentialStore(parent),
          service_(std::move(service)),
          memory_(CredentialStore::inMemory(std::move(notify), this)) {
        // Settle early whether a store answers, so the preferences can say so before a write.
        read(QStringLiteral("brenox-probe"), {});
    }

    void read(const QString& name, ReadDone done) override {
        if (fallen_) return memory_->read(name, std::move(done));
        auto* job = new QKeychain::ReadPasswordJob(service_, this);
        job->setKey(name);
        connect(job, &QKeychain::Job::finished, this,
                [this, name, done = std::move(done)](QKeychain::Job* j) mutable {
                    auto* r = static_cast<QKeychain::ReadPasswordJob*>(j);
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

    bool isProtected() const override { return !fallen_; }

private:
    void fallBack() {
        if (fallen_) return;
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
    return new KeychainCredentialStore(service, std::move(notify), parent);
}

CredentialStore* CredentialStore::inMemory(std::function<void(const QString&)> notify,
                                           QObject* parent) {
    return new MemoryCredentialStore(std::move(notify), parent);
}

}  // namespace brenox::app

#pragma once

// Named secrets (the MQTT password, the box's Wi-Fi pass phrase) kept out of the settings file.
// `make` gives the system's protected store where a secret service answers and otherwise a store
// that keeps the secrets in memory only, for as long as the application runs; the user is told
// once when that happens. Calls and callbacks on the UI thread. A secret never reaches a log.

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace brenox::app {

class CredentialStore : public QObject {
    Q_OBJECT
public:
    // The secret, or nullopt when none is stored under the name (or it cannot be read).
    using ReadDone = std::function<void(std::optional<QString> secret)>;
    using Done = std::function<void(bool ok)>;

    // The store of the system keychain under `service`, falling back to memory when no
    // protected store exists; `notify` gets the one notice about that fallback. Owned by `parent`.
    static CredentialStore* make(const QString& service,
                                 std::function<void(const QString&)> notify, QObject* parent);
    // A store in memory only (the fallback, and systems known to have no keychain).
    static CredentialStore* inMemory(std::function<void(const QString&)> notify, QObject* parent);

    using QObject::QObject;
    ~CredentialStore() override = default;

    // Callbacks run later on the UI thread, never inside the call, and not after the store is gone.
    virtual void read(const QString& name, ReadDone done) = 0;
    virtual void write(const QString& name, const QString& secret, Done done = {}) = 0;
    virtual void remove(const QString& name, Done done = {}) = 0;
    // False when secrets live only in memory: no keychain service runs, or it turned out to be
    // missing at its first use.
    virtual bool isProtected() const = 0;

Q_SIGNALS:
    // The store found out that it keeps secrets in memory only.
    void fellBackToMemory();
};

}  // namespace brenox::app

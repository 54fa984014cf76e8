/*
 * Collects one asynchronous step for each secret that may have to move and runs the steps in order
 * from the event loop. Every step receives a next callback and has to call it on each way out,
 * because the following step, or done after the last one, starts only from there. The old copy is
 * removed in the callback of a successful write, so a failed write leaves it for a later start.
 */
#include "net/secret_migration.h"

#include <QPointer>
#include <QTimer>
#include <memory>

#include "brenox/prefs/preferences.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "net/credential_store.h"
#include "net/mqtt_client.h"

namespace brenox::app {

namespace keys = settings::keys;

namespace {

QString wifiSecretName() { return QString::fromUtf8(keys::kValideIpPasswordTag.data()); }

// Steps run one after another: each store call answers later.
using Step = std::function<void(std::function<void()> next)>;

// The shared pointer is captured by each next callback, which keeps the list alive after
// moveLegacySecrets has returned. With i equal to the size, as with an empty list, only done is
// left to run.
void runSteps(std::shared_ptr<std::vector<Step>> steps, std::size_t i, std::function<void()> done) {
    if (i >= steps->size()) {
        if (done) done();
        return;
    }
    (*steps)[i]([steps, i, done] { runSteps(steps, i + 1, done); });
}

}  // namespace

void moveLegacySecrets(settings::SettingsStore& store, CredentialStore& secrets,
                       std::function<void(const QString&)> say, std::function<void()> done) {
    // The answers come later, when the store may be gone. A step that finds the guard null goes on
    // to the next one and leaves the old copy alone.
    QPointer<CredentialStore> guard(&secrets);
    settings::SettingsStore* st = &store;  // outlives every start-up
    auto steps = std::make_shared<std::vector<Step>>();
    auto tell = [say](const QString& line) {
        if (say) say(line);
    };

    if (auto phrase = store.getString(keys::kValideIpPasswordTag)) {
        steps->push_back([st, guard, tell, value = QString::fromStdString(*phrase)](auto next) {
            if (!guard) return next();
            guard->write(wifiSecretName(), value, [st, tell, next](bool ok) {
                if (ok) {
                    st->remove(keys::kValideIpPasswordTag);
                    tell(
                        "the box's Wi-Fi pass phrase moved from the settings file to the "
                        "credential store");
                }
                next();
            });
        });
    }
    // A password an earlier page kept under the old name is the one the user typed last.
    steps->push_back([guard, tell](auto next) {
        if (!guard) return next();
        guard->read(kMqttPasswordOldName, [guard, tell, next](std::optional<QString> old) {
            if (!guard || !old) return next();
            // The new name is written first and the old one removed only after success, so the
            // password exists under at least one name throughout.
            guard->write(kMqttPasswordName, *old, [guard, tell, next](bool ok) {
                if (!ok || !guard) return next();
                guard->remove(kMqttPasswordOldName, [next](bool) { next(); });
                tell("the MQTT password moved to the name the MQTT bridge reads");
            });
        });
    });
    auto fields = prefs::mqttFields(store);
    if (!fields.password.empty()) {
        // Runs after the step above, so a password moved there is already found under the new
        // name. It wins over the one in the settings, which is then just cleared.
        steps->push_back([st, guard, tell, fields](auto next) {
            if (!guard) return next();
            guard->read(kMqttPasswordName, [st, guard, tell, fields,
                                            next](std::optional<QString> have) {
                auto clear = [st, tell, fields, next] {
                    prefs::saveMqttFields(*st, fields);  // written without the password part
                    tell("the MQTT password moved from the settings file to the credential store");
                    next();
                };
                if (have && !have->isEmpty()) return clear();
                if (!guard) return next();
                // When this write fails, clear is not called and the settings keep the password.
                guard->write(kMqttPasswordName, QString::fromStdString(fields.password),
                             [clear, next](bool ok) { ok ? clear() : next(); });
            });
        });
    }
    // Starts after the caller has returned. The credential store is the context object, so if it
    // is destroyed first, neither the steps nor done will run.
    QTimer::singleShot(0, &secrets, [steps, done] { runSteps(steps, 0, done); });
}

}  // namespace brenox::app

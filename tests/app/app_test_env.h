#pragma once

// Fresh settings and services for the Qt test suites.

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

#include "app_services.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"

namespace brenox::app::test {

// A fresh settings store in a new temporary folder.
inline void freshStore(std::unique_ptr<QTemporaryDir>& dir,
                       std::unique_ptr<settings::SettingsStore>& store) {
    dir = std::make_unique<QTemporaryDir>();
    store = std::make_unique<settings::SettingsStore>(dir->filePath("settings.json").toStdString());
    store->init();
}

// Fresh services on `store` whose desktop parts do nothing and whose waits end at once.
inline AppServices& quietServices(settings::SettingsStore& store) {
    auto& s = AppServices::instance();
    s = AppServices{};
    s.store = &store;
    s.handOverMs = 10;
    s.openFolder = [](const QString&) {};
    s.saveSettingsFile = [] {};
    s.pickWorkFolder = [](QWidget*) { return QString(); };
    s.wait = [](int, QObject* ctx, std::function<void()> then) {
        QTimer::singleShot(0, ctx, then);
    };
    return s;
}

// A work folder that exists inside `dir`, so start-up goes straight to the home page.
inline void useWorkFolder(settings::SettingsStore& store, const QTemporaryDir& dir) {
    const QString work = dir.filePath("w/Brenox_data");
    QDir().mkpath(work);
    store.setString(settings::keys::kApplWorkLocalPath, work.toStdString());
}

// The usual start of a suite's test: a fresh store with defaults, quiet services on it and a work
// folder, so the home page comes up at once.
inline AppServices& freshHomeServices(std::unique_ptr<QTemporaryDir>& dir,
                                      std::unique_ptr<settings::SettingsStore>& store) {
    freshStore(dir, store);
    auto& s = quietServices(*store);
    s.fillDefaults();
    useWorkFolder(*store, *dir);
    return s;
}

// Its end: the store written and let go, the box port closed.
inline void releaseServices(settings::SettingsStore& store) {
    store.flush();
    AppServices::instance().store = nullptr;
    AppServices::instance().boxPort.reset();
}

}  // namespace brenox::app::test

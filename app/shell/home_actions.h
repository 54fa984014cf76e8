#pragma once

// The home page's actions: the app bar's dialogs and the menu's screens, all on one box link.

#include <QObject>
#include <functional>

#include "link/box_link.h"

class QWidget;

namespace brenox::app {

class ThemeSwitcher;

struct AppServices;
struct DatabaseHost;
struct SettingsTransferHost;
class PreferencesPage;
class FirmwareUpdate;

class HomeActions : public QObject {
    Q_OBJECT
public:
    // `screen`: parent of the dialogs and host of their messages.
    // `themes`, `restartTree`: for the application reset, which rebuilds the screen tree.
    HomeActions(AppServices& services, ThemeSwitcher* themes, std::function<void()> restartTree,
                BoxLink link, QWidget* screen);

    const BoxLink& link() const { return link_; }

    QWidget* openStartAction();
    // modeByte: the mode byte of the box's information block.
    QWidget* openMode(int modeByte);
    QWidget* openConnectionMode();
    // `closed` runs when the dialog closes (the channel's tooltip follows the choice).
    QWidget* openChannel(std::function<void()> closed);
    QWidget* openLinScheduler();
    QWidget* openLinNad();
    QWidget* openWifi();
    // `changed` runs (from the event loop) when the page closes with a change.
    PreferencesPage* openPreferences(std::function<void()> changed);

    // The same link in the shapes the other screens take.
    SettingsTransferHost settingsTransfer() const;
    FirmwareUpdate* makeFirmwareUpdate(QObject* parent) const;
    DatabaseHost databaseHost(std::function<int()> modelMessages,
                              std::function<void()> savePending) const;

private:
    AppServices& services_;
    ThemeSwitcher* themes_;
    std::function<void()> restartTree_;
    BoxLink link_;
    QWidget* screen_;
};

}  // namespace brenox::app

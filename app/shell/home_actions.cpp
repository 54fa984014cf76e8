/*
 * Opens the dialogs and pages behind the home page's buttons and menu, and fills host structs for
 * flows that run elsewhere. Everything is built from the one BoxLink kept in link_: the helpers at
 * the top and the host builders copy its callbacks into the shape each receiver takes. The dialogs
 * made here are children of screen_ and opened with show(), which doesn't block, so results come
 * back through signals and callbacks.
 */
#include "shell/home_actions.h"

#include <QPointer>
#include <QTimer>

#include "app_services.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "db/database_import.h"
#include "link/home_dialogs.h"
#include "maint/firmware_update.h"
#include "maint/reset_dialog.h"
#include "maint/wifi_dialog.h"
#include "prefs/preferences_page.h"
#include "prefs/settings_transfer.h"
#include "tx/lin_dialogs.h"

namespace brenox::app {

namespace keys = settings::keys;

namespace {

DialogLink dialogLinkOf(const BoxLink& link) {
    DialogLink d;
    d.send = link.senderWhileConnected();
    // The restart function is copied, so the lambda doesn't depend on the lifetime of `link`; an
    // empty one makes the request do nothing.
    d.restartWithReset = [restart = link.restart] {
        if (restart) restart(true);
    };
    return d;
}

LinDialogLink linLinkOf(const BoxLink& link) {
    LinDialogLink d;
    // Captures the whole link by value, because `link` is only a reference that may be gone when
    // the dialog asks.
    d.portExists = [link] { return link.hasPort(); };
    // The length is passed on, so a command with zero bytes inside isn't cut short.
    d.send = [send = link.send](const std::string& c) { send(QByteArray(c.data(), int(c.size()))); };
    return d;
}

}  // namespace

// Being a child of `screen`, this object is deleted with it. services_ is a reference and must
// outlive it.
HomeActions::HomeActions(AppServices& services, ThemeSwitcher* themes,
                         std::function<void()> restartTree, BoxLink link, QWidget* screen)
    : QObject(screen),
      services_(services),
      themes_(themes),
      restartTree_(std::move(restartTree)),
      link_(std::move(link)),
      screen_(screen) {}

QWidget* HomeActions::openStartAction() {
    auto* d = new StartActionDialog(services_.settings(), dialogLinkOf(link_), screen_);
    d->show();
    // Keys go to the dialog at once (Escape closes it), also where the desktop would leave the
    // focus in the main window.
    d->raise();
    d->activateWindow();
    return d;
}

QWidget* HomeActions::openMode(int modeByte) {
    auto* d = new ModeDialog(services_.settings(), modeByte, dialogLinkOf(link_), screen_);
    d->show();
    return d;
}

QWidget* HomeActions::openConnectionMode() {
    auto* d = new ConnectionModeDialog(services_.settings(), dialogLinkOf(link_), screen_);
    d->show();
    return d;
}

QWidget* HomeActions::openChannel(std::function<void()> closed) {
    auto& store = services_.settings();
    // Any stored value but LIN counts as CAN, and so does a missing one.
    bool can = store.stringOr(keys::kCanLin, settings::defaults::kVariantCan) !=
               settings::defaults::kVariantLin;
    auto* d = new CanChannelDialog(store, can, dialogLinkOf(link_), screen_);
    // finished comes on accept as well as on reject, so `closed` runs either way.
    QObject::connect(d, &QDialog::finished, screen_, [closed = std::move(closed)] {
        if (closed) closed();
    });
    d->show();
    return d;
}

QWidget* HomeActions::openLinScheduler() {
    auto* d = new LinSchedulerDialog(services_.settings(), linLinkOf(link_), screen_);
    d->show();
    return d;
}

QWidget* HomeActions::openLinNad() {
    auto* d = new LinNadDialog(services_.settings(), linLinkOf(link_), screen_);
    QObject::connect(d, &LinNadDialog::toast, screen_,
                     [toast = link_.toast](const QString& text, int seconds) { toast(text, seconds); });
    d->show();
    return d;
}

QWidget* HomeActions::openWifi() {
    return openDialogIpConfig(services_.settings(), services_.credentials(), screen_,
                              link_.senderWhileConnected());
}

PreferencesPage* HomeActions::openPreferences(std::function<void()> changed) {
    PreferencesPage::Host host;
    host.send = link_.senderWhileConnected();
    host.toast = link_.toast;
    // This object is deleted with the screen, so a null QPointer also tells that `this` must not
    // be touched.
    host.resetApplication = [this, screen = QPointer<QWidget>(screen_)] {
        if (screen) showApplicationReset(screen, services_, themes_, restartTree_);
    };
    auto* page = new PreferencesPage(services_, themes_, std::move(host), screen_);
    QPointer<QWidget> screen(screen_);
    QObject::connect(page, &PreferencesPage::closedWith, screen_,
                     [screen, changed = std::move(changed)](bool wasChanged) {
                         // Queued, so the handling of closedWith finishes before `changed` runs;
                         // with the screen as context, the call is dropped if the screen is
                         // destroyed first.
                         if (wasChanged && screen && changed)
                             QMetaObject::invokeMethod(screen, changed, Qt::QueuedConnection);
                     });
    page->show();
    return page;
}

SettingsTransferHost HomeActions::settingsTransfer() const {
    SettingsTransferHost host;
    host.screen = screen_;
    host.toast = link_.toast;
    host.send = link_.senderWhileConnected();
    host.restart = link_.restart;
    return host;
}

FirmwareUpdate* HomeActions::makeFirmwareUpdate(QObject* parent) const {
    FirmwareUpdate::Host host;
    host.screen = screen_;
    host.hasPort = [link = link_] { return link.hasPort(); };
    // The plain sender, without the senderWhileConnected wrapper; hasPort lets the update ask for
    // itself.
    host.send = link_.send;
    return new FirmwareUpdate(services_, std::move(host), parent);
}

DatabaseHost HomeActions::databaseHost(std::function<int()> modelMessages,
                                       std::function<void()> savePending) const {
    DatabaseHost host;
    host.screen = screen_;
    host.boxConnected = [link = link_] { return link.hasPort(); };
    host.send = link_.send;
    host.modelMessages = std::move(modelMessages);
    host.restart = link_.restart;
    host.savePending = std::move(savePending);
    return host;
}

}  // namespace brenox::app

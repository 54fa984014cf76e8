#pragma once

// The preferences page ("Setting"): eight sections of controls bound to settings keys; changes
// that concern the box are sent at once when a transport exists. Lies over the home page until
// closed, then reports whether anything was changed (the home page restarts with a box reset).

#include <QWidget>
#include <functional>
#include <string>

#include "brenox/prefs/preferences.h"

class QVBoxLayout;
class QDialog;
class QLineEdit;

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::app {

struct AppServices;
class CredentialStore;
class ThemeSwitcher;

class PreferencesPage : public QWidget {
    Q_OBJECT
public:
    struct Host {
        // Empty without a box transport: settings change, nothing is sent.
        std::function<void(const std::string&)> send;
        std::function<void(const QString& text, int seconds)> toast;
        // Opens the application reset dialog.
        std::function<void()> resetApplication;
    };
    // The settings, the credentials and the folder picker come from `services`; the theme
    // choices go to `themes` (may be null).
    PreferencesPage(AppServices& services, ThemeSwitcher* themes, Host host, QWidget* parent);

    bool changed() const { return changed_; }
    // Back: emits closedWith(changed) and deletes the page.
    void close();
    // The last small dialog opened by a tile (for tests and pictures).
    QDialog* lastDialog() const { return lastDialog_; }

Q_SIGNALS:
    void closedWith(bool changed);

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPersonalization(QVBoxLayout* l);
    void buildGeneral(QVBoxLayout* l);
    void buildCommunication(QVBoxLayout* l);
    void buildServers(QVBoxLayout* l);
    void buildUtilities(QVBoxLayout* l);
    QWidget* choiceTile(prefs::PrefControl id);
    QWidget* switchTile(prefs::PrefControl id, bool checkBox, std::function<void(bool)> after = {});
    QWidget* dialogTile(const QString& name, const QString& title, const QString& subtitle,
                        std::function<QDialog*()> open);
    // A dialog tile for one of the update addresses: shown, checked, stored.
    QWidget* updateAddressTile(const QString& name, const QString& title, const QString& subtitle,
                               std::string_view key);
    void apply(const prefs::PrefOutcome& outcome);
    // `edits` gets the dialog's fields, in order.
    QDialog* textDialog(const QString& name, const QString& heading,
                        const QList<QPair<QString, QString>>& fields,
                        std::function<void(const QStringList&)> save,
                        QList<QLineEdit*>* edits = nullptr, const QString& okText = "save",
                        const QString& cancelText = "cancel");

    AppServices& services_;
    ThemeSwitcher* themes_;
    settings::SettingsStore& store_;
    CredentialStore& secrets_;
    Host host_;
    bool changed_ = false;
    QDialog* lastDialog_ = nullptr;
};

}  // namespace brenox::app

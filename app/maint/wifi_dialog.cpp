/*
 * Edits the name, pass phrase and mode of the box's Wi-Fi, keeps them and sends them to the box.
 * The constructor fills the fields: the name comes from the settings, the pass phrase from the
 * credential store. Each change of a text runs validate(), which leaves its verdict in error_;
 * onOk() reads that label to decide whether to go on. Storing happens with or without a
 * connection, and only the sending needs one.
 */
#include "maint/wifi_dialog.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "brenox/link/commands.h"
#include "brenox/maint/maint_texts.h"
#include "brenox/prefs/preferences.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/maint_keys.h"
#include "brenox/settings/settings_store.h"
#include "net/credential_store.h"
#include "widgets/show_toast.h"

namespace brenox::app {

namespace keys = settings::keys;
namespace mt = maint::texts;

namespace {
QString q(std::string_view s) { return QString::fromUtf8(s.data(), int(s.size())); }
// Used in two places: as the first content of the password field and by the "default" button.
QString factoryPassphrase(const settings::SettingsStore& store) {
    return QString::fromStdString(
        store.stringOr(keys::kBoxFactoryPassphrase, settings::defaults::kBoxFactoryPassphrase));
}
}  // namespace

// The credential store entry has the same name as the old settings entry, which is why one tag
// serves for both the move and the later reads.
QString WifiConfigDialog::secretName() { return QString::fromUtf8(keys::kValideIpPasswordTag.data()); }

// `store` and `secrets` are kept as references and must outlive the dialog. An empty `send` means
// that no box is connected.
WifiConfigDialog::WifiConfigDialog(settings::SettingsStore& store, CredentialStore& secrets,
                                   std::function<void(const std::string&)> send, QWidget* parent)
    : QDialog(parent), store_(store), secrets_(secrets), send_(std::move(send)) {
    setObjectName("wifiDialog");
    setWindowTitle(q(mt::kWifiTitle));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    auto* title = new QLabel(q(mt::kWifiTitle), this);
    title->setStyleSheet("font-weight: bold; text-decoration: underline; font-size: 17px;");
    layout->addWidget(title);
    ssid_ = new QLineEdit(QString::fromStdString(store.stringOr(keys::kValideIpSsidTag, mt::kDefaultSsid)), this);
    ssid_->setObjectName("wifiSsid");
    ssid_->setPlaceholderText(q(mt::kEnterSsid));
    ssid_->setClearButtonEnabled(true);
    layout->addWidget(new QLabel(q(mt::kEnterSsid), this));
    layout->addWidget(ssid_);
    layout->addWidget(new QLabel(q(mt::kEnterPassword), this));
    auto* pwRow = new QHBoxLayout;
    password_ = new QLineEdit(this);
    password_->setObjectName("wifiPassword");
    password_->setEchoMode(QLineEdit::Password);
    password_->setMaxLength(64);
    password_->setPlaceholderText(q(mt::kEnterPassword));
    // An older installation kept the pass phrase in the settings: it moves to the credential
    // store the first time the dialog opens.
    if (auto legacy = store.getString(keys::kValideIpPasswordTag)) {
        password_->setText(QString::fromStdString(*legacy));
        // Handed to the credential store before the settings entry is removed. The next opening
        // finds no entry there and takes the other branch.
        secrets_.write(secretName(), password_->text());
        store.remove(keys::kValideIpPasswordTag);
    } else {
        // Shown until the credential store answers, and kept if it holds no pass phrase.
        password_->setText(factoryPassphrase(store));
        // The answer may come after the dialog has closed and deleted its fields; the QPointer is
        // null by then and the answer is dropped.
        QPointer<QLineEdit> field(password_);
        secrets_.read(secretName(), [field](std::optional<QString> secret) {
            if (field && secret) field->setText(*secret);
        });
    }
    auto* show = new QToolButton(this);
    show->setObjectName("wifiShowPassword");
    show->setText("show");
    show->setCheckable(true);
    // Changes only how the text is displayed; the button's label names what the next click will
    // do.
    connect(show, &QToolButton::toggled, this, [this, show](bool on) {
        password_->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
        show->setText(on ? "hide" : "show");
    });
    pwRow->addWidget(password_, 1);
    pwRow->addWidget(show);
    layout->addLayout(pwRow);
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(new QLabel(q(mt::kWifiModeLabel), this));
    mode_ = new QComboBox(this);
    mode_->setObjectName("wifiMode");
    // The order matters: the index is what onOk() stores and sends, 0 for access point and 1 for
    // station client. Swapping the entries would change the meaning of both.
    mode_->addItems({q(mt::kAccessPoint), q(mt::kStationClient)});
    mode_->setCurrentIndex(0);  // always starts as access point, whatever is stored
    modeRow->addWidget(mode_, 1);
    layout->addLayout(modeRow);
    error_ = new QLabel(this);
    error_->setObjectName("wifiError");
    error_->setStyleSheet("color: #c62828;");
    error_->hide();
    layout->addWidget(error_);
    auto* buttons = new QHBoxLayout;
    auto* def = new QPushButton("default", this);
    def->setObjectName("wifiDefault");
    auto* cancel = new QPushButton("cancel", this);
    cancel->setObjectName("wifiCancel");
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("wifiOk");
    buttons->addWidget(def);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(def, &QPushButton::clicked, this, &WifiConfigDialog::onDefault);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &WifiConfigDialog::onOk);
    // Connected after the fields were filled, so the first texts are not checked on opening. A
    // pass phrase that arrives later from the credential store does pass through validate() if it
    // changes the text.
    connect(ssid_, &QLineEdit::textChanged, this, &WifiConfigDialog::validate);
    connect(password_, &QLineEdit::textChanged, this, &WifiConfigDialog::validate);
}

// The checks see only the length: eight typed characters are passed on as "xxxxxxxx", and the pass
// phrase itself stays out of the call. The name is tested first, so a pass phrase error appears
// only once the name is accepted. An empty message means both are accepted and hides the label.
void WifiConfigDialog::validate() {
    QString msg = QString::fromStdString(prefs::ssidError(std::string(std::size_t(ssid_->text().size()), 'x')));
    if (msg.isEmpty())
        msg = QString::fromStdString(prefs::passwordError(std::string(std::size_t(password_->text().size()), 'x')));
    error_->setText(msg);
    error_->setVisible(!msg.isEmpty());
}

// Changes the fields only. Nothing is stored or sent until "OK", so "cancel" still drops the
// defaults.
void WifiConfigDialog::onDefault() {
    mode_->setCurrentIndex(0);
    ssid_->setText(q(mt::kDefaultSsid));
    password_->setText(factoryPassphrase(store_));
}

void WifiConfigDialog::onOk() {
    // Needed again here, because texts that were never edited may not have been checked. On an
    // error the dialog stays open with nothing stored.
    validate();
    if (!error_->text().isEmpty()) return;
    const std::string ssid = ssid_->text().toStdString();
    const std::string password = password_->text().toStdString();
    store_.setString(keys::kValideIpSsidTag, ssid);
    store_.setString(keys::kWifiMode, std::to_string(mode_->currentIndex()));
    // The pass phrase goes to the credential store only; the settings get just the name and the
    // mode.
    secrets_.write(secretName(), password_->text());
    // Sent after storing, so the values are kept even when no box is connected.
    if (send_) send_(link::cmd::wifiMode(mode_->currentIndex(), ssid, password));
    // Said on the screen below: this dialog is gone by then.
    if (QWidget* screen = parentWidget())
        ShowToast::showToast(send_ ? "Wi-Fi settings sent to ZurazaZur: " + mode_->currentText() +
                                         ", " + ssid_->text()
                                   : QStringLiteral("ZurazaZur is not connected: the Wi-Fi "
                                                    "settings were kept but not sent"),
                             screen, 5);
    accept();
}

// Opens the dialog without blocking. The returned pointer is valid only until the dialog closes,
// since it then deletes itself.
WifiConfigDialog* openDialogIpConfig(settings::SettingsStore& store, CredentialStore& secrets,
                                     QWidget* screen, std::function<void(const std::string&)> send) {
    auto* d = new WifiConfigDialog(store, secrets, std::move(send), screen);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->open();
    return d;
}

}  // namespace brenox::app

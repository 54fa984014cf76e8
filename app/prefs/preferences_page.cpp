/*
 * Builds a settings page that covers its parent widget and stores a choice when it is made, or a
 * typed value when its dialog is accepted. The constructor calls the build methods in display
 * order, and they compose tiles from shared helpers: choiceTile and switchTile for controls
 * described in prefs, dialogTile for values edited in a dialog. Results of prefs calls pass
 * through apply, which notes the change, sends a box command and shows a message; other handlers
 * write to the store directly. When the page closes, closedWith tells the owner whether changed_
 * was set. The MQTT password is kept in the credential store, apart from the other fields.
 */
#include "prefs/preferences_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>

#include "app_services.h"
#include "brenox/link/commands.h"
#include "brenox/maint/maint_texts.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/maint_keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/shell/app_theme.h"
#include "brenox/prefs/work_folder.h"
#include "net/credential_store.h"
#include "net/mqtt_client.h"
#include "shell/theme_switcher.h"

namespace brenox::app {

namespace keys = settings::keys;
using prefs::PrefControl;

namespace {

// The length is passed on, so the view need not end in a null character.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), int(s.size())); }

QLabel* sectionTitle(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName("prefSection");
    l->setStyleSheet("font-weight: bold; font-size: 16px; margin-top: 12px;");
    return l;
}

// Title above subtitle on the left, the control on the right.
QWidget* tile(const QString& title, const QString& subtitle, QWidget* control, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(8, 4, 8, 4);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* t = new QLabel(title, w);
    t->setStyleSheet("font-weight: bold;");
    texts->addWidget(t);
    // An empty subtitle gets no label at all, so it takes up no height.
    if (!subtitle.isEmpty()) {
        auto* s = new QLabel(subtitle, w);
        s->setStyleSheet("font-size: 11px;");
        s->setWordWrap(true);
        texts->addWidget(s);
    }
    // The stretch of 1 gives all spare width to the texts and leaves the control at its own width
    // on the right edge.
    row->addLayout(texts, 1);
    // Adding the control to the layout makes it a child of the tile, whatever parent it was
    // created with. A null control gives a tile of text only.
    if (control) row->addWidget(control, 0, Qt::AlignVCenter);
    return w;
}

QDialog* smallDialog(const QString& name, const QString& heading, QWidget* parent) {
    auto* d = new QDialog(parent);
    d->setObjectName(name);
    // The dialog deletes itself once closed, so a pointer to it must not be kept and used after
    // that. Deletion waits for the event loop, so handlers of accepted can still read the line
    // edits.
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(heading);
    // Other helpers cast the dialog's layout to QVBoxLayout without a test; another layout type
    // here would break textDialog, buttonRow and the dialogs built by hand.
    auto* l = new QVBoxLayout(d);
    l->setContentsMargins(20, 16, 20, 12);
    auto* h = new QLabel(heading, d);
    h->setStyleSheet("font-weight: bold; font-size: 15px;");
    l->addWidget(h);
    return d;
}

// Appends at the bottom of the dialog, so it is called after the fields are in. The buttons only
// accept or reject; saving is up to the caller's handler of accepted. OK is the default button, so
// Enter accepts.
QHBoxLayout* buttonRow(QDialog* d, const QString& okText, const QString& cancelText) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = new QPushButton(cancelText, d);
    cancel->setObjectName("dialogCancel");
    auto* ok = new QPushButton(okText, d);
    ok->setObjectName("dialogOk");
    ok->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(ok);
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    static_cast<QVBoxLayout*>(d->layout())->addLayout(row);
    return row;
}

// The name the bridge reads the password under.
const QString& mqttSecretName() { return kMqttPasswordName; }

}  // namespace

// themes may be null and the functions in host may be empty: each use in this file tests them
// first. The build methods read store_, so it has to be initialised before they are called.
PreferencesPage::PreferencesPage(AppServices& services, ThemeSwitcher* themes, Host host,
                                 QWidget* parent)
    : QWidget(parent),
      services_(services),
      themes_(themes),
      store_(services.settings()),
      secrets_(services.credentials()),
      host_(std::move(host)) {
    setObjectName("preferencesPage");
    setAttribute(Qt::WA_StyledBackground);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 6, 8, 6);
    auto* back = new QToolButton(this);
    back->setObjectName("prefBack");
    back->setText(QStringLiteral("\u2190"));
    back->setToolTip("back");
    connect(back, &QToolButton::clicked, this, &PreferencesPage::close);
    auto* title = new QLabel("Setting", this);
    title->setStyleSheet("font-weight: bold; font-size: 18px;");
    bar->addWidget(back);
    bar->addWidget(title, 1);
    outer->addLayout(bar);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    body->setObjectName("preferencesBody");
    auto* l = new QVBoxLayout(body);
    l->setContentsMargins(16, 4, 16, 16);
    l->setSpacing(2);
    buildPersonalization(l);
    buildGeneral(l);
    buildCommunication(l);
    buildServers(l);
    buildUtilities(l);
    l->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    // The page is a plain child outside any layout of the parent, so nothing resizes it by itself.
    // The event filter follows the parent's size; this first setGeometry covers the time before
    // the first resize.
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
    raise();
}

// Returns the base class's answer instead of true, so the parent still handles its own resize.
bool PreferencesPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void PreferencesPage::resizeEvent(QResizeEvent* e) { QWidget::resizeEvent(e); }

// The signal goes out while the page still exists, and with it the one report of changed_.
// deleteLater is needed because the call usually comes from the click of the back button, a child
// of this page.
void PreferencesPage::close() {
    Q_EMIT closedWith(changed_);
    hide();
    deleteLater();
}

// changed_ is only ever raised, never lowered: one real change among several calls is enough for
// closedWith to report true. An outcome may carry a command, a message, both or neither, and each
// is handled by itself.
void PreferencesPage::apply(const prefs::PrefOutcome& outcome) {
    if (outcome.changed) changed_ = true;
    if (outcome.command && host_.send) host_.send(*outcome.command);
    if (!outcome.message.empty() && host_.toast) host_.toast(QString::fromStdString(outcome.message), 3);
}

void PreferencesPage::buildPersonalization(QVBoxLayout* l) {
    l->addWidget(sectionTitle("Personalization :", this));
    auto* row = new QHBoxLayout;
    auto* dark = new QRadioButton("Dark Theme", this);
    dark->setObjectName("prefDarkTheme");
    auto* light = new QRadioButton("Light Theme", this);
    light->setObjectName("prefLightTheme");
    (shell::isLightThemeSetting(store_) ? light : dark)->setChecked(true);
    row->addWidget(dark);
    row->addWidget(light);
    row->addStretch(1);
    l->addLayout(row);
    auto pickTheme = [this](bool isDark) {
        store_.setString(keys::kApplTheme, isDark ? "dark" : "light");
        // Choosing a theme drops the separately chosen colour: -1 matches no swatch, since their
        // indices start at 0.
        store_.setInt(keys::kColorPar, -1);
        if (themes_)
            themes_->switchTheme(shell::AppTheme::fromType(
                isDark ? shell::ThemeType::FlockGreen_Dark : shell::ThemeType::FlockGreen));
    };
    // clicked comes only from the user. The setChecked call above, and the other button going off
    // by itself, therefore do not store or switch a theme.
    connect(dark, &QRadioButton::clicked, this, [pickTheme] { pickTheme(true); });
    connect(light, &QRadioButton::clicked, this, [pickTheme] { pickTheme(false); });

    auto* palette = new QWidget(this);
    palette->setObjectName("prefPalette");
    auto* grid = new QGridLayout(palette);
    grid->setSpacing(6);
    grid->setContentsMargins(8, 4, 8, 4);
    const int current = int(store_.intOr(keys::kColorPar, -1));
    const auto& colours = shell::Konstants::kcolors;
    QList<QToolButton*> swatches;
    // The index in kcolors is also what is stored under kColorPar, so reordering that list would
    // change the meaning of a saved choice. Thirteen swatches make a row: index 15 lands in row 1,
    // column 2.
    for (int i = 0; i < int(colours.size()); ++i) {
        auto* b = new QToolButton(palette);
        b->setObjectName(QString("prefColour%1").arg(i));
        b->setFixedSize(28, 28);
        const QColor c = QColor::fromRgba(colours[std::size_t(i)]);
        // name() gives the colour as #rrggbb without its alpha part, so the swatches are painted
        // opaque.
        b->setStyleSheet(QString("QToolButton { background: %1; border-radius: 14px; color: white; "
                                 "font-weight: bold; }")
                             .arg(c.name()));
        b->setText(i == current ? QStringLiteral("\u2713") : QString());
        swatches << b;
        grid->addWidget(b, i / 13, i % 13);
        connect(b, &QToolButton::clicked, this, [this, i, swatches] {
            store_.setInt(keys::kColorPar, i);
            for (int k = 0; k < swatches.size(); ++k)
                swatches[k]->setText(k == i ? QStringLiteral("\u2713") : QString());
            // Starts from the full light or dark theme that the settings name and replaces just
            // the primary colour, so the other colours still fit the chosen brightness.
            auto theme = shell::AppTheme::fromType(shell::isLightThemeSetting(store_)
                                                       ? shell::ThemeType::FlockGreen
                                                       : shell::ThemeType::FlockGreen_Dark);
            theme.primary = shell::Konstants::kcolors[std::size_t(i)];
            if (themes_) themes_->switchTheme(theme);
        });
    }
    l->addWidget(palette);
}

QDialog* PreferencesPage::textDialog(const QString& name, const QString& heading,
                                     const QList<QPair<QString, QString>>& fields,
                                     std::function<void(const QStringList&)> save,
                                     QList<QLineEdit*>* editsOut, const QString& okText,
                                     const QString& cancelText) {
    // Builds one line edit per pair and passes their texts to save in the same order, so callers
    // address them by position: v[0] is the first pair. A pair with an empty label gets no label.
    // Cancelling never calls save.
    auto* d = smallDialog(name, heading, this);
    QList<QLineEdit*> edits;
    for (const auto& [label, value] : fields) {
        if (!label.isEmpty()) static_cast<QVBoxLayout*>(d->layout())->addWidget(new QLabel(label, d));
        auto* e = new QLineEdit(value, d);
        e->setObjectName(QString("field%1").arg(edits.size()));
        static_cast<QVBoxLayout*>(d->layout())->addWidget(e);
        edits << e;
    }
    // Filled before the function returns, for callers that need to adjust a field; the pointers
    // are valid only as long as the dialog lives.
    if (editsOut) *editsOut = edits;
    buttonRow(d, okText, cancelText);
    // The texts are read at the moment of acceptance, so save sees what the user typed and not the
    // values the dialog opened with.
    connect(d, &QDialog::accepted, this, [edits, save] {
        QStringList values;
        for (auto* e : edits) values << e->text();
        save(values);
    });
    // open returns at once instead of waiting for the user. The result therefore comes through
    // accepted, and a caller can still change the fields afterwards, as the MQTT dialog does with
    // the echo mode.
    d->open();
    lastDialog_ = d;
    return d;
}

QWidget* PreferencesPage::dialogTile(const QString& name, const QString& title,
                                     const QString& subtitle, std::function<QDialog*()> open) {
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(QStringLiteral("\u203A"));
    // open runs anew for each click, so the dialog shows what the store holds at that time and not
    // what it held when the page was built.
    connect(button, &QToolButton::clicked, this, [open] { open(); });
    return tile(title, subtitle, button, this);
}

void PreferencesPage::buildGeneral(QVBoxLayout* l) {
    l->addWidget(sectionTitle("General :", this));
    l->addWidget(dialogTile("prefWorkPath", "WorkPath", "Select Work folder :", [this] {
        auto* d = smallDialog("workPathDialog", "Select Work folder", this);
        auto* field = new QLineEdit(QString::fromStdString(store_.stringOr(keys::kApplWorkLocalPath, "")), d);
        field->setObjectName("field0");
        static_cast<QVBoxLayout*>(d->layout())->addWidget(field);
        auto* pick = new QPushButton("Select Work folder", d);
        pick->setObjectName("pickFolder");
        static_cast<QVBoxLayout*>(d->layout())->addWidget(pick);
        connect(pick, &QPushButton::clicked, d, [this, field, d] {
            const QString chosen = services_.pickWorkFolder(d);
            // A null string means that no folder was picked, and neither the store nor the field
            // is touched.
            if (chosen.isNull()) return;
            // A picked folder is stored right away, not on save, so cancelling the dialog
            // afterwards keeps it. The field is then filled from the store to show what
            // chooseWorkFolder really kept.
            prefs::chooseWorkFolder(store_, chosen.toStdString());
            field->setText(QString::fromStdString(store_.stringOr(keys::kApplWorkLocalPath, "")));
            changed_ = true;
        });
        buttonRow(d, "save", "cancel");
        // A path typed by hand is stored as it stands, without passing through chooseWorkFolder.
        connect(d, &QDialog::accepted, this, [this, field] {
            store_.setString(keys::kApplWorkLocalPath, field->text().toStdString());
            changed_ = true;
        });
        d->open();
        lastDialog_ = d;
        return d;
    }));
    l->addWidget(dialogTile("prefBoxIp", "ZurazaZur IP", "Enter Valid IP Adress :", [this] {
        return textDialog("boxIpDialog", "Enter Valid IP Adress",
                          {{"", QString::fromStdString(store_.stringOr(keys::kValideIpPrefTag, ""))}},
                          [this](const QStringList& v) {
                              store_.setString(keys::kValideIpPrefTag, v[0].toStdString());
                              changed_ = true;
                          });
    }));
    l->addWidget(dialogTile("prefResetAppl", "Reset Application", "Reset All Configurations :", [this] {
        auto* d = smallDialog("resetApplDialog", "Reset All Configurations", this);
        static_cast<QVBoxLayout*>(d->layout())->addWidget(new QLabel("Click Ok to Reset Data", d));
        // What goes, and how much, before anyone clicks.
        QStringList lines;
        // The preview is worked out when the dialog opens, from the settings as they are then.
        for (const auto& line : prefs::resetPreviewLines(prefs::previewReset(store_)))
            lines << QString::fromStdString(line);
        auto* preview = new QLabel(lines.join('\n'), d);
        preview->setObjectName("resetPreview");
        preview->setWordWrap(true);
        preview->setTextInteractionFlags(Qt::TextSelectableByMouse);
        static_cast<QVBoxLayout*>(d->layout())->addWidget(preview);
        buttonRow(d, "OK", "cancel");
        connect(d, &QDialog::accepted, this, [this] {
            // Raised before the call, so that closedWith reports true even if the host closes this
            // page from within resetApplication.
            changed_ = true;
            if (host_.resetApplication) host_.resetApplication();
        });
        d->open();
        lastDialog_ = d;
        return d;
    }));
    l->addWidget(dialogTile("prefResetBox", "Reset ZurazaZur", "Reset All ZurazaZur :", [this] {
        auto* d = smallDialog("resetBoxDialog", "Reset All ZurazaZur", this);
        static_cast<QVBoxLayout*>(d->layout())->addWidget(new QLabel("Click Ok to Reset ZurazaZur", d));
        buttonRow(d, "OK", "cancel");
        connect(d, &QDialog::accepted, this, [this] {
            // apply sends the command only if host_.send is set. The toast below tests the same
            // function, so its text matches whether a command was handed over.
            apply(prefs::resetBox());
            if (host_.toast)
                host_.toast(host_.send
                                ? QStringLiteral("ZurazaZur reset sent; the box restarts when "
                                                 "this page closes")
                                : QStringLiteral("ZurazaZur is not connected: no reset "
                                                 "was sent"),
                            5);
        });
        d->open();
        lastDialog_ = d;
        return d;
    }));
}

QWidget* PreferencesPage::choiceTile(PrefControl id) {
    // Key, title, subtitle and list of values all come from prefs, so a new choice needs an entry
    // there and one call here.
    const auto& c = prefs::control(id);
    auto* box = new QComboBox(this);
    box->setObjectName("pref:" + q(c.key));
    // Items are added in the order of c.values, because the handler below passes the item's
    // position to prefs::choose.
    for (auto v : c.values) box->addItem(q(v));
    // findText gives -1 for a stored value that is not in the list. The box then shows its first
    // entry, but nothing is written until the user picks one.
    box->setCurrentIndex(std::max(0, box->findText(QString::fromStdString(prefs::currentChoice(store_, id)))));
    // activated comes only from the user, unlike currentIndexChanged, so putting the box back to
    // the stored value in the handler does not start it again.
    connect(box, &QComboBox::activated, this, [this, id, box](int position) {
        apply(prefs::choose(store_, id, position));
        // A refused choice shows what was stored instead.
        const int shown = box->findText(QString::fromStdString(prefs::currentChoice(store_, id)));
        // With a stored value outside the list, shown is -1 and the box stays as the user left it.
        if (shown >= 0 && shown != box->currentIndex()) box->setCurrentIndex(shown);
    });
    return tile(q(c.title), q(c.subtitle), box, this);
}

QWidget* PreferencesPage::switchTile(PrefControl id, bool checkBox, std::function<void(bool)> after) {
    const auto& c = prefs::control(id);
    auto* box = new QCheckBox(checkBox ? QString() : QString(), this);
    box->setObjectName("pref:" + q(c.key));
    if (!checkBox) box->setProperty("switch", true);
    // Does not emit clicked, so neither setSwitch nor after runs while the page is being built. A
    // caller whose after shows or hides something has to set the first state itself, as
    // buildServers does.
    box->setChecked(prefs::currentSwitch(store_, id));
    connect(box, &QCheckBox::clicked, this, [this, id, after](bool on) {
        apply(prefs::setSwitch(store_, id, on));
        // Called after setSwitch, so it already finds the setting in its new state; it gets the
        // state the user clicked.
        if (after) after(on);
    });
    return tile(q(c.title), q(c.subtitle), box, this);
}

void PreferencesPage::buildCommunication(QVBoxLayout* l) {
    l->addWidget(sectionTitle("Communication Setting :", this));
    l->addWidget(choiceTile(PrefControl::CanLinVariant));
    l->addWidget(choiceTile(PrefControl::CanBaudrate));
    l->addWidget(choiceTile(PrefControl::CanFdBaudrate));
    l->addWidget(switchTile(PrefControl::BitRateSwitch, false));
    l->addWidget(choiceTile(PrefControl::CanFdPayload));
    l->addWidget(dialogTile("prefIsoTpIds", "IsoTP CAN Ids", "Add channel 0 Ids :", [this] {
        // Four IDs in a fixed order: 0 and 1 belong to channel 0, 2 and 3 to channel 1. The pairs
        // below and the list given to saveIsoTpIds follow the same order, so all three have to
        // change together.
        const auto ids = prefs::isoTpIds(store_);
        return textDialog("isoTpDialog", "Add channel 0 Ids :",
                          {{"", QString::fromStdString(ids[0])},
                           {"", QString::fromStdString(ids[1])},
                           {"Add channel 1 Can Id :", QString::fromStdString(ids[2])},
                           {"", QString::fromStdString(ids[3])}},
                          [this](const QStringList& v) {
                              apply(prefs::saveIsoTpIds(store_, {v[0].toStdString(), v[1].toStdString(),
                                                                 v[2].toStdString(), v[3].toStdString()}));
                          });
    }));
    l->addWidget(choiceTile(PrefControl::IsoTpPayload));
    l->addWidget(dialogTile("prefLinBaudrate", "set LIN Baudrate", "set LIN Baudrate :", [this] {
        // With nothing stored the field starts at 19200, but that value reaches the settings only
        // when the dialog is accepted. Saving goes through apply, so a message from
        // saveLinBaudrate is shown to the user.
        return textDialog("linBaudrateDialog", "set LIN Baudrate :",
                          {{"", QString::fromStdString(store_.stringOr(keys::kLinBaudrate, "19200"))}},
                          [this](const QStringList& v) {
                              apply(prefs::saveLinBaudrate(store_, v[0].toStdString()));
                          });
    }));
}

void PreferencesPage::buildServers(QVBoxLayout* l) {
    l->addWidget(sectionTitle("Local Server Setting :", this));
    // Created ahead of the switch because the switch's callback needs the pointer, yet added to
    // the page below it; the order of the addWidget calls decides the position, not the order of
    // creation.
    auto* localMore = new QWidget(this);
    auto* lm = new QVBoxLayout(localMore);
    lm->setContentsMargins(0, 0, 0, 0);
    // A running NetServices keeps the roles it read when it was constructed, so a new variant
    // takes effect only with the next one that is made.
    lm->addWidget(choiceTile(PrefControl::LocalServerVariant));
    lm->addWidget(dialogTile("prefLocalServerData", "Local Server Data", "change Local Server Data:", [this] {
        return textDialog(
            "localServerDialog", "Add Local Server Data :",
            {{"Add Ip Adress :", QString::fromStdString(store_.stringOr(keys::kLocalServerIp, "127.0.0.1"))},
             {"Add Port :", QString::fromStdString(store_.stringOr(keys::kLocalServerPort, "4040"))}},
            [this](const QStringList& v) {
                // Both values are stored as typed. Whether the port is a number is decided later,
                // when net::localEndpoint reads it for the server or the subscriber.
                store_.setString(keys::kLocalServerIp, v[0].toStdString());
                store_.setString(keys::kLocalServerPort, v[1].toStdString());
                changed_ = true;
            });
    }));
    l->addWidget(switchTile(PrefControl::LocalServerEnable, false,
                            [localMore](bool on) { localMore->setVisible(on); }));
    l->addWidget(localMore);
    // Sets the first state from the settings; later changes come through the callback of the
    // switch.
    localMore->setVisible(prefs::currentSwitch(store_, PrefControl::LocalServerEnable));

    l->addWidget(sectionTitle("MQTT Server Setting :", this));
    auto* mqttMore = new QWidget(this);
    auto* mm = new QVBoxLayout(mqttMore);
    mm->setContentsMargins(0, 0, 0, 0);
    mm->addWidget(choiceTile(PrefControl::MqttServerVariant));
    mm->addWidget(dialogTile("prefMqttData", "MQTT Server Data", "Add MQTT Server Data:", [this] {
        auto f = prefs::mqttFields(store_);
        // A pass phrase found in the settings (older installations) moves to the credential store.
        if (!f.password.empty()) {
            secrets_.write(mqttSecretName(), QString::fromStdString(f.password));
            prefs::saveMqttFields(store_, f);
        }
        QList<QLineEdit*> fields;
        auto* d = textDialog("mqttDialog", "Add MQTT Server Data :",
                             {{"Add Ip Adress :", QString::fromStdString(f.host)},
                              {"Add Port :", QString::fromStdString(f.port)},
                              {"'Add Username :", QString::fromStdString(f.user)},
                              {"Add User Password :", QString::fromStdString(f.password)},
                              {"Add Topic :", QString::fromStdString(f.topic)}},
                             [this](const QStringList& v) {
                                 // The positions follow the field list above: host, port, user,
                                 // password, topic. The password's place stays empty here, and
                                 // v[3] goes to the credential store instead, so inserting a field
                                 // means renumbering both.
                                 prefs::MqttFields out{v[0].toStdString(), v[1].toStdString(),
                                                       v[2].toStdString(), {}, v[4].toStdString()};
                                 prefs::saveMqttFields(store_, out);
                                 secrets_.write(mqttSecretName(), v[3]);
                                 changed_ = true;
                             },
                             &fields, "OK", "Cancel");
        // Index 3 is the password in the field list above. The dialog is already open, but it is
        // not painted before control returns to the event loop, so the text does not appear in
        // clear.
        QLineEdit* pw = fields[3];
        pw->setEchoMode(QLineEdit::Password);
        // The store is asked only when the settings held no password; otherwise a later answer
        // could replace the one already shown. The dialog may be closed and deleted before the
        // answer comes, which is why the field is held by a QPointer.
        if (f.password.empty())
            secrets_.read(mqttSecretName(), [pw = QPointer<QLineEdit>(pw)](std::optional<QString> s) {
                if (pw && s) pw->setText(*s);
            });
        return d;
    }));
    l->addWidget(switchTile(PrefControl::MqttServerEnable, false,
                            [mqttMore](bool on) { mqttMore->setVisible(on); }));
    l->addWidget(mqttMore);
    // As with the local server, the first state has to be set by hand, because building the switch
    // does not run its callback.
    mqttMore->setVisible(prefs::currentSwitch(store_, PrefControl::MqttServerEnable));
}

QWidget* PreferencesPage::updateAddressTile(const QString& name, const QString& title,
                                            const QString& subtitle, std::string_view key) {
    // The key is captured as a view and used at every later click, so the text behind it must
    // outlive the page; the callers pass constants from the settings keys.
    return dialogTile(name, title, subtitle, [this, name, title, key] {
        QList<QLineEdit*> fields;
        auto* d = textDialog(
            name + "Dialog", title + " :", {{"", QString::fromStdString(store_.stringOr(key, ""))}},
            [this, title, key](const QStringList& v) {
                // Trimmed before the check, so blanks picked up while pasting neither cause a
                // refusal nor end up in the settings.
                const std::string address = v[0].trimmed().toStdString();
                const std::string error = prefs::updateAddressError(address);
                if (!error.empty()) {
                    if (host_.toast)
                        host_.toast(title + " not saved: " + QString::fromStdString(error), 5);
                    // The old address stays stored. The dialog has already closed by now, so the
                    // toast is the only sign of the refusal, and the next opening shows the old
                    // address again.
                    return;
                }
                store_.setString(key, address);
            },
            &fields);
        QLineEdit* field = fields[0];
        // Visible only while the field is empty, that is, when no address is stored or the user
        // has cleared it.
        field->setPlaceholderText(q(maint::texts::kNoUpdateAddress));
        field->setMinimumWidth(420);
        return d;
    });
}

void PreferencesPage::buildUtilities(QVBoxLayout* l) {
    l->addWidget(sectionTitle("Utilities :", this));
    l->addWidget(switchTile(PrefControl::TraceOnOff, true));
    l->addWidget(switchTile(PrefControl::FirmwareCheck, true));
    l->addWidget(updateAddressTile(
        "prefFirmwareUrl", "Firmware update address",
        "Where the box firmware version document is read :", keys::kFirmwareVersionUrl));
    l->addWidget(
        updateAddressTile("prefApplUrl", "Application update address",
                          "Where new Brenox versions are looked for :", keys::kApplVersionUrl));
    l->addWidget(sectionTitle("Notifications :", this));
    // The callback runs once setSwitch has been called, so the dialog deals with the message ID
    // alone: cancelling it leaves the ID as it was and does not turn the switch back.
    l->addWidget(switchTile(PrefControl::Notifications, false, [this](bool) {
        auto* d = smallDialog("notificationDialog", "set message ID:", this);
        static_cast<QVBoxLayout*>(d->layout())
            ->addWidget(new QLabel("set message ID to be notified when received", d));
        // 0xAA is only what the field starts with when no ID is stored. The text is saved as
        // typed, prefix included, and no number is made of it here.
        auto* field = new QLineEdit(QString::fromStdString(store_.stringOr(keys::kNotificationId, "0xAA")), d);
        field->setObjectName("field0");
        static_cast<QVBoxLayout*>(d->layout())->addWidget(field);
        auto* row = buttonRow(d, "OK", "Cancel");
        Q_UNUSED(row);
        connect(d, &QDialog::accepted, this, [this, field] {
            store_.setString(keys::kNotificationId, field->text().toStdString());
        });
        d->open();
        lastDialog_ = d;
    }));
}

}  // namespace brenox::app

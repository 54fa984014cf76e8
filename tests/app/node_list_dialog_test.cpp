// The simulation-node dialog on the offscreen platform: what it shows, what its buttons do to
// the ticks, and what it answers.

#include "db/node_list_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "app_test_env.h"

using namespace brenox;
using namespace brenox::app;
namespace keys = brenox::settings::keys;

namespace {

// Works the node dialog through its widgets and checks the ticks, the stored channel, the answer
// and chosenNodes(). The answer arrives in a callback and is kept as an optional, so "not
// answered" differs from "cancelled". A QPointer holds each dialog and turns null once the dialog
// is deleted, which the tests wait for before going on. The select button's state outlives a
// dialog, so the LIN test first sets it through a DBC dialog.
QPushButton* buttonOf(QWidget* w, const QString& text) {
    for (auto* b : w->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

QList<bool> ticks(NodeListDialog* d) {
    // Follows the order of the node names passed in, so index 0 is the master in the LIN test.
    QList<bool> out;
    for (auto* b : d->nodeBoxes()) out << b->isChecked();
    return out;
}

}  // namespace

class NodeListDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<settings::SettingsStore> store_;

private Q_SLOTS:
    void init() {
        test::freshStore(dir_, store_);
    }

    // A DBC with three nodes: all ticked, "UnselectAll"; the channel row stores at once.
    void canFormSelectsChannelAndNodes() {
        store_->setString(keys::kCanChannel, "channel1");
        std::optional<bool> answer;
        QPointer<NodeListDialog> d = buildNodeListDialog(
            {"ECU1", "ECU2", "Gateway"}, true, *store_, nullptr, [&](bool done) { answer = done; });
        QVERIFY(d->isVisible());
        QCOMPARE(d->findChild<QLabel*>("dialogTitle")->text(),
                 QString("checkin simulation nodes:"));
        QCOMPARE(d->channelCombo()->currentText(), QString("channel1"));
        QCOMPARE(ticks(d), (QList<bool>{true, true, true}));
        QCOMPARE(d->selectButton()->text(), QString("UnselectAll"));
        d->selectButton()->click();
        QCOMPARE(ticks(d), (QList<bool>{false, false, false}));
        QCOMPARE(d->selectButton()->text(), QString("SelectAll"));
        d->nodeBoxes()[2]->click();
        QCOMPARE(ticks(d), (QList<bool>{false, false, true}));
        d->channelCombo()->setCurrentText("channel0");
        // Stored already, before OK is pressed.
        QCOMPARE(store_->getString(keys::kCanChannel), "channel0");
        buttonOf(d, "OK")->click();
        QCOMPARE(answer, std::optional<bool>(true));
        // The dialog goes away through the event loop, so its end is polled for.
        QTRY_VERIFY(!d);
        const db::NodeChoices expected{{"ECU1", false}, {"ECU2", false}, {"Gateway", true}};
        // Read after the dialog is gone: the choice is kept outside it.
        QVERIFY(chosenNodes() == expected);
    }

    // An LDF with a master and two slaves: the master stays ticked whatever is pressed. The
    // select button's state is the application's: only a DBC sets it back to "UnselectAll".
    void linFormKeepsTheMaster() {
        store_->setString(keys::kCanChannel, "channel0");
        QPointer<NodeListDialog> can =
            buildNodeListDialog({"A", "B"}, true, *store_, nullptr, [](bool) {});
        // Leaves the button at "SelectAll", and the cancel that follows does not undo this.
        can->selectButton()->click();
        buttonOf(can, "cancel")->click();
        QTRY_VERIFY(!can);

        std::optional<bool> answer;
        QPointer<NodeListDialog> d = buildNodeListDialog(
            {"CEM", "LSM", "RSM"}, false, *store_, nullptr, [&](bool done) { answer = done; });
        QCOMPARE(d->findChild<QLabel*>("dialogTitle")->text(),
                 QString("checkin simulation slaves:"));
        QVERIFY(!d->channelCombo());
        QCOMPARE(ticks(d), (QList<bool>{true, true, true}));
        // Carried over from the DBC dialog, although the boxes start ticked. The first press
        // therefore changes no tick, just the text; the second unticks the slaves.
        QCOMPARE(d->selectButton()->text(), QString("SelectAll"));
        d->selectButton()->click();
        QCOMPARE(ticks(d), (QList<bool>{true, true, true}));
        QCOMPARE(d->selectButton()->text(), QString("UnselectAll"));
        d->selectButton()->click();
        QCOMPARE(ticks(d), (QList<bool>{true, false, false}));
        // The master's own box does not give way to a click either.
        d->nodeBoxes()[0]->click();
        QCOMPARE(ticks(d), (QList<bool>{true, false, false}));
        d->nodeBoxes()[1]->click();
        QCOMPARE(ticks(d), (QList<bool>{true, true, false}));
        // Ticking a single box does not change the button.
        QCOMPARE(d->selectButton()->text(), QString("SelectAll"));
        buttonOf(d, "cancel")->click();
        QCOMPARE(answer, std::optional<bool>(false));
        QTRY_VERIFY(!d);
        QCOMPARE(store_->getString(keys::kCanChannel), "channel0");  // untouched by LIN
    }
};

QTEST_MAIN(NodeListDialogTest)
#include "node_list_dialog_test.moc"

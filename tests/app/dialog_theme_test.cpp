// Every dialog, menu and pop-up list the home page opens, in both themes, grabbed offscreen: each
// text on it stands out from the ground it is drawn on by at least 3:1, and the window's ground is
// one of the theme's. With BRENOX_DIALOG_SHOTS=<folder> the dark grabs are written there as
// <name>-dark.png.

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtTest>
#include <cmath>
#include <functional>

#include "brenox/shell/app_theme.h"
#include "db/database_import.h"
#include "fake_box.h"
#include "link/home_dialogs.h"
#include "link/socket_connection.h"
#include "live/card_editor.h"
#include "live/cards_page.h"
#include "live/live_view.h"
#include "live/trace_dialogs.h"
#include "live/trace_sheet.h"
#include "shell/theme_switcher.h"
#include "viz/plot_elements_widget.h"

using namespace brenox;
using namespace brenox::app;
namespace keys = brenox::settings::keys;

namespace {

// WCAG relative luminance and contrast ratio.
double luminance(const QColor& c) {
    // Undoes the sRGB transfer curve, which is linear near black and a power curve above. A
    // channel of 128 (0.502) becomes about 0.216, so a mid grey counts as far darker than half of
    // white.
    auto lin = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    // The weights sum to 1, so black gives 0 and white gives 1.
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

// Taking the larger luminance on top makes the order of the arguments irrelevant. The 0.05 keeps
// black from dividing by zero and bounds the result: 1 for equal colours, 1.05 / 0.05 = 21 for
// black on white.
double contrast(const QColor& a, const QColor& b) {
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The ground is the most frequent colour of a region, the ink the one that differs most from it.
struct Reading {
    QColor ground, ink;
    // Stays 1 for an empty or single-coloured region, which then fails a 3:1 test.
    double ratio = 1;
};

// Counts the pixels of each colour, takes the most frequent as ground, then looks for the colour
// with the highest contrast to it. One pixel is enough to become the ink, so a border, icon or
// caret inside the region would be taken for text; the callers trim their regions for that reason.
Reading read(const QImage& image, const QRect& region) {
    QHash<QRgb, int> counts;
    // Clipping keeps pixel() inside the image. A region wholly outside becomes empty, the loops do
    // not run, and both colours stay invalid with a ratio of 1.
    const QRect r = region & image.rect();
    // Forcing the alpha byte to opaque makes pixels of equal RGB share one count.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) ++counts[image.pixel(x, y) | 0xFF000000u];
    Reading out;
    int most = 0;
    // On a tie the colour met first wins, and QHash promises no order, so a region needs a clear
    // majority of ground for a stable reading.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            out.ground = QColor(it.key());
        }
    // Starting from the ground makes a region without visible text report the ground colour on
    // itself.
    out.ink = out.ground;
    // Contrast decides here, not frequency: the softened edge pixels of a glyph are blends of ink
    // and ground and so lose to its full-coloured core.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (const double c = contrast(QColor(it.key()), out.ground); c > out.ratio) {
            out.ratio = c;
            out.ink = QColor(it.key());
        }
    return out;
}

// A place where a text (or a glyph standing for one) is drawn, in the grab's coordinates.
struct Probe {
    QString what;
    QRect region;
};

// Lets the style place the text in the area as it would when drawing, with the mnemonic ampersand
// not measured as a character. The final intersection keeps a text longer than its area from
// reaching into neighbouring controls.
QRect textIn(const QWidget* w, const QRect& area, int align, const QString& text) {
    return w->style()->itemTextRect(w->fontMetrics(), area, align | Qt::TextShowMnemonic,
                                    w->isEnabled(), text) &
           area;
}

// Adds a probe for each visible, non-empty text in column 0 of the view, descending into child
// rows. Rectangles are computed in viewport coordinates and moved into those of the grabbed window
// last.
void itemProbes(QAbstractItemView* view, QWidget* top, QList<Probe>& out) {
    QAbstractItemModel* model = view->model();
    // Null for trees and tables. Only a list view is asked about hidden rows below.
    auto* list = qobject_cast<QListView*>(view);
    const QPoint offset = view->viewport()->mapTo(top, QPoint());
    // A view without an icon size of its own falls back to the style's small icon, so the width
    // used to step over a decoration is never that of an invalid size.
    const int icon = view->iconSize().isValid()
                         ? view->iconSize().width()
                         : view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
    // A std::function, not a plain auto lambda, because the body calls itself by name.
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int r = 0; r < model->rowCount(parent); ++r) {
            if (list && list->isRowHidden(r)) continue;
            const QModelIndex i = model->index(r, 0, parent);
            // Rows scrolled out of sight or under a collapsed parent come out empty here and give
            // no probe.
            const QRect cell =
                view->visualRect(i) & view->viewport()->visibleRegion().boundingRect();
            const QString text = i.data().toString();
            if (!cell.isEmpty() && !text.isEmpty()) {
                QRect area = cell;
                // Starts the text area past the icon, whose colours could otherwise pass for the
                // ink. With a cell starting at 0 and a 16 pixel icon, the area starts at 22.
                if (!i.data(Qt::DecorationRole).isNull()) area.setLeft(cell.left() + icon + 6);
                out << Probe{"item '" + text + "'",
                             textIn(view, area, Qt::AlignLeft | Qt::AlignVCenter, text)
                                 .adjusted(0, 0, 6, 0)
                                 .translated(offset)};
            }
            // Children are walked even if this row gave no probe, since a parent may be scrolled
            // away while its children are in view.
            walk(i);
        }
    };
    walk(view->rootIndex());
}

// Lists where the window draws text, by control type. The branches run from specific to general
// and each widget takes one at most; a widget of a type not named here adds nothing.
QList<Probe> probesOf(QWidget* top) {
    QList<Probe> out;
    // Menu entries are painted by the menu itself and are not child widgets, so the loop below
    // would not find them.
    if (auto* menu = qobject_cast<QMenu*>(top)) {
        for (QAction* a : menu->actions())
            if (a->isVisible() && !a->isSeparator())
                out << Probe{"menu entry '" + a->text() + "'",
                             menu->actionGeometry(a).adjusted(1, 0, -1, 0)};
    }
    for (QWidget* w : top->findChildren<QWidget*>()) {
        // Asks for visibility relative to the window, which leaves out the pages of tabs that are
        // not in front.
        if (!w->isVisibleTo(top)) continue;
        // A view's own region is covered by its viewport.
        if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            itemProbes(view, top, out);
            continue;
        }
        if (w->visibleRegion().isEmpty()) continue;
        // In the widget's own coordinates; parts clipped by a parent or covered by a sibling at
        // the edges fall outside it.
        const QRect seen = w->visibleRegion().boundingRect();
        // Clips a region to the visible part first and translates it to the window afterwards.
        // Swapping the two would intersect rectangles of different coordinate systems.
        auto add = [&](const QString& what, const QRect& r) {
            const QRect region = r & seen;
            if (!region.isEmpty()) out << Probe{what, region.translated(w->mapTo(top, QPoint()))};
        };
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (!label->text().isEmpty())
                add("label '" + label->text() + "'", label->contentsRect());
        } else if (auto* box = qobject_cast<QCheckBox*>(w); box || qobject_cast<QRadioButton*>(w)) {
            // Valid for both types the condition lets in, as each derives from QAbstractButton.
            auto* b = static_cast<QAbstractButton*>(w);
            QStyleOptionButton opt;
            opt.initFrom(b);
            opt.text = b->text();
            const bool radio = !box;
            // The indicator against the ground around it, which may lie beyond the button.
            const QRect indicator = b->style()->subElementRect(
                radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &opt, b);
            // Appended directly, because add would cut the margin off at the button's edge. The 6
            // pixels on each side supply enough ground: a 16 pixel indicator is read in a 28 pixel
            // square.
            out << Probe{"switch '" + b->text() + "'",
                         indicator.adjusted(-6, -6, 6, 6).translated(b->mapTo(top, QPoint()))};
            if (!b->text().isEmpty())
                add("option '" + b->text() + "'",
                    b->style()->subElementRect(
                        radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &opt,
                        b));
        } else if (auto* tool = qobject_cast<QToolButton*>(w)) {
            // A line edit's own buttons belong to its text area.
            if (qobject_cast<QLineEdit*>(w->parentWidget())) continue;
            // An icon-only button is judged by its glyph, any other by its text; one with neither
            // is passed over.
            if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull()) {
                // Assumes the style centres the icon, and reads it with 2 pixels of ground around
                // it.
                QRect glyph(QPoint(), tool->iconSize());
                glyph.moveCenter(tool->rect().center());
                add("glyph '" + tool->text() + "'", glyph.adjusted(-2, -2, 2, 2));
            } else if (!tool->text().isEmpty()) {
                add("button '" + tool->text() + "'",
                    textIn(tool, tool->rect(), Qt::AlignCenter, tool->text())
                        .adjusted(-1, -1, 1, 1));
            }
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            add("button '" + button->text() + "'",
                textIn(button, button->rect(), Qt::AlignCenter, button->text())
                    .adjusted(-1, -1, 1, 1));
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            QStyleOptionComboBox opt;
            opt.initFrom(combo);
            opt.editable = combo->isEditable();
            opt.frame = combo->hasFrame();
            opt.currentText = combo->currentText();
            // The edit field leaves out the arrow, whose colour would otherwise compete with the
            // text's.
            const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt,
                                                               QStyle::SC_ComboBoxEditField, combo);
            // The text of an editable drop-down is drawn by its child line edit, which the loop
            // visits on its own.
            if (!combo->isEditable())
                add("drop-down '" + combo->currentText() + "'",
                    textIn(combo, field, Qt::AlignLeft | Qt::AlignVCenter, combo->currentText())
                        .adjusted(-1, -1, 6, 1));
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            // An empty field is judged by its placeholder, so hint texts must reach 3:1 as well.
            const QString text = edit->text().isEmpty() ? edit->placeholderText() : edit->text();
            if (text.isEmpty()) continue;
            // The inset keeps the frame out of the reading.
            QRect area = edit->rect().adjusted(4, 3, -4, -3);
            // Cuts the area back to the space between the field's inner buttons, so their icons
            // are not read as ink. In a field 200 wide, a button spanning 176 to 196 has its
            // centre right of 100, and the right edge moves from 195 to 175.
            for (auto* side : edit->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
                if (!side->isVisible()) continue;
                if (side->geometry().center().x() < edit->width() / 2)
                    area.setLeft(std::max(area.left(), side->geometry().right() + 1));
                else
                    area.setRight(std::min(area.right(), side->geometry().left() - 1));
            }
            add("field '" + text + "'", area);
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                add("tab '" + tabs->tabText(i) + "'",
                    textIn(tabs, tabs->tabRect(i), Qt::AlignCenter, tabs->tabText(i))
                        .adjusted(-1, -1, 1, 1));
        }
    }
    return out;
}

// A parentless window of each kind of control, as a screen the home page does not own yet.
QWidget* controlSampler() {
    // Without a parent nothing else frees the dialog, so it deletes itself on close; the test
    // closes parentless windows at its end.
    auto* d = new QDialog;
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(d);
    auto* tabs = new QTabWidget(d);
    auto* page = new QWidget;
    auto* pv = new QVBoxLayout(page);
    pv->addWidget(new QRadioButton("one channel", page));
    auto* on = new QRadioButton("two channels", page);
    // One option on and one off, so both looks of the indicator are read.
    on->setChecked(true);
    pv->addWidget(on);
    auto* spin = new QSpinBox(page);
    spin->setValue(42);
    pv->addWidget(spin);
    auto* edit = new QLineEdit(page);
    edit->setPlaceholderText("identifier");
    pv->addWidget(edit);
    auto* group = new QGroupBox("Filter", page);
    auto* gv = new QVBoxLayout(group);
    gv->addWidget(new QCheckBox("extended frames", group));
    pv->addWidget(group);
    tabs->addTab(page, "Send");
    tabs->addTab(new QWidget, "Receive");
    v->addWidget(tabs);
    auto* list = new QListWidget(d);
    list->addItems({"EngineData", "Transmission", "WiperControl"});
    // A selected row between plain ones brings the highlight colours into the grab.
    list->setCurrentRow(1);
    v->addWidget(list);
    auto* tree = new QTreeWidget(d);
    tree->setHeaderLabels({"Signal"});
    auto* m = new QTreeWidgetItem(tree, {"EngineData"});
    new QTreeWidgetItem(m, {"EngineSpeed"});
    // A collapsed item would hide its child from the probes.
    m->setExpanded(true);
    v->addWidget(tree);
    auto* busy = new QProgressBar(d);
    busy->setValue(40);
    v->addWidget(busy);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    v->addWidget(buttons);
    d->resize(360, 560);
    d->show();
    return d;
}

// Runs the event loop until a T under the given object is visible, or returns null on timeout.
// Only the first match is looked at in each round, so a hidden T found earlier in the tree masks a
// visible one.
template <typename T>
T* waitFor(QObject* under) {
    T* found = nullptr;
    if (!QTest::qWaitFor([&] { return (found = under->findChild<T*>()) && found->isVisible(); }))
        return nullptr;
    return found;
}

// The grab of a shown window, without a caret: it is drawn in the text colour even where the
// text is not.
QImage grabbed(QWidget* shown) {
    if (QWidget* focus = shown->focusWidget()) focus->clearFocus();
    // Lets the focus change and any pending layout and repaint take effect before the grab.
    QApplication::processEvents();
    // Probe regions index this image directly in widget coordinates, which presumes one image
    // pixel per widget pixel.
    return shown->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// What keeps `shown` from being readable in the theme of `scheme`; "no text" when there is
// nothing to read.
QStringList problemsOf(QWidget* shown, const QImage& image, const shell::ColorScheme& scheme) {
    QStringList problems;
    // The most frequent colour of the whole grab stands for the window's ground.
    const QColor ground = read(image, image.rect()).ground;
    if (ground != QColor::fromRgba(scheme.background) && ground != QColor::fromRgba(scheme.surface))
        problems << QString("ground %1 is not the theme's").arg(ground.name());
    const QList<Probe> probes = probesOf(shown);
    // One probe alone also counts as no text, so a window that came up almost blank cannot pass.
    if (probes.size() < 2) problems << "no text";
    for (const Probe& p : probes) {
        const Reading r = read(image, p.region);
        // On white, #999999 gives about 2.85 and is reported, while #949494 gives about 3.03 and
        // passes.
        if (r.ratio < 3.0)
            problems << QString("%1: %2 on %3, %4:1")
                            .arg(p.what, r.ink.name(), r.ground.name())
                            .arg(r.ratio, 0, 'f', 2);
    }
    return problems;
}

struct DialogCase {
    const char* name;
    // A box on loopback (so the live view and the cards page exist), or Wi-Fi with no address
    // chosen yet (so the page asks for it).
    bool box;
    // Grabs go to the documentation.
    bool documented;
    // Opens the window and returns the widget to grab, or null, which fails the case. The widget
    // may still be on its way to the screen, as the test waits for its exposure.
    std::function<QWidget*(RestartableRoot&, MyHomePage*)> open;
};

// Built once on first use. The data rows carry indices into this list, so its order must not
// change during a run.
const std::vector<DialogCase>& dialogCases() {
    static const std::vector<DialogCase> cases = {
        {"start-action", true, true,
         [](RestartableRoot&, MyHomePage* home) { return home->openStartActionDialog(); }},
        {"start-action-list", true, true,
         [](RestartableRoot&, MyHomePage* home) -> QWidget* {
             // The list opens only once the dialog is on screen, and the window returned is the
             // pop-up's own, not the dialog's.
             auto* d = static_cast<StartActionDialog*>(home->openStartActionDialog());
             if (!QTest::qWaitForWindowExposed(d)) return nullptr;
             d->combo()->showPopup();
             return d->combo()->view()->window();
         }},
        {"rename", true, true,
         [](RestartableRoot&, MyHomePage* home) -> QWidget* {
             auto* d = static_cast<StartActionDialog*>(home->openStartActionDialog());
             return d->openRename();
         }},
        {"mode", true, true,
         [](RestartableRoot&, MyHomePage* home) { return home->openModeDialog(); }},
        {"connection-mode", true, true,
         [](RestartableRoot&, MyHomePage* home) { return home->openConnectionModeDialog(); }},
        {"channel", true, true,
         [](RestartableRoot&, MyHomePage* home) { return home->openChannelDialog(); }},
        {"ip-address", false, true,
         [](RestartableRoot&, MyHomePage* home) -> QWidget* {
             // Nothing is called to open this one: the page brings it up by itself, so it has to
             // be waited for.
             auto* d = waitFor<SocketConnection>(home);
             // The refusal of a wrong address shows too.
             if (d) d->findChild<QLineEdit*>()->setText("192.168.4.x");
             return d;
         }},
        {"database", true, true,
         [](RestartableRoot&, MyHomePage* home) {
             return home->databaseImport()->selectDatabaseAction();
         }},
        {"variant", true, true,
         [](RestartableRoot&, MyHomePage* home) {
             return home->databaseImport()->variantAction();
         }},
        {"assignment", true, true,
         [](RestartableRoot&, MyHomePage* home) -> QWidget* {
             auto& store = AppServices::instance().settings();
             auto* page = home->openAssignmentPage(
                 "Select Icons Element :",
                 QString::fromStdString(settings::slotKey(store, keys::kSlotIcon, 3)),
                 "SET_ICON_ELEMENTS_NAME");
             // A chosen line and its tile, highlighted, beside plain ones.
             if (page) {
                 page->tapSignal(2, 0);
                 page->messageTile(2)->setExpanded(true);
             }
             return page;
         }},
        {"card-editor", true, true,
         [](RestartableRoot&, MyHomePage* home) -> QWidget* {
             if (!home->cardsPage()) return nullptr;
             home->cardsPage()->openEditor(0);
             return home->cardsPage()->editor();
         }},
        {"go-to-card", true, true,
         [](RestartableRoot&, MyHomePage* home) -> QWidget* {
             if (!home->cardsPage()) return nullptr;
             home->cardsPage()->openGoTo();
             return home->cardsPage()->goToDialog();
         }},
        {"trace-filter", true, true,
         [](RestartableRoot&, MyHomePage* home) -> QWidget* {
             return home->traceSheet() ? home->traceSheet()->openFilterDialog() : nullptr;
         }},
        {"time-stamp", true, true,
         [](RestartableRoot&, MyHomePage*) -> QWidget* {
             auto* d = new TimeStampDialog({"12:00:01.250", "12:01:07.500"}, nullptr);
             d->setAttribute(Qt::WA_DeleteOnClose);
             d->show();
             return d;
         }},
        {"lin-scheduler", true, true,
         [](RestartableRoot&, MyHomePage* home) { return home->buildLinScheduler(); }},
        {"lin-nad", true, true,
         [](RestartableRoot&, MyHomePage* home) { return home->buildLinNad(); }},
        {"close-question", true, true,
         [](RestartableRoot& root, MyHomePage*) -> QWidget* {
             // The question must open without blocking, since the search for it starts only after
             // close() returns.
             root.close();
             return waitFor<QMessageBox>(&root);
         }},
        {"menu", true, true,
         [](RestartableRoot&, MyHomePage* home) {
             // popup() returns at once, where exec() would hold the test until the menu closed.
             home->menu()->popup(home->mapToGlobal(QPoint(home->width() - 240, 56)));
             return home->menu();
         }},
        {"parentless-message", true, false,
         [](RestartableRoot&, MyHomePage*) -> QWidget* {
             // With no parent it inherits no palette or style sheet from the home page, so its
             // colours must come from application-wide theming.
             auto* box = new QMessageBox(QMessageBox::Information, "Brenox", "Settings saved.",
                                         QMessageBox::Ok);
             box->setAttribute(Qt::WA_DeleteOnClose);
             box->show();
             return box;
         }},
        {"control-sampler", true, false,
         [](RestartableRoot&, MyHomePage*) { return controlSampler(); }},
    };
    return cases;
}

}  // namespace

class DialogThemeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    // Declared after the directory and therefore destroyed before it.
    std::unique_ptr<settings::SettingsStore> store_;

private Q_SLOTS:
    // QtTest runs this before every data row, so no row sees the settings of another.
    void init() { test::freshHomeServices(dir_, store_); }

    // Also runs after a failed row. By then the row's locals, the root window among them, are
    // gone.
    void cleanup() { test::releaseServices(*store_); }

    void everyTextStandsOutFromItsGround_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("which");
        // Gives one row per case and theme, named like "mode-dark", which can be run alone by that
        // name.
        for (bool dark : {false, true})
            for (int i = 0; i < int(dialogCases().size()); ++i)
                QTest::addRow("%s-%s", dialogCases()[std::size_t(i)].name, dark ? "dark" : "light")
                    << dark << i;
    }

    void everyTextStandsOutFromItsGround() {
        QFETCH(bool, dark);
        QFETCH(int, which);
        const DialogCase& c = dialogCases()[std::size_t(which)];
        // Stored before the root is built, so that the page starts in this theme and is not
        // switched into it.
        store_->setString(keys::kApplTheme, dark ? "dark" : "light");
        // Declared before the root, so it outlives the page connected to it.
        test::FakeBox box;
        if (c.box) {
            test::useBox(*store_, box);
        } else {
            store_->setInt(keys::kConnectionType, 1);
            store_->setBool(keys::kAutoconnectBo, false);
        }
        RestartableRoot root(AppServices::instance());
        root.resize(1000, 820);
        MyHomePage* home = test::startHome(root);
        QVERIFY(home);
        // The cards page appears some time after the start, and several cases return null without
        // it.
        if (c.box) QVERIFY(QTest::qWaitFor([&] { return home->cardsPage() != nullptr; }, 5000));
        // Taken from the running switcher, so the comparison below proves that the stored setting
        // was applied.
        const auto scheme = shell::colorScheme(root.findChild<ThemeSwitcher*>()->theme());
        QCOMPARE(scheme.dark, dark);

        // A QPointer turns null if the window deletes itself, which the closing steps at the end
        // rely on.
        QPointer<QWidget> shown = c.open(root, home);
        QVERIFY2(shown, c.name);
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        const QImage image = grabbed(shown);

        const QString folder = qEnvironmentVariable("BRENOX_DIALOG_SHOTS");
        // Written before the texts are judged, so a case that fails there still leaves its
        // picture.
        if (dark && c.documented && !folder.isEmpty()) {
            QDir().mkpath(folder);
            QVERIFY(image.save(QDir(folder).filePath(QString(c.name) + "-dark.png")));
        }

        const QStringList problems = problemsOf(shown, image, scheme);
        QVERIFY2(problems.isEmpty(), qPrintable(c.name + QString(":\n") + problems.join('\n')));

        // A menu may have a parent, in which case the next line would leave it open.
        if (auto* menu = qobject_cast<QMenu*>(shown.data())) menu->close();
        // Windows with a parent go down with it; a parentless one would stay open into the next
        // row. The null check covers a window already deleted.
        if (shown && !shown->parent()) shown->close();
    }

    // The home page's switch re-themes what is open already, in either direction.
    void switchingThemeRedrawsOpenWindows_data() {
        // The theme at the start; the test expects its opposite after the click.
        QTest::addColumn<bool>("dark");
        QTest::newRow("light to dark") << false;
        QTest::newRow("dark to light") << true;
    }

    void switchingThemeRedrawsOpenWindows() {
        QFETCH(bool, dark);
        store_->setString(keys::kApplTheme, dark ? "dark" : "light");
        test::FakeBox box;
        test::useBox(*store_, box);
        RestartableRoot root(AppServices::instance());
        root.resize(1000, 820);
        MyHomePage* home = test::startHome(root);
        QVERIFY(home);
        auto* switcher = root.findChild<ThemeSwitcher*>();
        QCOMPARE(switcher->theme().isDark, dark);
        // The dialog and the menu are both opened before the switch, so they have to be recoloured
        // in place.
        QPointer<QWidget> dialog = home->openModeDialog();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        home->menu()->popup(home->mapToGlobal(QPoint(home->width() - 240, 56)));
        QVERIFY(QTest::qWaitForWindowExposed(home->menu()));

        QCheckBox* themeSwitch = nullptr;
        // Found by its caption, so renaming the switch in the page fails the check below.
        for (auto* b : home->findChildren<QCheckBox*>())
            if (b->text() == "Dark theme") themeSwitch = b;
        QVERIFY(themeSwitch);
        // click() runs the connected slots before it returns, so the new theme is expected at
        // once, without waiting.
        themeSwitch->click();
        QCOMPARE(switcher->theme().isDark, !dark);
        // Read after the click: the windows are held against the new theme's grounds, and one left
        // in the old colours is reported.
        const auto scheme = shell::colorScheme(switcher->theme());
        for (QWidget* shown : {dialog.data(), static_cast<QWidget*>(home->menu())}) {
            const QStringList problems = problemsOf(shown, grabbed(shown), scheme);
            QVERIFY2(problems.isEmpty(), qPrintable(shown->metaObject()->className() +
                                                    QString(":\n") + problems.join('\n')));
        }
        home->menu()->close();
    }
};

QTEST_MAIN(DialogThemeTest)
#include "dialog_theme_test.moc"

/*
 * Draws service groups, their requests and the recorded answers as a tree, and sends a request
 * when its row is clicked. The data lives in state_; rows carry only positions, which refOf()
 * turns into a NodeRef, and rebuild() redraws the tree after the state changes. A mouse press
 * reaches eventFilter() first, which notes the node and starts the hold timer: a short press ends
 * in callStream(), a long one in longPress(). Negative answers come back through onNegative(),
 * which records them and may send a following request.
 */
#include "diag/diagnose_service_widget.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "brenox/diag/iso_tp_request.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/util/atomic_file.h"
#include "brenox/util/console.h"
#include "diag/diag_texts.h"
#include "diag/parameter_diagnose.h"
#include "viz/home_bars.h"
#include "widgets/show_toast.h"

namespace brenox::app {

namespace {

namespace keys = settings::keys;
using diag::NodeRef;

constexpr int kHoldMs = 600;
constexpr int kToastSeconds = 3;
// Each row stores its position under these roles. Only answer rows set the response role, and its
// absence is how refOf() recognises a request.
constexpr int kRoleGroup = Qt::UserRole;
constexpr int kRoleRequest = Qt::UserRole + 1;
constexpr int kRoleResponse = Qt::UserRole + 2;

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

DiagnoseServiceWidget::DiagnoseServiceWidget(
    ParameterDiagnose* diag, settings::SettingsStore& store,
    const std::map<std::string, std::vector<std::string>>& services, QWidget* parent)
    : QFrame(parent), diag_(diag), store_(store) {
    setObjectName("card");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(14, 10, 14, 10);
    auto* top = new QHBoxLayout;
    auto* title = new QLabel(diagtexts::kServicesTitle, this);
    title->setObjectName("cardTitle");
    top->addWidget(title, 1);
    walk_ = new QToolButton(this);
    walk_->setObjectName("diagWalk");
    walk_->setText(QStringLiteral("\u21C5"));
    walk_->setToolTip(diagtexts::kWalkMode);
    walk_->setAccessibleName(diagtexts::kWalkMode);
    walk_->setCheckable(true);
    load_ = new HoldButton(this);
    load_->setObjectName("diagLoad");
    load_->setToolTip(diagtexts::kLoadData);
    load_->setAccessibleName(diagtexts::kLoadData);
    auto* ll = new QHBoxLayout(load_);
    ll->setContentsMargins(8, 2, 8, 2);
    ll->addWidget(new QLabel(QStringLiteral("\u27F3 load"), load_));
    load_->setCursor(Qt::PointingHandCursor);
    load_->setStyleSheet(
        QStringLiteral("QFrame#diagLoad { border: 1px solid palette(mid); border-radius: 8px; }"));
    save_ = new QToolButton(this);
    save_->setObjectName("diagSave");
    save_->setText(QStringLiteral("save"));
    save_->setToolTip(diagtexts::kSaveUds);
    save_->setAccessibleName(diagtexts::kSaveUds);
    top->addWidget(walk_);
    top->addWidget(load_);
    top->addWidget(save_);
    v->addLayout(top);

    tree_ = new QTreeWidget(this);
    tree_->setObjectName("diagTree");
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setWordWrap(true);
    tree_->setUniformRowHeights(false);
    tree_->setMinimumHeight(260);
    // An item view gets its mouse events on the viewport, so a filter on the tree itself would
    // miss them.
    tree_->viewport()->installEventFilter(this);
    v->addWidget(tree_, 1);
    hold_ = new QTimer(this);
    hold_->setSingleShot(true);
    hold_->setInterval(kHoldMs);
    connect(hold_, &QTimer::timeout, this, [this] {
        if (!pressed_) return;
        // Marks the press as used up, so the click that follows on release does not send the
        // request as well.
        held_ = true;
        longPress(*pressed_);
    });

    connect(walk_, &QToolButton::toggled, this, &DiagnoseServiceWidget::setWalkMode);
    // A click reads the file again, and the tree is redrawn only if that worked; holding the
    // button opens the file instead.
    connect(load_, &HoldButton::clicked, this, [this] {
        if (loaUdsFromDisc()) rebuild();
    });
    connect(load_, &HoldButton::held, this, [this] {
        if (QFileInfo::exists(filePath())) diag_->openFile(filePath());
    });
    connect(save_, &QToolButton::clicked, this, &DiagnoseServiceWidget::writetodisc);
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        // Drops the click that ends a long press, and clicks on group rows, which have no parent
        // and nothing to send.
        if (held_ || !item->parent()) return;
        // A switch sends through its own toggle.
        NodeRef ref = refOf(item);
        const diag::NewItem* n = state_.node(ref);
        if (n && n->isSwitch && !ref.response) return;
        callStream(ref);
    });
    connect(diag_, &ParameterDiagnose::negativeResponse, this, &DiagnoseServiceWidget::onNegative);

    // The given services are the starting point; a catalogue file that reads replaces them as a
    // whole in the next step.
    state_ = diag::ItemStateFull::fromServices(services);
    // A file that does not read stays as it is: it may hold recorded answers.
    if (!loaUdsFromDisc() && !QFileInfo::exists(filePath())) writetodisc();
    rebuild();
}

// Without a work folder this yields a path in the root, which is why loading and saving ask
// hasWorkFolder() first.
QString DiagnoseServiceWidget::filePath() const {
    return qs(store_.stringOr(keys::kApplWorkLocalPath, "")) + "/" +
           QString::fromUtf8(diag::kCatalogueFileName.data());
}

void DiagnoseServiceWidget::showToast(const QString& text, int seconds) {
    ShowToast::showToast(text, window(), seconds);
}

bool DiagnoseServiceWidget::loaUdsFromDisc() {
    if (!hasWorkFolder()) return false;
    QFile f(filePath());
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = f.readAll();
    std::string error;
    // Parsed into a separate object, so a file that does not read leaves the current state
    // untouched and only writes a line to the console.
    auto read = diag::parseCatalogueFile(std::string_view(bytes.constData(), bytes.size()), error);
    if (!read) {
        util::consoleLine(filePath().toStdString() + ": " + error);
        return false;
    }
    // Walk mode is carried over from the old state, since the loaded one would otherwise decide it
    // and no longer agree with the button.
    bool walk = state_.walkMode;
    state_ = std::move(*read);
    state_.walkMode = walk;
    return true;
}

bool DiagnoseServiceWidget::hasWorkFolder() const {
    return !store_.stringOr(keys::kApplWorkLocalPath, "").empty();
}

void DiagnoseServiceWidget::writetodisc() {
    // Without a work folder the file would land in the file system's root.
    if (!hasWorkFolder()) return;
    std::string text = diag::catalogueFileText(state_);
    std::string path = filePath().toStdString();
    // An empty string means success; otherwise it is the reason, which goes to the console, and no
    // "is saved" message appears.
    std::string error = util::writeFileAtomically(path, text);
    if (!error.empty()) {
        util::consoleLine(path + ": " + error);
        return;
    }
    showToast(filePath() + diagtexts::kIsSaved, kToastSeconds);
}

void DiagnoseServiceWidget::setWalkMode(bool on) {
    state_.walkMode = on;
    // When called from code this flips the button, whose toggled signal calls the method a second
    // time. The states then agree, so it stops there.
    if (walk_->isChecked() != on) walk_->setChecked(on);
    walk_->setStyleSheet(on ? QStringLiteral("color: #2e9d3a; font-weight: bold;") : QString());
}

// Sends the request of a node if it still exists. The port is tested before the state is asked for
// the bytes, so a tap without a connection leaves the state as it was.
void DiagnoseServiceWidget::callStream(const NodeRef& node) {
    if (!state_.node(node)) return;
    if (!diag_->hasPort()) {
        showToast(diagtexts::kNotConnected, kToastSeconds);
        return;
    }
    diag::ItemStateFull::Call call = state_.callStream(node);
    // Nothing is sent without bytes, but the tree is still redrawn because the call may have
    // changed the state.
    if (call.bytes.empty()) {
        showToast(diagtexts::kNoBytes, kToastSeconds);
        rebuild();
        return;
    }
    // The target is read from the settings for each request, so a changed setting applies from the
    // next one on.
    auto cmd = diag::isoTpRequestCommand(call.bytes, diag::diagnoseTarget(store_));
    diag_->send(cmd.text, cmd.byteCount);
    rebuild();
}

void DiagnoseServiceWidget::setSwitch(const NodeRef& node, bool on) {
    diag::NewItem* n = state_.node(node);
    if (!n) return;
    // Stored before the call, so the state already holds the new value when it is asked for the
    // bytes and when the tree is redrawn.
    n->switchValue = on;
    callStream(node);
}

void DiagnoseServiceWidget::onNegative(const QString& text) {
    QString now = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    // The returned node, if there is one, is the request to send next. It goes out only after the
    // answer is recorded and drawn; an empty result ends the chain, as does a lost port in
    // callStream().
    auto next = state_.recordResponse(now.toStdString(), text.toStdString());
    rebuild();
    if (next) callStream(*next);
}

// On an answer row this deletes recorded answers, and on a request row it opens the edit dialog.
// The node is looked up again because the tree may have changed since the press.
void DiagnoseServiceWidget::longPress(const NodeRef& node) {
    const diag::NewItem* n = state_.node(node);
    if (!n) return;
    if (node.response) {
        state_.deleteResponses(node);
        rebuild();
        return;
    }
    buildedit(node);
}

QDialog* DiagnoseServiceWidget::buildedit(const NodeRef& node) {
    const diag::NewItem* n = state_.node(node);
    if (!n) return nullptr;
    const QString shown = qs(n->text);
    auto* d = new QDialog(this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(diagtexts::kEditService);
    auto* v = new QVBoxLayout(d);
    auto* title = new QLabel(diagtexts::kEditService, d);
    title->setObjectName("cardTitle");
    v->addWidget(title);
    auto* edit = new QLineEdit(shown, d);
    edit->setObjectName("editService");
    edit->setPlaceholderText(diagtexts::kEditServiceHint);
    edit->setMinimumWidth(320);
    v->addWidget(edit);
    auto* buttons = new QDialogButtonBox(d);
    auto* cancel = buttons->addButton(diagtexts::kCancel, QDialogButtonBox::RejectRole);
    auto* ok = buttons->addButton(diagtexts::kOk, QDialogButtonBox::AcceptRole);
    cancel->setObjectName("editCancel");
    ok->setObjectName("editOk");
    v->addWidget(buttons);
    connect(cancel, &QPushButton::clicked, d, &QDialog::close);
    // Drops any answer index, so the edit applies to the request itself. The dialog does not block
    // the tree, so it keeps a position rather than a pointer into the state, which a reload would
    // leave dangling.
    const NodeRef request{node.group, node.request, std::nullopt};
    connect(ok, &QPushButton::clicked, d, [this, d, edit, request] {
        // A refused edit saves and redraws nothing, yet the dialog closes all the same.
        if (state_.editRequest(request, edit->text().toStdString())) {
            auto lists = state_.requestLists();
            // Writes one settings entry per list, its key being the prefix and the list's index:
            // two lists go to the prefix with "0" and with "1".
            for (std::size_t i = 0; i < lists.size(); ++i)
                store_.setStringList(std::string(keys::kDiagListPrefix) + std::to_string(i),
                                     lists[i]);
            rebuild();
        }
        d->close();
    });
    // A QPointer, so it turns null by itself when the dialog is deleted on closing.
    edit_ = d;
    d->show();
    return d;
}

// A group row has no request role, and the missing value reads as 0, so it would look like the
// group's first request. Both callers therefore turn away rows without a parent beforehand.
NodeRef DiagnoseServiceWidget::refOf(QTreeWidgetItem* item) const {
    NodeRef r;
    r.group = item->data(0, kRoleGroup).toULongLong();
    r.request = item->data(0, kRoleRequest).toULongLong();
    QVariant resp = item->data(0, kRoleResponse);
    if (resp.isValid()) r.response = resp.toULongLong();
    return r;
}

void DiagnoseServiceWidget::rebuild() {
    // Frees all the items, so no item pointer may be kept across a rebuild; positions are used
    // instead.
    tree_->clear();
    for (std::size_t g = 0; g < state_.groups.size(); ++g) {
        const diag::NewItem& group = state_.groups[g];
        auto* gi = new QTreeWidgetItem(tree_, {qs(group.text)});
        gi->setData(0, kRoleGroup, qulonglong(g));
        QFont bold = gi->font(0);
        bold.setBold(true);
        gi->setFont(0, bold);
        bool open = false;
        for (std::size_t r = 0; r < group.children.size(); ++r) {
            const diag::NewItem& req = group.children[r];
            auto* ri = new QTreeWidgetItem(gi, {qs(req.text)});
            ri->setData(0, kRoleGroup, qulonglong(g));
            ri->setData(0, kRoleRequest, qulonglong(r));
            ri->setToolTip(0, qs(req.text));
            for (std::size_t a = 0; a < req.children.size(); ++a) {
                auto* ai = new QTreeWidgetItem(ri, {qs(req.children[a].text)});
                ai->setData(0, kRoleGroup, qulonglong(g));
                ai->setData(0, kRoleRequest, qulonglong(r));
                ai->setData(0, kRoleResponse, qulonglong(a));
            }
            if (req.isSwitch) {
                auto* box = new QCheckBox(qs(req.text), tree_);
                box->setObjectName(QStringLiteral("diagSwitch%1").arg(r));
                // Set before the connect below: otherwise drawing a switch that is on would itself
                // send its request.
                box->setChecked(req.switchValue);
                // The check box carries the text, so the item's own is emptied to avoid drawing it
                // twice.
                ri->setText(0, QString());
                tree_->setItemWidget(ri, 0, box);
                NodeRef ref{g, r, std::nullopt};
                connect(box, &QCheckBox::toggled, this,
                        [this, ref](bool on) { setSwitch(ref, on); });
            }
            bool selected =
                state_.selected && state_.selected->group == g && state_.selected->request == r;
            if (selected) tree_->setCurrentItem(ri);
            if (req.expanded || selected) open = true;
            // A selected request with two answers opens to show them even if it is not marked
            // expanded; one without answers stays closed.
            ri->setExpanded(req.expanded || (selected && !req.children.empty()));
        }
        // The first group is open in any case, the others only if they hold an expanded or
        // selected request.
        gi->setExpanded(open || g == 0);
    }
}

bool DiagnoseServiceWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tree_->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(event);
            QTreeWidgetItem* item = tree_->itemAt(me->position().toPoint());
            // Cleared with each press, so an earlier hold cannot swallow the click of this one.
            held_ = false;
            pressed_.reset();
            if (item && item->parent()) {
                // Kept as a position: the tree may be rebuilt before the hold ends.
                pressed_ = refOf(item);
                // The right button acts as a long press without the wait. held_ blocks a following
                // click, and returning true keeps the press from the tree.
                if (me->button() == Qt::RightButton) {
                    held_ = true;
                    longPress(*pressed_);
                    return true;
                }
                // A release after 200 ms stops the timer and the click sends; after 700 ms the
                // long press has already run at 600 ms and the click is dropped.
                hold_->start();
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // The event is still passed on below, as the tree needs the release to report a click.
            hold_->stop();
        }
    }
    return QFrame::eventFilter(watched, event);
}

}  // namespace brenox::app

#include "live/live_view.h"

#include <QGridLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "brenox/link/protocol_texts.h"
#include "link/appl_port.h"
#include "live/live_session.h"
#include "shell/reflow_box.h"
#include "shell/show_toast.h"

namespace brenox::app {

namespace {

QLabel* label(const QString& text, const char* name, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    // Names wrap so that a card fits a narrow column.
    if (qstrcmp(name, "muted") == 0) l->setWordWrap(true);
    return l;
}

QFrame* card(const QString& title, QWidget* parent, QGridLayout*& grid) {
    auto* frame = new QFrame(parent);
    frame->setObjectName("card");
    auto* v = new QVBoxLayout(frame);
    v->setContentsMargins(18, 14, 18, 16);
    v->setSpacing(10);
    v->addWidget(label(title, "cardTitle", frame));
    grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(8);
    v->addLayout(grid);
    return frame;
}

QString sv(std::string_view s) { return QString::fromUtf8(s.data(), int(s.size())); }

}  // namespace

LiveView::LiveView(ApplPort* port, QWidget* parent)
    : QWidget(parent), session_(new LiveSession(port, this)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* layout = new ReflowBox(16, this);
    // The two cards side by side only where their names need not wrap.
    layout->setSideBySideWidth(2 * 380 + 16);
    outer->addWidget(layout);

    QGridLayout* g = nullptr;
    auto* box = card("ZurazaZur", this, g);
    state_ = label("waiting for the box…", "muted", box);
    standalone_ = label(sv(link::texts::kNoticeStandalone), "muted", box);
    standalone_->setVisible(false);
    mac_ = label("xx:xx:xx:xx:xx", "value", box);
    storage_ = label("xx%", "value", box);
    hw_ = label("xx.xx", "value", box);
    sw_ = label("xx.xx", "value", box);
    g->addWidget(state_, 0, 0, 1, 2);
    g->addWidget(standalone_, 1, 0, 1, 2);
    const std::pair<std::string_view, QLabel*> rows[] = {{link::texts::kLabelMac, mac_},
                                                         {link::texts::kLabelFreeStorage, storage_},
                                                         {link::texts::kLabelHwVersion, hw_},
                                                         {link::texts::kLabelSwVersion, sw_}};
    int r = 2;
    for (const auto& [name, value] : rows) {
        g->addWidget(label(sv(name), "muted", box), r, 0);
        g->addWidget(value, r++, 1);
    }
    g->setColumnStretch(1, 1);
    layout->addWidget(box, 1);

    auto* traffic = card("Traffic", this, g);
    records_ = label("0", "bigValue", traffic);
    rate_ = label("0 /s", "value", traffic);
    messages_ = label("0", "value", traffic);
    load_ = label("0.00 %", "value", traffic);
    resync_ = label("0", "value", traffic);
    const std::pair<const char*, QLabel*> counters[] = {{"Records received", records_},
                                                        {"Records per second", rate_},
                                                        {"Messages seen", messages_},
                                                        {"Bus load", load_},
                                                        {"Bytes skipped (resync)", resync_}};
    r = 0;
    for (const auto& [name, value] : counters) {
        g->addWidget(label(name, "muted", traffic), r, 0);
        g->addWidget(value, r++, 1);
    }
    g->setColumnStretch(1, 1);
    layout->addWidget(traffic, 1);

    connect(session_, &LiveSession::toast, this, [this](const QString& text, int seconds) {
        ShowToast::showToast(text, this, seconds);
    });
    connect(session_, &LiveSession::boxInfoReceived, this, &LiveView::showBoxInfo);
    connect(session_, &LiveSession::restartRequested, this, &LiveView::restartRequested);
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &LiveView::refresh);
    timer->start(500);
    session_->start();
}

void LiveView::showBoxInfo(const link::BoxInfo& info) {
    state_->setText("connected");
    standalone_->setVisible(info.standalone());
    mac_->setText(QString::fromStdString(info.macText()));
    storage_->setText(QString::fromStdString(info.freeStorageText()));
    hw_->setText(QString::fromStdString(info.hardwareVersion));
    sw_->setText(QString::fromStdString(info.firmwareVersion));
    Q_EMIT boxInfoReceived(info);
}

QString LiveView::recordsText() const { return QString::number(session_->records()); }
QString LiveView::resyncText() const { return QString::number(session_->skippedBytes()); }

void LiveView::refresh() {
    std::uint64_t n = session_->records();
    records_->setText(recordsText());
    rate_->setText(QString::number((n - lastRecords_) * 2) + " /s");
    lastRecords_ = n;
    messages_->setText(QString::number(session_->messagesSeen()));
    load_->setText(QString::number(session_->busLoad(), 'f', 2) + " %");
    resync_->setText(resyncText());
}

}  // namespace brenox::app

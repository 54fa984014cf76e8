/*
 * Builds two cards, one for the connected box and one for the traffic counters, and keeps their
 * labels in step with the hub. Box details arrive by signal and go straight into the labels, while
 * the counters are pulled from the hub by a throttled refresh on its repaint tick. The status line
 * is shared: the signal handlers and the refresh each overwrite its text, so it shows whichever
 * wrote last. The view keeps no figures of its own, only the time of the last refresh.
 */
#include "live/live_view.h"

#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "brenox/link/protocol_texts.h"
#include "brenox/live/bus_statistics.h"
#include "live/live_hub.h"
#include "live/live_texts.h"
#include "widgets/reflow_box.h"
#include "widgets/show_toast.h"

namespace brenox::app {

namespace {

// The name becomes the object name, and "muted" also turns on word wrap. The parent owns the
// label, so callers need not delete it.
QLabel* label(const QString& text, const char* name, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    // Names wrap so that a card fits a narrow column.
    if (qstrcmp(name, "muted") == 0) l->setWordWrap(true);
    return l;
}

// Returns the frame and hands its inner grid back through `grid`, replacing whatever pointer the
// caller had there. The grid belongs to the frame's layout, so the caller fills it but does not
// delete it.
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

// The length is passed along because a string_view need not end in a zero byte.
QString sv(std::string_view s) { return QString::fromUtf8(s.data(), int(s.size())); }

}  // namespace

LiveView::LiveView(LiveHub* hub, QWidget* parent) : QWidget(parent), hub_(hub) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* layout = new ReflowBox(16, this);
    // The two cards side by side only where their names need not wrap.
    layout->setSideBySideWidth(2 * 380 + 16);
    outer->addWidget(layout);

    // One variable serves both cards: the second call to card() points it at the traffic grid, so
    // the box card's rows must be added before that call.
    QGridLayout* g = nullptr;
    auto* box = card("ZurazaZur", this, g);
    state_ = label("waiting for the box…", "muted", box);
    standalone_ = label(sv(link::texts::kNoticeStandalone), "muted", box);
    // Hidden until box details arrive, since only showBoxInfo() knows whether the notice applies.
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
    // Rows 0 and 1 are taken by the status line and the standalone notice, each spanning both
    // columns, so the four name and value pairs fill rows 2 to 5.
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
    // The traffic grid has no lines above its counters, so counting starts again at 0.
    r = 0;
    for (const auto& [name, value] : counters) {
        g->addWidget(label(name, "muted", traffic), r, 0);
        g->addWidget(value, r++, 1);
    }
    g->setColumnStretch(1, 1);
    layout->addWidget(traffic, 1);

    connect(hub_, &LiveHub::boxInfoReceived, this, &LiveView::showBoxInfo);
    connect(hub_, &LiveHub::noAnswerFromBox, this,
            [this](const QString& text) { state_->setText(text); });
    connect(hub_, &LiveHub::finished, this,
            [this] { state_->setText(QStringLiteral("the box closed the link")); });
    connect(hub_, &LiveHub::repaintTick, this, [this] {
        // Counters are text: twice a second is enough to read them.
        qint64 now = QDateTime::currentMSecsSinceEpoch();
        // lastRefresh_ starts at 0, so the first tick refreshes at once. After a refresh at 10000
        // ms, a tick at 10400 is dropped and one at 10500 passes.
        if (now - lastRefresh_ < 500) return;
        lastRefresh_ = now;
        refresh();
    });
    // The hub may already hold the box details when the view is created; the signal for them has
    // then gone by, so they are fetched here.
    if (hub_->boxInfo()) showBoxInfo(*hub_->boxInfo());
}

void LiveView::showBoxInfo(const link::BoxInfo& info) {
    state_->setText("connected");
    standalone_->setVisible(info.standalone());
    mac_->setText(QString::fromStdString(info.macText()));
    storage_->setText(QString::fromStdString(info.freeStorageText()));
    hw_->setText(QString::fromStdString(info.hardwareVersion));
    sw_->setText(QString::fromStdString(info.firmwareVersion));
}

// Reads the hub and not the label, so the result can be ahead of the figure on screen by up to one
// refresh; stateText() returns the label's own text.
QString LiveView::recordsText() const { return QString::number(hub_->records()); }
QString LiveView::resyncText() const { return QString::number(hub_->skippedBytes()); }
QString LiveView::stateText() const { return state_->text(); }

void LiveView::refresh() {
    records_->setText(recordsText());
    // Shown without decimals: 1234.4 gives "1234 /s". The backlog is added in units of 1024 bytes,
    // so 10240 waiting bytes read as 10 kB.
    QString rate = QString::number(hub_->recordsPerSecond(), 'f', 0) + " /s";
    // Saying so beats a figure that lags further behind every second.
    if (hub_->behindBytes() > 0)
        rate += QStringLiteral("  (falling behind: %1 kB waiting)").arg(hub_->behindBytes() / 1024);
    rate_->setText(rate);
    messages_->setText(QString::number(hub_->messagesSeen()));
    load_->setText(QString::fromStdString(live::busLoadFigure(hub_->busLoad().percent())));
    resync_->setText(resyncText());
    // Records can arrive though no greeting came. The status line then says so, replacing the
    // waiting or no-answer text on the next refresh.
    if (!hub_->boxGreeted() && hub_->records() > 0)
        state_->setText(QStringLiteral("receiving, the box did not greet"));
}

}  // namespace brenox::app

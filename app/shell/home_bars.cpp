/*
 * Draws the icon panel and the bottom bar, and supplies two input helpers: tooltips with an extra
 * delay, and frames that tell click, double click and hold apart. Gestures go to the
 * IconPanelState or BottomBarState object, refresh() copies that state back into the labels and
 * displays, and results for the page leave as signals. setContext() must be kept current, as the
 * hold handlers pass its values on.
 */
#include "shell/home_bars.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLCDNumber>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "brenox/settings/settings_store.h"

namespace brenox::app {

// Qt's tooltip event only starts the timer, so the text appears delayMs after that event. One
// timer and one target serve all watched widgets: a new event replaces the one waiting.
DelayedTooltip::DelayedTooltip(int delayMs, QObject* parent)
    : QObject(parent), timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    timer_->setInterval(delayMs);
    connect(timer_, &QTimer::timeout, this, [this] {
        // The text is read now, so a tooltip changed during the wait appears in its new form;
        // nothing appears if the pointer has left.
        if (target_ && target_->underMouse()) QToolTip::showText(pos_, target_->toolTip(), target_);
    });
}

void DelayedTooltip::watch(QWidget* w) { w->installEventFilter(this); }

bool DelayedTooltip::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        target_ = qobject_cast<QWidget*>(o);
        pos_ = static_cast<QHelpEvent*>(e)->globalPos();
        timer_->start();
        // Swallows the event, or the widget would show its tooltip at once.
        return true;
    }
    if (e->type() == QEvent::Leave && o == target_) {
        timer_->stop();
        QToolTip::hideText();
    }
    return QObject::eventFilter(o, e);
}

// Tells the gestures apart with one timer and fired_. Release inside the frame after 300 ms gives
// clicked; still pressed at 500 ms gives held, and fired_ then keeps the release from counting as
// a click too.
HoldButton::HoldButton(QWidget* parent) : QFrame(parent), timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    timer_->setInterval(500);
    connect(timer_, &QTimer::timeout, this, [this] {
        fired_ = true;
        Q_EMIT held();
    });
}

void HoldButton::mousePressEvent(QMouseEvent* e) {
    fired_ = false;
    timer_->start();
    e->accept();
}

void HoldButton::mouseReleaseEvent(QMouseEvent* e) {
    timer_->stop();
    if (!fired_ && rect().contains(e->position().toPoint())) Q_EMIT clicked();
    e->accept();
}

// Qt sends press, release, double click, release, so clicked has already gone out once when
// doubleClicked comes. Setting fired_ keeps the second release from sending another.
void HoldButton::mouseDoubleClickEvent(QMouseEvent* e) {
    timer_->stop();
    fired_ = true;
    Q_EMIT doubleClicked();
    e->accept();
}

namespace {

QString q(std::string_view s) { return QString::fromUtf8(s.data(), int(s.size())); }

}  // namespace

IconPanel::IconPanel(shell::IconPanelState& state, settings::SettingsStore& store, QWidget* parent)
    : QFrame(parent), state_(state), store_(store) {
    setObjectName("iconPanel");
    perPage_ = shell::readIconsPerPage(store);
    auto* v = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    header_ = new QLabel(this);
    head->addWidget(header_, 1);
    auto* out = new QToolButton(this);
    out->setText("−");
    out->setToolTip("zoom out");
    out->setObjectName("zoomOut");
    slider_ = new QSlider(Qt::Horizontal, this);
    // Range first, because setValue clamps to it; both come before the connection below, so the
    // start value isn't written back to the store.
    slider_->setRange(shell::kMinIconsPerPage, shell::kMaxIconsPerPage);
    slider_->setValue(perPage_);
    auto* in = new QToolButton(this);
    in->setText("+");
    in->setToolTip("zoom in");
    in->setObjectName("zoomIn");
    head->addWidget(out);
    head->addWidget(slider_);
    head->addWidget(in);
    v->addLayout(head);
    // The zoom buttons go through the slider: its valueChanged stores the count and rebuilds the
    // grid. An unchanged value emits nothing, so nothing is rebuilt.
    connect(out, &QToolButton::clicked, this,
            [this] { slider_->setValue(shell::zoomOut(store_)); });
    connect(in, &QToolButton::clicked, this, [this] { slider_->setValue(shell::zoomIn(store_)); });
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        shell::setIconsPerPage(store_, value);
        relayout();
    });
    grid_ = new QGridLayout;
    v->addLayout(grid_);
    dots_ = new QLabel(this);
    dots_->setObjectName("pageDots");
    dots_->setAlignment(Qt::AlignCenter);
    v->addWidget(dots_);
    relayout();
}

// Takes effect at the next hold, which reads these members; nothing is redrawn here.
void IconPanel::setContext(bool hasModel, std::string variant, std::string channel) {
    hasModel_ = hasModel;
    variant_ = std::move(variant);
    channel_ = std::move(channel);
}

void IconPanel::setColumnsMode(int mode) {
    columnsMode_ = mode;
    relayout();
}

void IconPanel::setPage(int page) {
    page_ = std::clamp(page, 0, shell::iconPageCount(perPage_) - 1);
    relayout();
}

void IconPanel::resizeEvent(QResizeEvent* e) {
    QFrame::resizeEvent(e);
    int w = window()->width();
    // Rebuilds only when the new width changes the icon count, since relayout replaces every tile.
    if (shell::iconsPerPage(w, columnsMode_, shell::readIconsPerPage(store_)) != perPage_)
        relayout();
}

// Rebuilds the current page's tiles from scratch. The page is clamped once the new count is known,
// because larger pages are fewer and can leave page_ past the end.
void IconPanel::relayout() {
    perPage_ =
        shell::iconsPerPage(window()->width(), columnsMode_, shell::readIconsPerPage(store_));
    page_ = std::clamp(page_, 0, shell::iconPageCount(perPage_) - 1);
    header_->setText(QString::fromStdString(shell::iconPanelHeader(page_)));
    // deleteLater keeps an old tile valid until control is back in the event loop, in case one of
    // its handlers is still running.
    for (auto* t : tiles_) t->deleteLater();
    tiles_.clear();
    // Up to 4 icons stand in two columns; an even count above that makes two rows. With 12 icons
    // there are 6 columns, and k = 7 lands in row 1, column 1, counted from 0.
    int cols = perPage_ <= 4 ? 2 : perPage_ / 2;
    int first = page_ * perPage_;
    for (int k = 0; k < perPage_ && first + k < shell::kIconSlots; ++k) {
        int slot = first + k;
        auto* tile = new HoldButton(this);
        tile->setObjectName(QString("icon%1").arg(slot));
        auto* tv = new QVBoxLayout(tile);
        auto* led = new QLabel(tile);
        led->setObjectName("led");
        auto* text = new QLabel(tile);
        text->setObjectName("iconText");
        auto* value = new QLCDNumber(8, tile);
        value->setObjectName("iconValue");
        // Being a HoldButton itself, the row accepts its mouse events, so a double click on the
        // counter resets it without also toggling the tile.
        auto* counterRow = new HoldButton(tile);
        counterRow->setObjectName("counterRow");
        auto* cr = new QHBoxLayout(counterRow);
        cr->setContentsMargins(0, 0, 0, 0);
        cr->addWidget(new QLabel(" Signal Counter  ", counterRow));
        auto* counter = new QLCDNumber(4, counterRow);
        counter->setObjectName("iconCounter");
        cr->addWidget(counter);
        tv->addWidget(led);
        tv->addWidget(text);
        tv->addWidget(value);
        tv->addWidget(counterRow);
        connect(tile, &HoldButton::doubleClicked, this,
                [this, slot] { state_.requestToggle(slot); });
        connect(counterRow, &HoldButton::doubleClicked, this, [this, slot] {
            state_.resetCounter(slot);
            refresh();
        });
        auto hold = [this, slot] {
            auto lp = state_.longPress(slot, hasModel_, variant_, channel_);
            if (lp.open)
                Q_EMIT openAssignment(QString::fromStdString(lp.open->title),
                                      QString::fromStdString(lp.open->slotKey),
                                      QString::fromStdString(lp.open->listName));
            else
                Q_EMIT message(QString::fromStdString(lp.message));
        };
        connect(tile, &HoldButton::held, this, hold);
        grid_->addWidget(tile, k / cols, k % cols);
        tiles_ << tile;
    }
    QString dots;
    for (int p = 0; p < shell::iconPageCount(perPage_); ++p) dots += p == page_ ? "●" : "○";
    dots_->setText(dots);
    refresh();
}

void IconPanel::refresh() {
    for (auto* tile : tiles_) {
        // The slot comes from the object name set in relayout: mid(4) drops "icon", so "icon12"
        // gives 12. The two places must change together.
        int slot = tile->objectName().mid(4).toInt();
        const auto& s = state_.slot(slot);
        tile->setToolTip(QString::fromStdString(state_.tooltip(slot)));
        auto* led = tile->findChild<QLabel*>("led");
        led->setProperty("image", q(shell::ledImage(s.led)));
        led->setPixmap(QPixmap(":/" + q(shell::ledImage(s.led))));
        tile->findChild<QLabel*>("iconText")->setText(QString::fromStdString(s.text));
        tile->findChild<QLCDNumber*>("iconValue")->display(QString::fromStdString(s.value));
        tile->findChild<QLCDNumber*>("iconCounter")->display(s.counter);
    }
}

BottomBar::BottomBar(shell::BottomBarState& state, QWidget* parent)
    : QFrame(parent), state_(state) {
    setObjectName("bottomBar");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < shell::BottomBarState::kEntries; ++i) {
        auto* b = new HoldButton(this);
        b->setObjectName(QString("bottomEntry%1").arg(i));
        auto* l = new QHBoxLayout(b);
        l->setContentsMargins(2, 4, 2, 4);
        labels_[i] = new QLabel(b);
        l->addWidget(labels_[i]);
        entries_[i] = b;
        row->addWidget(b, 1);
        connect(b, &HoldButton::clicked, this, [this, i] {
            auto t = state_.tap(i, hasPort_);
            // Done before the signals go out, so the marks already match the new state when a
            // receiver runs.
            refresh();
            if (t.command) Q_EMIT command(QString::fromStdString(*t.command));
            if (t.toCards) Q_EMIT toCards({(*t.toCards)[0], (*t.toCards)[1], (*t.toCards)[2]});
            if (!t.message.empty()) Q_EMIT message(QString::fromStdString(t.message));
        });
        // Entry 0 has no hold action, yet holding it past 500 ms still suppresses its click.
        if (i > 0)
            connect(b, &HoldButton::held, this, [this, i] {
                auto lp = state_.longPress(i, hasModel_, variant_, channel_);
                if (lp.open)
                    Q_EMIT openAssignment(QString::fromStdString(lp.open->title),
                                          QString::fromStdString(lp.open->slotKey),
                                          QString::fromStdString(lp.open->listName));
                else
                    Q_EMIT message(QString::fromStdString(lp.message));
            });
    }
    refresh();
}

// hasPort_ feeds tap() and the other three feed longPress(); all are read at the gesture, so no
// refresh is needed here.
void BottomBar::setContext(bool hasModel, bool hasPort, std::string variant, std::string channel) {
    hasModel_ = hasModel;
    hasPort_ = hasPort;
    variant_ = std::move(variant);
    channel_ = std::move(channel);
}

QString BottomBar::entryText(int entry) const { return labels_[entry]->text(); }

void BottomBar::refresh() {
    for (int i = 0; i < shell::BottomBarState::kEntries; ++i)
        labels_[i]->setText((state_.marked(i) ? "● " : "○ ") +
                            QString::fromStdString(state_.title(i)));
}

}  // namespace brenox::app

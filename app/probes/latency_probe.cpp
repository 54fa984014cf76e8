/*
 * Measures how long the home page's menu takes from request to first paint. A background thread
 * posts a timestamped event every few seconds; the UI thread handles it by popping up the menu,
 * and an event filter on the menu catches the paint, prints the times and hides it again. The
 * thread touches no widgets, it only posts, so the measuring fields stay with the UI thread.
 */
#include "probes/latency_probe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <stop_token>
#include <thread>

#include "live/live_view.h"
#include "shell/home_page.h"
#include "shell/main_view.h"
#include "shell/root.h"

namespace brenox::app {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kEvery = std::chrono::seconds(3);
// Far shorter than the interval between requests, so the menu is normally gone before the next
// one.
constexpr int kShownMs = 300;
const QEvent::Type kOpenMenu = QEvent::Type(QEvent::registerEventType());

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

struct OpenMenuEvent : QEvent {
    explicit OpenMenuEvent(Clock::time_point at) : QEvent(kOpenMenu), postedAt(at) {}
    Clock::time_point postedAt;
};

class MenuLatencyProbe : public QObject {
public:
    explicit MenuLatencyProbe(RestartableRoot& root) : QObject(&root), root_(&root) {
        // A thread of its own, so that a busy UI thread delays the request as it would a click.
        ticker_ = std::jthread([this](std::stop_token stop) {
            std::mutex m;
            std::condition_variable_any wake;
            std::unique_lock lock(m);
            // The predicate is always false, so a wait ends only on timeout, which posts a
            // request, or on stop, which ends the loop at once. Qt owns the posted event and
            // deletes it.
            while (!wake.wait_for(lock, stop, kEvery, [] { return false; }) &&
                   !stop.stop_requested())
                QCoreApplication::postEvent(this, new OpenMenuEvent(Clock::now()));
        });
    }
    // The thread ends before the object, so nothing is posted to a dead receiver.
    ~MenuLatencyProbe() override {
        ticker_.request_stop();
        ticker_.join();
    }

protected:
    bool event(QEvent* e) override {
        if (e->type() != kOpenMenu) return QObject::event(e);
        open(static_cast<OpenMenuEvent*>(e)->postedAt);
        return true;
    }

    bool eventFilter(QObject* watched, QEvent* e) override {
        // Only the first paint after a request counts; later repaints find the flag cleared.
        if (watched == menu_ && e->type() == QEvent::Paint && waiting_) {
            waiting_ = false;
            std::printf("menu-open-ms %.1f queued-ms %.1f\n", msSince(postedAt_), queuedMs_);
            std::fflush(stdout);
            QTimer::singleShot(kShownMs, menu_, [m = menu_] {
                if (m) m->hide();
            });
        }
        return false;
    }

private:
    void open(Clock::time_point postedAt) {
        // A request that comes while the menu is pending or open is dropped, so it cannot
        // overwrite a running measurement.
        if (menu_ && (waiting_ || menu_->isVisible())) return;
        MainView* view = root_ ? root_->mainView() : nullptr;
        MyHomePage* home = view ? view->homePage() : nullptr;
        QMenu* menu = home ? home->menu() : nullptr;
        if (!menu || !home->isVisible()) return;
        // The filter is installed once per menu; a new one appears when the home page has been
        // rebuilt.
        if (menu != menu_) {
            menu_ = menu;
            menu->installEventFilter(this);
        }
        postedAt_ = postedAt;
        // Time spent in the event queue. If that is 40 ms and the paint follows 25 ms later, the
        // line reads "menu-open-ms 65.0 queued-ms 40.0".
        queuedMs_ = msSince(postedAt);
        // Set before popup, so that even a paint during that call is caught.
        waiting_ = true;
        QWidget* button = menu->parentWidget();
        menu->popup(button ? button->mapToGlobal(QPoint(0, button->height())) : QPoint(0, 0));
    }

    QPointer<RestartableRoot> root_;
    QPointer<QMenu> menu_;
    Clock::time_point postedAt_;
    double queuedMs_ = 0;
    bool waiting_ = false;
    std::jthread ticker_;
};

}  // namespace

void installMenuLatencyProbe(RestartableRoot& root) {
    if (qEnvironmentVariableIntValue("BRENOX_PROBE_MENU") == 0) return;
    // The root owns the probe and deletes it, which also stops the thread.
    new MenuLatencyProbe(root);
}

}  // namespace brenox::app

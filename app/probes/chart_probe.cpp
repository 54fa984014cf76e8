/*
 * Once a second a timer owned by the root looks up the chart page, scrolls it into view and prints
 * two paint counters.
 */
#include "probes/chart_probe.h"

#include <QScrollArea>
#include <QTimer>
#include <cstdio>

#include "live/cards_page.h"
#include "live/live_view.h"
#include "shell/home_page.h"
#include "shell/main_view.h"
#include "shell/root.h"
#include "viz/chart_page.h"
#include "viz/dashboard.h"

namespace brenox::app {

void installChartProbe(RestartableRoot& root) {
    // Unset, zero or not a number all leave the probe off.
    if (qEnvironmentVariableIntValue("BRENOX_PROBE_CHARTS") == 0) return;
    auto* timer = new QTimer(&root);
    // Looked up afresh on each tick, as a restart may replace the views; a missing link skips that
    // tick.
    QObject::connect(timer, &QTimer::timeout, &root, [&root] {
        auto* view = root.mainView();
        auto* home = view ? view->homePage() : nullptr;
        auto* cards = home ? home->cardsPage() : nullptr;
        if (!cards || !cards->chartPage()) return;
        ChartPage* page = cards->chartPage();
        for (QWidget* w = page->parentWidget(); w; w = w->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
                // Only the nearest enclosing scroll area is moved.
                scroll->ensureWidgetVisible(page, 0, 0);
                break;
            }
        std::printf("chart-frames %llu gauge-paints %llu\n",
                    static_cast<unsigned long long>(page->drawnFrames()),
                    static_cast<unsigned long long>(cards->dashboard()->gaugePaints()));
        // Piped output is buffered, so without the flush lines would arrive late.
        std::fflush(stdout);
    });
    timer->start(1000);
}

}  // namespace brenox::app

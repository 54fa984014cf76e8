#pragma once

#include <QWidget>

#include "brenox/link/box_info.h"

class QLabel;

namespace brenox::app {

class ApplPort;
class LiveHub;

// The box card and the traffic counters of the live pipeline, refreshed on the hub's tick.
class LiveView : public QWidget {
    Q_OBJECT
public:
    LiveView(LiveHub* hub, QWidget* parent = nullptr);
    LiveHub* hub() const { return hub_; }
    QString stateText() const;
    QString recordsText() const;
    QString resyncText() const;

private:
    void refresh();
    void showBoxInfo(const link::BoxInfo& info);

    LiveHub* hub_;
    qint64 lastRefresh_ = 0;
    QLabel* state_;
    QLabel* standalone_;
    QLabel* mac_;
    QLabel* storage_;
    QLabel* hw_;
    QLabel* sw_;
    QLabel* records_;
    QLabel* rate_;
    QLabel* messages_;
    QLabel* resync_;
    QLabel* load_;
};

}  // namespace brenox::app

#pragma once

#include <QWidget>

#include "brenox/link/box_info.h"

class QLabel;

namespace brenox::app {

class ApplPort;
class LiveSession;

// The live view until the message cards page exists: box information and the counters of the
// receive path, refreshed twice a second.
class LiveView : public QWidget {
    Q_OBJECT
public:
    LiveView(ApplPort* port, QWidget* parent = nullptr);
    LiveSession* session() const { return session_; }
    QString recordsText() const;
    QString resyncText() const;

Q_SIGNALS:
    void boxInfoReceived(const brenox::link::BoxInfo& info);
    void restartRequested();

private:
    void refresh();
    void showBoxInfo(const link::BoxInfo& info);

    LiveSession* session_;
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
    std::uint64_t lastRecords_ = 0;
};

}  // namespace brenox::app

#pragma once

// The home page's end of the frame dispatcher: bus frames of the live session go through a
// FrameDispatcher built from the page's model and the settings' assignments; its events drive
// the icon panel and the bottom bar, its commands go to the port. One per live view.

#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>

#include "brenox/link/record_stream.h"
#include "brenox/live/dispatch_events.h"
#include "brenox/live/frame_dispatcher.h"

namespace brenox::app {

class ApplPort;
class MyHomePage;

class HomeDispatch : public QObject, public live::DispatchSink {
    Q_OBJECT
public:
    HomeDispatch(MyHomePage* page, ApplPort* port, QObject* parent);
    void onRecord(const link::FoundRecord& record);
    // The slots were changed: frames feed the new assignments from now on.
    void reloadAssignments();
    // [0, entry, state] from the bottom bar.
    void onBottomBarCommand(const QList<int>& list);

    void onHomeEvent(const live::HomeEvent& e) override;
    void onCommand(const std::string& command) override;

private:
    QPointer<MyHomePage> page_;
    QPointer<ApplPort> port_;
    std::unique_ptr<live::FrameDispatcher> dispatcher_;
};

}  // namespace brenox::app

#pragma once

// The home page frame: app bar with the actions this build offers, the connection picture, the
// live view, and marked places for the screens that come later. Owns the port.

#include <QPointer>
#include <QWidget>
#include <memory>

#include "brenox/db/view_model.h"

class QLabel;
class QToolButton;
class QCheckBox;
class QFrame;

namespace brenox::app {

class ApplPort;
class LiveView;

class MyHomePage : public QWidget {
    Q_OBJECT
public:
    explicit MyHomePage(QWidget* parent = nullptr);
    ~MyHomePage() override;

    ApplPort* port() const { return port_; }
    LiveView* liveView() const { return live_; }
    bool connected() const { return connected_; }
    // A network service shows traffic in place of a box.
    bool serverSubscribes() const { return subscribes_; }
    const std::shared_ptr<const db::ParameterCanObj>& model() const { return model_; }

    // Restarts the screen tree, first resetting the box when asked.
    void restartAppl(bool resetBox);

private:
    void buildAppBar();
    void connectPort();
    void onTransportReady();
    void refreshConnectIcon();
    void showLiveView();
    void obtainModel();

    ApplPort* port_ = nullptr;
    std::shared_ptr<const db::ParameterCanObj> model_;
    QPointer<LiveView> live_;
    QWidget* liveHost_ = nullptr;
    QFrame* cardsPlaceholder_ = nullptr;
    QToolButton* connectButton_ = nullptr;
    QToolButton* busButton_ = nullptr;
    QCheckBox* themeSwitch_ = nullptr;
    QLabel* welcomeHint_ = nullptr;
    bool connected_ = false;
    bool subscribes_ = false;
    bool restarting_ = false;
};

}  // namespace brenox::app

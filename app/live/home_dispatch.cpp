/*
 * Feeds bus frames and bottom bar presses into a core FrameDispatcher and carries its results back
 * out: events to the page, command strings to the port. The dispatcher is built once, in the
 * constructor, with this object as its sink. If the page has no model then, it stays null, and
 * later records, presses and reloads do nothing.
 */
#include "live/home_dispatch.h"

#include "app_services.h"
#include "brenox/live/assignments.h"
#include "brenox/settings/settings_store.h"
#include "link/appl_port.h"
#include "live/live_view.h"
#include "shell/home_page.h"

namespace brenox::app {

HomeDispatch::HomeDispatch(MyHomePage* page, ApplPort* port, QObject* parent)
    : QObject(parent), page_(page), port_(port) {
    const auto& model = page->model();
    if (!model) return;
    auto& store = AppServices::instance().settings();
    dispatcher_ = std::make_unique<live::FrameDispatcher>(
        model, live::DispatcherConfig::fromSettings(store, model->headers.size()),
        live::Assignments::fromSettings(store, *model), *this);
}

void HomeDispatch::onRecord(const link::FoundRecord& record) {
    if (dispatcher_) dispatcher_->onRecord(record);
}

void HomeDispatch::reloadAssignments() {
    if (!dispatcher_ || !page_ || !page_->model()) return;
    dispatcher_->setAssignments(
        live::Assignments::fromSettings(AppServices::instance().settings(), *page_->model()));
}

void HomeDispatch::onBottomBarCommand(const QList<int>& list) {
    // The size check covers index 2. Element 0 is not read: [0, 4, 1] becomes a press on entry 4
    // with state 1.
    if (dispatcher_ && list.size() >= 3) dispatcher_->onBottomBarPress(list[1], list[2]);
}

void HomeDispatch::onHomeEvent(const live::HomeEvent& e) {
    if (!page_) return;
    if (const auto* icon = std::get_if<live::IconEvent>(&e))
        page_->onIconEvent(icon->messageIndex, icon->fieldIndex, icon->buffer.span());
    else if (const auto* bar = std::get_if<live::BottomBarEvent>(&e))
        page_->updateBottomNav(bar->messageIndex, bar->buffer.span());
}

void HomeDispatch::onCommand(const std::string& command) {
    if (port_) port_->write(command);
}

}  // namespace brenox::app

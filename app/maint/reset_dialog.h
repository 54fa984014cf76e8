#pragma once

class QDialog;
class QWidget;

namespace brenox::app {

// The application reset: a dialog that cannot be answered ("Node Configuration:", a busy
// indicator, "reset all , please wait..."), 3 seconds after it is shown the local data are
// wiped and the screen tree restarts as on a first start. When a folder cannot be deleted the
// dialog says so, offers "close", and nothing restarts.
QDialog* showApplicationReset(QWidget* screen);

}  // namespace brenox::app

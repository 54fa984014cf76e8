#pragma once

#include <functional>

class QDialog;
class QWidget;

namespace brenox::app {

struct AppServices;
class ThemeSwitcher;

// The application reset: a dialog that cannot be answered ("Node Configuration:", a busy
// indicator, "reset all , please wait..."), 3 seconds after it is shown the local data are
// wiped and the screen tree restarts as on a first start. When a folder cannot be deleted the
// dialog says so, offers "close", and nothing restarts. `themes` may be null (light).
QDialog* showApplicationReset(QWidget* screen, AppServices& services, const ThemeSwitcher* themes,
                              std::function<void()> restart);

}  // namespace brenox::app

#pragma once

// What every screen of one screen tree is handed from above: the application context, the theme
// holder, the restart of the tree and the holder of the bus database read for it.

#include <functional>

namespace brenox::db {
class ClassIdsObj;
}

namespace brenox::app {

struct AppServices;
class ThemeSwitcher;

struct ShellContext {
    AppServices& services;
    ThemeSwitcher* themes = nullptr;
    // Discards the screen tree and builds it again (from the event loop).
    std::function<void()> restart;
    db::ClassIdsObj& databases;
};

}  // namespace brenox::app

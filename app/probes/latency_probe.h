#pragma once

// Bench support, off unless BRENOX_PROBE_MENU=1: every few seconds another thread asks the UI
// thread to open the home page's menu, as a click would, and "menu-open-ms N" on standard output
// tells how long it took until the menu was painted.

namespace brenox::app {

class RestartableRoot;

// Starts the probe when the environment asks for it; it lives as long as `root`.
void installMenuLatencyProbe(RestartableRoot& root);

}  // namespace brenox::app

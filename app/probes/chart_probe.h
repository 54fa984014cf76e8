#pragma once

// Bench support, off unless BRENOX_PROBE_CHARTS=1: keeps the chart page in view and writes once
// a second "chart-frames F gauge-paints G" on standard output, the paint events of the charts
// and of the gauges so far.

namespace brenox::app {

class RestartableRoot;

// Starts the probe when the environment asks for it; it lives as long as `root`.
void installChartProbe(RestartableRoot& root);

}  // namespace brenox::app

#pragma once

// The message cards page: header, strip height and go-to row, the card strip, the places of the
// diagnostics view, the chart page and the dashboard, and the "Signals Counter :" grid. It draws the live
// hub's card state on the hub's repaint tick; it never touches bytes itself.

#include <QFrame>
#include <QPointer>
#include <array>

#include "live/card_editor.h"
#include "viz/hero_chart_widget.h"

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace brenox::app {

class LiveHub;
class CardStrip;
class ParameterDiagnose;
class DiagnoseServiceWidget;
class HoldButton;
class ChartPage;
class DashBoard;

class CardsPage : public QFrame {
    Q_OBJECT
public:
    // With `diag`, the diagnostics place holds the UDS service catalogue.
    CardsPage(LiveHub* hub, QWidget* parent, ParameterDiagnose* diag = nullptr);

    CardStrip* strip() const { return strip_; }
    DiagnoseServiceWidget* diagnostics() const { return diagnostics_; }
    QLabel* header() const { return header_; }
    QLabel* cellLabel(int cell) const { return cellLabels_[std::size_t(cell)]; }
    QLabel* cellCounts(int cell) const { return cellCounts_[std::size_t(cell)]; }
    HoldButton* cell(int c) const { return cells_[std::size_t(c)]; }
    HoldButton* minusButton() const { return minus_; }
    HoldButton* plusButton() const { return plus_; }
    QToolButton* physicalSwitch() const { return physicalSwitch_; }
    ChartPage* chartPage() const { return charts_; }
    DashBoard* dashboard() const { return dashboard_; }
    // The value chart of a cell, while open.
    HeroChartWidget* valueChart() const { return valueChart_; }
    // The dialogs, while open.
    CardEditor* editor() const { return editor_; }
    GoToCardDialog* goToDialog() const { return goTo_; }

    void openEditor(int card);
    void openGoTo();
    void cellTapped(int cell);
    void cellLongPressed(int cell);
    void clearCell(int cell);
    // Re-reads the grid's labels after the assignments changed.
    void refreshGrid();
    // Builds the chart page and the dashboard again from the slots.
    void rebuildViews();

Q_SIGNALS:
    void toast(const QString& text, int seconds);
    void openAssignment(const QString& title, const QString& slotKey, const QString& listName);
    void copiedToTransmit(const QString& data, const QString& identifier);
    // A view emptied a slot itself (the chart page's remove).
    void assignmentsChanged();

private:
    void onTick();
    void applyStripHeight();
    void showHeader();

    QPointer<LiveHub> hub_;
    QLabel* header_;
    HoldButton* minus_;
    HoldButton* plus_;
    CardStrip* strip_;
    QToolButton* physicalSwitch_;
    DiagnoseServiceWidget* diagnostics_ = nullptr;
    std::array<HoldButton*, 6> cells_{};
    std::array<QLabel*, 6> cellLabels_{};
    std::array<QLabel*, 6> cellCounts_{};
    QPointer<CardEditor> editor_;
    QPointer<GoToCardDialog> goTo_;
    QPointer<HeroChartWidget> valueChart_;
    ChartPage* charts_ = nullptr;
    DashBoard* dashboard_ = nullptr;
    QVBoxLayout* views_ = nullptr;
    int ticks_ = 0;
};

}  // namespace brenox::app

#pragma once

// The home page's paged indicator icon panel: draws what the core state gives and turns gestures
// into the core's rules. Its grid takes as many columns as its width holds, so it never forces
// the column it sits in to grow.

#include <QFrame>
#include <QList>
#include <QString>
#include <string>

#include "brenox/viz/indicators.h"

class QGridLayout;
class QLabel;
class QSlider;
class QVariantAnimation;

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::app {

class DigitalNumber;
class PageDots;

class IconPanel : public QFrame {
    Q_OBJECT
public:
    IconPanel(viz::IconPanelState& state, settings::SettingsStore& store,
              QWidget* parent = nullptr);
    void setContext(bool hasModel, std::string variant, std::string channel);
    void setColumnsMode(int mode);
    int perPage() const { return perPage_; }
    int page() const { return page_; }
    int columns() const { return columns_; }
    // Shows a page: the page slides in and the dots move, both over 500 ms with an ease curve.
    void setPage(int page);
    bool pageMoving() const;
    PageDots* dots() const { return dots_; }
    // Redraws the icons from the state.
    void refresh();
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void message(const QString& text);
    void openAssignment(const QString& title, const QString& slotKey, const QString& listName);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void relayout();
    QWidget* makeTile(int slot);
    int columnsFor(int width) const;
    void placeTiles();

    viz::IconPanelState& state_;
    settings::SettingsStore& store_;
    bool hasModel_ = false;
    std::string variant_ = "CAN Variant", channel_ = "channel0";
    int columnsMode_ = 4;
    int perPage_ = 6;
    int page_ = 0;
    int columns_ = 0;
    QLayout* head_;
    QLabel* header_;
    QSlider* slider_;
    QWidget* pageWidget_;
    QGridLayout* grid_;
    PageDots* dots_;
    QVariantAnimation* slide_;
    QList<QWidget*> tiles_;
    // What refresh() redraws on each tile of tiles_, in the same order.
    struct TileParts {
        int slot;
        QLabel* led;
        QLabel* text;
        DigitalNumber* value;
        DigitalNumber* counter;
    };
    QList<TileParts> parts_;
};

}  // namespace brenox::app

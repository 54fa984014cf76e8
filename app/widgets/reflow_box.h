#pragma once

// A row of widgets that stacks them when its width is too small for them side by side, so a
// narrow column never has to grow wider than its pane.

#include <QWidget>

class QBoxLayout;

namespace brenox::app {

// The width a layout will not go below for `w` (what Qt's layouts use).
int layoutMinimumWidth(const QWidget* w);

class ReflowBox : public QWidget {
    Q_OBJECT
public:
    explicit ReflowBox(int spacing, QWidget* parent = nullptr);
    void addWidget(QWidget* w, int stretch = 0);
    // Side by side only from this width on (besides the children's minimum widths), for
    // children that look cramped at their minimum.
    void setSideBySideWidth(int width) { sideBySideWidth_ = width; }
    bool stacked() const;
    // As wide as the widest child: the row stacks rather than forcing its width.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void choose(int width);

    QBoxLayout* box_;
    int sideBySideWidth_ = 0;
};

}  // namespace brenox::app

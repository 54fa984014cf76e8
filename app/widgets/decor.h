#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

class QVariantAnimation;

namespace brenox::app {

// The application icon, drawn (no image file to ship or lose).
QPixmap applicationIcon(int size);

// The icon stretched to its widget, easing to a new size over 750 ms.
class ApplicationLogo : public QWidget {
    Q_OBJECT
public:
    explicit ApplicationLogo(int size, QWidget* parent = nullptr);
    void resizeLogo(int size);
    QSize sizeHint() const override { return {side_, side_}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int side_;
    QVariantAnimation* anim_;
};

// A line of width 3 at half height that grows from the left edge to the full width over 4 s
// and shrinks back over 4 s, for ever.
class LineAnimated : public QWidget {
    Q_OBJECT
public:
    explicit LineAnimated(QColor color, QWidget* parent = nullptr);
    double value() const { return value_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor color_;
    double value_ = 0.0;
};

}  // namespace brenox::app

#pragma once

// The drawn display elements of the dashboard and the icon strip: speedometer, ring gauge and
// seven-segment digits, painted with QPainter so that they stay sharp at any pixel ratio. A
// gauge repaints only when its value changed.

#include <QColor>
#include <QWidget>
#include <array>

namespace brenox::app {

class SpeedometerAppl : public QWidget {
    Q_OBJECT
public:
    SpeedometerAppl(QColor colour, double maximum, QWidget* parent = nullptr);
    // False (and no repaint) when the value is the one shown.
    bool setValue(double value);
    double value() const { return value_; }
    double maximum() const { return maximum_; }
    quint64 paints() const { return paints_; }
    QSize sizeHint() const override { return {180, 180}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return w; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QColor colour_;
    double maximum_;
    double value_ = 0;
    quint64 paints_ = 0;
};

class KdgaugeviewAppl : public QWidget {
    Q_OBJECT
public:
    KdgaugeviewAppl(double maximum, QWidget* parent = nullptr);
    bool setValue(double value);
    double value() const { return value_; }
    // The colour the value arc is drawn in.
    QColor valueColour() const;
    quint64 paints() const { return paints_; }
    QSize sizeHint() const override { return {180, 180}; }

    static constexpr std::array<double, 3> kStops = {40, 80, 100};

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    double maximum_;
    double value_ = 0;
    quint64 paints_ = 0;
};

// An integer as seven-segment digits (at least two) of height x. Without a colour of its own
// (an invalid QColor) it draws in the text colour of the theme in force.
class DigitalNumber : public QWidget {
    Q_OBJECT
public:
    DigitalNumber(qint64 value, int height, QColor colour, QWidget* parent = nullptr);
    // The colour the digits are drawn in now.
    QColor colour() const;
    void setValue(qint64 value);
    qint64 value() const { return value_; }
    // The digits drawn, as text ("07").
    QString digits() const;
    void setColour(QColor colour);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    qint64 value_;
    int height_;
    QColor colour_;
};

class DigitalColon : public QWidget {
    Q_OBJECT
public:
    DigitalColon(int height, QColor colour, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {height_ / 4, height_}; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int height_;
    QColor colour_;
};

}  // namespace brenox::app

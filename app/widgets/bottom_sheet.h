#pragma once

// The draggable bottom sheet of the narrow layout: an overlay anchored to the bottom of its host,
// with a handle on top. Its height is kept as a share of the host's height: at least
// `minimumFraction`, at most all of it.

#include <QFrame>

class QVBoxLayout;

namespace brenox::app {

class BottomSheet : public QFrame {
    Q_OBJECT
public:
    BottomSheet(double minimumFraction, QWidget* host);
    // Moves `content` into the sheet (below the handle); takeContent hands it back unparented
    // from the sheet's layout, state intact.
    void setContent(QWidget* content);
    QWidget* takeContent();
    QWidget* content() const { return content_; }
    QWidget* handle() const { return handle_; }
    int minimumSheetHeight() const;
    // Clamped between the minimum and the host's height.
    void setSheetHeight(int height);
    double fraction() const { return fraction_; }

Q_SIGNALS:
    // The sheet's share of the host's height after a change.
    void extentChanged(double fraction);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void place();

    QWidget* host_;
    QWidget* handle_;
    QVBoxLayout* box_;
    QWidget* content_ = nullptr;
    double minimum_;
    double fraction_;
    bool dragging_ = false;
    double pressY_ = 0;
    int pressHeight_ = 0;
};

}  // namespace brenox::app

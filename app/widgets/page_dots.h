#pragma once

// The dots under the icon pages: one per page, the current one filled. The filled dot glides to
// a new page with an ease curve; a click on a dot asks for its page.

#include <QWidget>

class QVariantAnimation;

namespace brenox::app {

class PageDots : public QWidget {
    Q_OBJECT
public:
    explicit PageDots(QWidget* parent = nullptr);
    void setCount(int count);
    int count() const { return count_; }
    // Moves the filled dot to `page`, animated unless `animate` is false.
    void moveTo(int page, bool animate);
    int current() const { return current_; }
    // Where the filled dot is drawn, in pages (between two pages while it moves).
    double position() const { return position_; }
    bool moving() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void pageClicked(int page);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    double dotX(double page) const;

    int count_ = 1;
    int current_ = 0;
    double position_ = 0;
    QVariantAnimation* anim_;
};

}  // namespace brenox::app

/*
 * Keeps its children in one box layout and, on each resize, picks a row or a column by comparing
 * the new width with what the visible children need side by side. The reported minimum width is
 * that of the widest child, not the sum, or a parent layout could not make the box narrow enough
 * to stack.
 */
#include "widgets/reflow_box.h"

#include <QBoxLayout>
#include <QResizeEvent>
#include <algorithm>

namespace brenox::app {

int layoutMinimumWidth(const QWidget* w) {
    // An explicit minimum wins over the size policy; a child that may not shrink needs its full
    // size hint.
    if (w->minimumWidth() > 0) return w->minimumWidth();
    auto policy = w->sizePolicy().horizontalPolicy();
    if (policy == QSizePolicy::Ignored) return 0;
    if (policy & QSizePolicy::ShrinkFlag) return std::max(0, w->minimumSizeHint().width());
    return std::max(w->sizeHint().width(), w->minimumSizeHint().width());
}

ReflowBox::ReflowBox(int spacing, QWidget* parent)
    : QWidget(parent), box_(new QBoxLayout(QBoxLayout::LeftToRight, this)) {
    box_->setContentsMargins(0, 0, 0, 0);
    box_->setSpacing(spacing);
}

void ReflowBox::addWidget(QWidget* w, int stretch) { box_->addWidget(w, stretch); }

bool ReflowBox::stacked() const { return box_->direction() == QBoxLayout::TopToBottom; }

QSize ReflowBox::minimumSizeHint() const {
    int width = 0;
    for (int i = 0; i < box_->count(); ++i)
        if (auto* w = box_->itemAt(i)->widget(); w && !w->isHidden())
            width = std::max(width, layoutMinimumWidth(w));
    return {width, box_->minimumSize().height()};
}

void ReflowBox::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    choose(e->size().width());
}

void ReflowBox::choose(int width) {
    int sideBySide = 0, shown = 0;
    for (int i = 0; i < box_->count(); ++i)
        if (auto* w = box_->itemAt(i)->widget(); w && !w->isHidden()) {
            sideBySide += layoutMinimumWidth(w);
            ++shown;
        }
    // Gaps count only between shown children: minimums of 100 and 120 with spacing 8 need 228, so
    // a width of 227 stacks.
    sideBySide += std::max(0, shown - 1) * box_->spacing();
    sideBySide = std::max(sideBySide, sideBySideWidth_);
    auto direction = width >= sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (direction == box_->direction()) return;
    box_->setDirection(direction);
    // The minimum height comes from the layout's direction, so parents have to ask again after a
    // flip.
    updateGeometry();
}

}  // namespace brenox::app

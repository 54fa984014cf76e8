#pragma once

// The trace grid on Qt's model/view: a table model over the trace model's grid rows (15 per
// page, texts made for the shown page only), a delegate that draws change marks bold in the
// theme's primary colour, and the grid widget with its filter row, page selector and loading
// indicator. UI thread.

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QWidget>
#include <memory>
#include <vector>

#include "brenox/live/trace_grid_view.h"
#include "brenox/live/trace_model.h"

class QTableView;
class QLabel;
class QToolButton;
class QLineEdit;
class QProgressBar;
class QSpinBox;

namespace brenox::app {

class TraceGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The cell text with its "**" change marks, for the delegate.
    static constexpr int kMarkedTextRole = Qt::UserRole + 1;

    TraceGridModel(bool lin, QObject* parent = nullptr);

    void setTraceModel(std::shared_ptr<live::TraceModel> model);
    live::TraceModel* traceModel() const { return model_.get(); }
    live::TraceGridView& view() { return view_; }
    const std::vector<live::GridColumn>& columns() const { return columns_; }
    int columnOf(live::GridColumnId id) const;

    // Takes the trace model's grid again (after a refresh, a filter or a page change).
    void reload();
    void setPage(std::size_t page);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    // The per-identifier view is ordered by the trace model, the chronological view here.
    void sort(int column, Qt::SortOrder order) override;
    void clearSort();

Q_SIGNALS:
    void reloaded();

private:
    std::shared_ptr<live::TraceModel> model_;
    live::TraceGridView view_;
    std::vector<live::GridColumn> columns_;
    std::vector<live::GridRow> page_;  // the shown page's rows
};

class MarkDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

class TraceGrid : public QWidget {
    Q_OBJECT
public:
    TraceGrid(bool lin, QWidget* parent = nullptr);

    TraceGridModel* model() const { return model_; }
    QTableView* table() const { return table_; }
    QWidget* filterRow() const { return filterRow_; }
    QLineEdit* filterField(live::GridColumnId id) const;
    QSpinBox* pageSelector() const { return page_; }
    QProgressBar* loadingIndicator() const { return loading_; }

    void setFilterRowVisible(bool visible);
    void setLoading(bool loading, int permille = -1);
    // Which of the two time and two data columns shows.
    void showAlternatives(bool deltaTime, bool ascii);
    void setDataColumnWidth(int width);
    // Sets a column filter as the filter row does.
    void setColumnFilter(live::GridColumnId id, live::ColumnFilterSpec filter);
    void firstPage();

Q_SIGNALS:
    // The width of the visible data column after the user resized it.
    void dataColumnResized(int width);
    // The last active column filter was cleared.
    void filtersCleared();
    void filtersChanged();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void placeFilterFields();
    void showPageBar();
    void columnMenu(const QPoint& at);

    TraceGridModel* model_;
    QTableView* table_;
    QWidget* filterRow_;
    std::vector<QWidget*> filterCells_;
    std::vector<QLineEdit*> filterFields_;
    std::vector<QToolButton*> filterKinds_;
    QSpinBox* page_;
    QLabel* pageCount_;
    QProgressBar* loading_;
    bool deltaTime_ = false;
    bool ascii_ = false;
};

}  // namespace brenox::app

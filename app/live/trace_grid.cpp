/*
 * Shows the frames of a trace model as a paged table with column filters, sorting and highlighted
 * bytes. The model lets its grid view order and filter the trace rows, then copies one page of
 * them for the table to read. Clicks, filter edits and page changes alter that view or the trace
 * model and end in a reload, whose signal updates the page bar. Marks travel inside the cell text
 * as "**", stripped for plain display and turned into bold by the delegate. The filter fields lie
 * outside the table and are moved by hand to follow its header.
 */
#include "live/trace_grid.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace brenox::app {

namespace {

QString qs(std::string_view s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

// Only four grid columns have a counterpart in the trace model. Any other, such as the data
// column, gives none.
live::SortColumn modelSortColumn(live::GridColumnId id) {
    switch (id) {
        case live::GridColumnId::dlc:
            return live::SortColumn::dl;
        case live::GridColumnId::deltaTime:
            return live::SortColumn::deltaTime;
        case live::GridColumnId::time:
            return live::SortColumn::time;
        case live::GridColumnId::messageId:
            return live::SortColumn::messageId;
        default:
            return live::SortColumn::none;
    }
}

// The glyph of a filter kind on its button.
QString kindGlyph(live::FilterKind k) {
    using K = live::FilterKind;
    switch (k) {
        case K::contains:
            return QStringLiteral("\u2248");
        case K::equals:
            return QStringLiteral("=");
        case K::startsWith:
            return QStringLiteral("a\u2026");
        case K::endsWith:
            return QStringLiteral("\u2026a");
        case K::greaterThan:
            return QStringLiteral(">");
        case K::greaterOrEqual:
            return QStringLiteral("\u2265");
        case K::lessThan:
            return QStringLiteral("<");
        case K::lessOrEqual:
            return QStringLiteral("\u2264");
        case K::emptyContents:
            return QStringLiteral("\u2205");
        case K::commaSeparatedContains:
            return QStringLiteral(",");
    }
    // Reached by a kind that has no case above; its button then shows no glyph.
    return {};
}

// Relative luminance of an sRGB colour: each channel is made linear, then weighted by how bright
// it looks. Black gives 0, white 1, and a mid grey of 0.5 only about 0.21, so it counts as dark
// below.
double luminance(const QColor& c) {
    auto lin = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

// The theme's primary colour (the palette's link colour), darkened or lightened until bold text
// in it reads on the grid's background: a pale accent on white would hide the marks.
QColor readablePrimary(const QPalette& palette) {
    QColor c = palette.color(QPalette::Link);
    const QColor base = palette.color(QPalette::Base);
    const bool darkBase = luminance(base) < 0.5;
    // Contrast ratio from 1 for equal luminance to 21 for black on white: (1 + 0.05) / (0 + 0.05).
    // Taking the larger value on top makes the order of the two colours irrelevant.
    auto contrast = [&](const QColor& a) {
        const double x = luminance(a), y = luminance(base);
        return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
    };
    // On white, a ratio of 4.5 needs a luminance of about 0.183 or less. The step limit matters
    // because lighter() scales the brightness and leaves pure black black, so the ratio might
    // never be reached.
    for (int i = 0; i < 12 && contrast(c) < 4.5; ++i) c = darkBase ? c.lighter(115) : c.darker(120);
    return c;
}

// One line per row: a CAN FD frame of 64 bytes would otherwise need a row seven lines high.
constexpr int kRowHeight = 30;
constexpr qsizetype kTooltipBytesPerLine = 16;

// The whole data of a long frame, 16 bytes a line after their offset; none for a short one,
// whose cell shows it all.
QVariant bytesTooltip(const QString& cell) {
    const QStringList bytes = cell.split(QLatin1Char('-'));
    // Up to 8 bytes give an invalid QVariant, which means no tooltip. With 20 bytes there are two
    // lines, the first with 16 bytes at offset 0 and the second with the remaining 4 at offset 16;
    // mid() stops at the end of the list.
    if (bytes.size() <= 8) return {};
    QStringList lines;
    for (qsizetype i = 0; i < bytes.size(); i += kTooltipBytesPerLine)
        lines << QStringLiteral("%1: %2").arg(i, 2).arg(
            bytes.mid(i, kTooltipBytesPerLine).join(QLatin1Char(' ')));
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

TraceGridModel::TraceGridModel(bool lin, QObject* parent)
    : QAbstractTableModel(parent), columns_(live::gridColumns(lin)) {}

// Shares ownership of the trace model. Null is allowed and empties the table, while the grid view
// object with its settings is kept.
void TraceGridModel::setTraceModel(std::shared_ptr<live::TraceModel> model) {
    model_ = std::move(model);
    reload();
}

// Returns -1 for an id that is not among the columns, so callers must test the result before using
// it as an index.
int TraceGridModel::columnOf(live::GridColumnId id) const {
    for (std::size_t c = 0; c < columns_.size(); ++c)
        if (columns_[c].id == id) return int(c);
    return -1;
}

// Rebuilds the rows from the trace model and is the last step of every change to filter, sort or
// page. The work is done between the begin and end of a model reset, so the table never reads a
// half-filled page.
void TraceGridModel::reload() {
    beginResetModel();
    page_.clear();
    if (model_) {
        const auto& grid = model_->grid();
        view_.rebuild(grid, model_->options().row, !model_->options().perIdentifier);
        const std::size_t begin = view_.pageBegin();
        // order() maps places in the sorted and filtered sequence to grid rows. If the page begins
        // at 100 and order()[102] is 7, the third row shown is grid[7].
        for (std::size_t r = 0; r < view_.pageRows(); ++r)
            page_.push_back(live::gridRow(grid[view_.order()[begin + r]], model_->options().row));
    } else {
        view_.rebuild({}, {}, false);
    }
    endResetModel();
    // Emitted after the reset has ended, so listeners such as the page bar already see the new
    // page and page count.
    Q_EMIT reloaded();
}

// Pages count from 0 here. The reload is needed because page_ holds copies of the current page's
// rows only.
void TraceGridModel::setPage(std::size_t page) {
    view_.setPage(page);
    reload();
}

// Counts the rows of the current page, not of the whole trace. A valid parent has no children, as
// a table model must report.
int TraceGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(page_.size());
}

int TraceGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant TraceGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(page_.size())) return {};
    const live::GridRow& row = page_[std::size_t(index.row())];
    const live::GridColumn& col = columns_[std::size_t(index.column())];
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromLatin1(live::withoutMarks(live::cellText(row, col.id)));
        // The text with its "**" marks, for MarkDelegate; the display role gives the same text
        // without them.
        case kMarkedTextRole:
            return qs(live::cellText(row, col.id));
        // The row header sizes rows to their contents, so this hint sets the row height without
        // the cell text being measured.
        case Qt::SizeHintRole:
            return QSize(col.width, kRowHeight);
        case Qt::ToolTipRole:
            if (col.id == live::GridColumnId::data || col.id == live::GridColumnId::ascii)
                return bytesTooltip(
                    QString::fromLatin1(live::withoutMarks(live::cellText(row, col.id))));
            return {};
        case Qt::TextAlignmentRole:
            return int((col.numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        default:
            return {};
    }
}

QVariant TraceGridModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= int(columns_.size()))
        return QAbstractTableModel::headerData(section, o, role);
    return qs(columns_[std::size_t(section)].title);
}

// Qt uses column -1 for "no sorting", which is turned away here along with a missing trace model.
// With one row per identifier the trace model is sorted too, and it must refresh before reload()
// reads its grid.
void TraceGridModel::sort(int column, Qt::SortOrder order) {
    if (!model_ || column < 0 || column >= int(columns_.size())) return;
    const live::GridColumnId id = columns_[std::size_t(column)].id;
    const bool ascending = order == Qt::AscendingOrder;
    view_.setSort(id, true, ascending);
    if (model_->options().perIdentifier) {
        model_->setSort(modelSortColumn(id),
                        ascending ? live::SortOrder::ascending : live::SortOrder::descending);
        model_->refresh(false);
    }
    reload();
}

// Only drops the sort settings. The rows on screen keep their order until the caller reloads, as
// the header's click handler does.
void TraceGridModel::clearSort() {
    view_.clearSort();
    if (model_) model_->setSort(live::SortColumn::none, live::SortOrder::none);
}

void MarkDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    // Cells without marks take the standard path; the rest of the method replaces only the text
    // drawing for marked ones.
    const QString marked = index.data(TraceGridModel::kMarkedTextRole).toString();
    if (!marked.contains(QLatin1String("**"))) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The cell's background as usual, then the text with its marked parts bold in the primary
    // colour (the palette's link colour follows the theme's primary colour).
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Cleared after initStyleOption(), which fills the text in from the model. The style then
    // draws background and selection only, and the text is not painted twice.
    opt.text.clear();
    const QWidget* w = option.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);

    // The identifier cell is bold as a whole; in the data cell each byte followed by "**".
    const bool whole = marked.endsWith(QLatin1String("**")) &&
                       marked.count(QLatin1String("**")) == 1 && !marked.contains(QLatin1Char('-'));
    QString plain;
    QList<QTextLayout::FormatRange> ranges;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setForeground(readablePrimary(option.palette));
    // Takes the marks out while noting where the bold parts land in the plain text. "11-22**-33"
    // becomes "11-22-33" with one range at 3, length 2: start is the length of `plain` before the
    // part is added, and chop(2) keeps the marks out of the count.
    const QStringList parts = marked.split(QLatin1Char('-'));
    for (int i = 0; i < parts.size(); ++i) {
        if (i) plain += QLatin1Char('-');
        QString p = parts[i];
        const bool on = p.endsWith(QLatin1String("**"));
        if (on) p.chop(2);
        if (on || whole) ranges.push_back({int(plain.size()), int(p.size()), bold});
        plain += p;
    }
    if (whole) ranges = {{0, int(plain.size()), bold}};
    const QRect r =
        style->subElementRect(QStyle::SE_ItemViewItemText, &opt, w).adjusted(2, 0, -2, 0);
    // Too long for the cell: cut it with an ellipsis as the unmarked cells are (measured bold,
    // so the marked bytes fit as well).
    QFont boldFont = opt.font;
    boldFont.setBold(true);
    const QFontMetrics fm(boldFont);
    if (fm.horizontalAdvance(plain) > r.width()) {
        const QString ellipsis(QChar(0x2026));
        const int room = r.width() - fm.horizontalAdvance(ellipsis);
        int lo = 0, hi = int(plain.size());
        // Binary search for the longest prefix that fits beside the ellipsis. mid is rounded up so
        // that the search moves on: with lo 3 and hi 4, rounding down would test 3 again for ever.
        // If not even the ellipsis fits, lo stays 0.
        while (lo < hi) {
            const int mid = (lo + hi + 1) / 2;
            if (fm.horizontalAdvance(plain.left(mid)) <= room)
                lo = mid;
            else
                hi = mid - 1;
        }
        plain = plain.left(lo) + ellipsis;
        // Ranges were measured on the full text and must not reach past the cut. With lo 7, a
        // range at 6 of length 2 shrinks to 1, and one at 9 becomes 0; the ellipsis itself stays
        // unmarked.
        for (auto& range : ranges)
            range.length = std::max(0, std::min(range.length, lo - range.start));
    }
    QTextLayout layout(plain, opt.font);
    layout.setFormats(ranges);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(r.width());
    layout.endLayout();
    // The clip and pen set here would otherwise carry over to the next cell, which is painted with
    // the same painter.
    painter->save();
    painter->setClipRect(r);
    painter->setPen(option.palette.color(QPalette::Text));
    const qreal y = r.top() + (r.height() - line.height()) / 2;
    layout.draw(painter, QPointF(r.left(), y));
    painter->restore();
}

// Builds the loading bar, filter row, table and page bar from top to bottom, then connects them.
// The filter cells are created in the order of the model's columns, and other methods rely on
// that.
TraceGrid::TraceGrid(bool lin, QWidget* parent) : QWidget(parent) {
    setObjectName("traceGrid");
    model_ = new TraceGridModel(lin, this);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);

    loading_ = new QProgressBar(this);
    loading_->setObjectName("traceLoading");
    // A range of 0 to 0 makes the bar show a running "busy" animation in place of a share done.
    loading_->setRange(0, 0);
    loading_->setMaximumHeight(6);
    loading_->setTextVisible(false);
    loading_->hide();
    v->addWidget(loading_);

    // Has no layout on purpose of its cells' positions: placeFilterFields() sets each geometry to
    // match the header section below it.
    filterRow_ = new QWidget(this);
    filterRow_->setObjectName("traceFilterRow");
    filterRow_->setFixedHeight(30);
    v->addWidget(filterRow_);

    table_ = new QTableView(this);
    table_->setObjectName("traceTable");
    table_->setModel(model_);
    // The view does not take ownership of a delegate, so the table is made its parent.
    table_->setItemDelegate(new MarkDelegate(table_));
    // With sorting enabled the view would sort by itself on a header click and know only two
    // states; the handler further down cycles through three.
    table_->setSortingEnabled(false);
    table_->horizontalHeader()->setSortIndicatorShown(true);
    table_->horizontalHeader()->setSectionsClickable(true);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    table_->horizontalHeader()->setToolTip(QStringLiteral("right click to hide or show columns"));
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    v->addWidget(table_, 1);

    const auto& cols = model_->columns();
    for (std::size_t c = 0; c < cols.size(); ++c) {
        table_->setColumnWidth(int(c), cols[c].width);
        auto* cell = new QWidget(filterRow_);
        auto* h = new QHBoxLayout(cell);
        h->setContentsMargins(1, 1, 1, 1);
        h->setSpacing(1);
        auto* kind = new QToolButton(cell);
        kind->setObjectName(QStringLiteral("filterKind_%1").arg(qs(cols[c].key)));
        kind->setText(kindGlyph(live::FilterKind::contains));
        kind->setToolTip(qs(live::filterKindName(live::FilterKind::contains)));
        kind->setPopupMode(QToolButton::InstantPopup);
        kind->setAutoRaise(true);
        auto* menu = new QMenu(kind);
        const live::GridColumnId id = cols[c].id;
        auto* field = new QLineEdit(cell);
        field->setObjectName(QStringLiteral("filter_%1").arg(qs(cols[c].key)));
        field->setClearButtonEnabled(true);
        for (live::FilterKind k : live::kFilterKinds) {
            // Choosing a kind replaces the column's whole filter, so the text already typed is
            // read from the field and passed along.
            menu->addAction(qs(live::filterKindName(k)), this, [this, id, k, kind, field] {
                kind->setText(kindGlyph(k));
                kind->setToolTip(qs(live::filterKindName(k)));
                setColumnFilter(id, {k, field->text().toStdString()});
            });
        }
        kind->setMenu(menu);
        connect(field, &QLineEdit::textChanged, this, [this, id](const QString& text) {
            // Starts from the column's current filter so that typing changes the text and keeps
            // the chosen kind.
            live::ColumnFilterSpec f = model_->view().filter(id);
            f.text = text.toStdString();
            setColumnFilter(id, f);
        });
        h->addWidget(kind);
        h->addWidget(field, 1);
        // The three lists run parallel to the model's columns: entry c of each belongs to column
        // c.
        filterCells_.push_back(cell);
        filterFields_.push_back(field);
        filterKinds_.push_back(kind);
    }
    filterRow_->hide();

    auto* pageBar = new QHBoxLayout;
    pageBar->addStretch(1);
    auto* prev = new QToolButton(this);
    prev->setObjectName("tracePagePrev");
    prev->setText(QStringLiteral("\u2039"));
    prev->setAutoRaise(true);
    auto* next = new QToolButton(this);
    next->setObjectName("tracePageNext");
    next->setText(QStringLiteral("\u203A"));
    next->setAutoRaise(true);
    auto* pageLabel = new QLabel(QStringLiteral("Page"), this);
    pageLabel->setObjectName("muted");
    page_ = new QSpinBox(this);
    page_->setObjectName("tracePage");
    page_->setRange(1, 1);
    pageCount_ = new QLabel(QStringLiteral("of 1"), this);
    pageCount_->setObjectName("muted");
    pageBar->addWidget(prev);
    pageBar->addWidget(pageLabel);
    pageBar->addWidget(page_);
    pageBar->addWidget(pageCount_);
    pageBar->addWidget(next);
    v->addLayout(pageBar);
    // The spin box clamps to its range, so on the first page this sets 1 again, no signal follows
    // and nothing reloads.
    connect(prev, &QToolButton::clicked, this, [this] { page_->setValue(page_->value() - 1); });
    connect(next, &QToolButton::clicked, this, [this] { page_->setValue(page_->value() + 1); });
    // The box counts pages from 1 and the view from 0, so 3 in the box asks for page 2. The
    // comparison avoids a reload when that page is already showing.
    connect(page_, &QSpinBox::valueChanged, this, [this](int p) {
        if (std::size_t(p - 1) != model_->view().page()) model_->setPage(std::size_t(p - 1));
    });
    connect(model_, &TraceGridModel::reloaded, this, &TraceGrid::showPageBar);

    auto* header = table_->horizontalHeader();
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        // Unsorted, ascending, descending, and round again.
        auto& view = model_->view();
        // Three clicks on one column give ascending, descending and unsorted; a click on another
        // column starts again at ascending, whatever the old one had.
        const bool same = view.sorted() && model_->columnOf(view.sortColumn()) == section;
        if (same && !view.ascending()) {
            model_->clearSort();
            table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
            if (model_->traceModel() && model_->traceModel()->options().perIdentifier)
                model_->traceModel()->refresh(false);
            // clearSort() does not reload, so it is done here, after the trace model has had the
            // chance to refresh its rows.
            model_->reload();
            return;
        }
        const Qt::SortOrder order = same ? Qt::DescendingOrder : Qt::AscendingOrder;
        table_->horizontalHeader()->setSortIndicator(section, order);
        model_->sort(section, order);
    });
    // The filter cells follow each resize. The new width is passed on only for whichever of the
    // data and ascii columns is the chosen alternative.
    connect(header, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        placeFilterFields();
        const auto id = model_->columns()[std::size_t(section)].id;
        if ((id == live::GridColumnId::data && !ascii_) ||
            (id == live::GridColumnId::ascii && ascii_))
            Q_EMIT dataColumnResized(size);
    });
    connect(header, &QHeaderView::geometriesChanged, this, &TraceGrid::placeFilterFields);
    connect(header, &QHeaderView::customContextMenuRequested, this, &TraceGrid::columnMenu);
    // Scrolling sideways shifts the header sections, and the filter cells have to move with them.
    connect(table_->horizontalScrollBar(), &QAbstractSlider::valueChanged, this,
            &TraceGrid::placeFilterFields);
    filterRow_->installEventFilter(this);
    showAlternatives(false, false);
}

QLineEdit* TraceGrid::filterField(live::GridColumnId id) const {
    const int c = model_->columnOf(id);
    return c < 0 ? nullptr : filterFields_[std::size_t(c)];
}

// Acts on resize and show of the filter row, then hands the event to the base class, so the row
// still handles it as usual.
bool TraceGrid::eventFilter(QObject* o, QEvent* e) {
    if (o == filterRow_ && (e->type() == QEvent::Resize || e->type() == QEvent::Show))
        placeFilterFields();
    return QWidget::eventFilter(o, e);
}

void TraceGrid::placeFilterFields() {
    auto* header = table_->horizontalHeader();
    // Section positions count from inside the table's frame, while the filter row starts at its
    // outer edge. With a frame of 1, a section at 120 puts its cell at 121; scrolled to -40, at
    // -39, where the row cuts it off.
    const int x0 = table_->frameWidth();
    for (std::size_t c = 0; c < filterCells_.size(); ++c) {
        const bool hidden = header->isSectionHidden(int(c));
        filterCells_[c]->setVisible(!hidden);
        if (hidden) continue;
        filterCells_[c]->setGeometry(x0 + header->sectionViewportPosition(int(c)), 0,
                                     header->sectionSize(int(c)), filterRow_->height());
    }
}

void TraceGrid::showPageBar() {
    const auto& view = model_->view();
    // Without the blocker, setting the range or value could emit valueChanged and send the grid to
    // another page in the middle of the update.
    const QSignalBlocker block(page_);
    page_->setRange(1, int(view.pageCount()));
    page_->setValue(int(view.page()) + 1);
    pageCount_->setText(QStringLiteral("of %1").arg(view.pageCount()));
}

void TraceGrid::columnMenu(const QPoint& at) {
    QMenu menu(this);
    const auto& cols = model_->columns();
    for (std::size_t c = 0; c < cols.size(); ++c) {
        const auto id = cols[c].id;
        // The other time or data column is swapped in by its toggle, not from here.
        if ((id == live::GridColumnId::time && deltaTime_) ||
            (id == live::GridColumnId::deltaTime && !deltaTime_) ||
            (id == live::GridColumnId::data && ascii_) ||
            (id == live::GridColumnId::ascii && !ascii_))
            continue;
        // The state is set before the connection is made, so only the user's click hides or shows
        // the column. The actions belong to the menu and go when it does.
        QAction* a = menu.addAction(qs(cols[c].title).trimmed());
        a->setCheckable(true);
        a->setChecked(!table_->isColumnHidden(int(c)));
        connect(a, &QAction::toggled, this, [this, c](bool on) {
            table_->setColumnHidden(int(c), !on);
            placeFilterFields();
        });
    }
    menu.exec(table_->horizontalHeader()->mapToGlobal(at));
}

// Changes only what is seen: filters already typed stay in force while the row is hidden.
void TraceGrid::setFilterRowVisible(bool visible) {
    filterRow_->setVisible(visible);
    placeFilterFields();
}

// A negative permille shows the busy animation; otherwise 250, for example, fills a quarter of the
// bar.
void TraceGrid::setLoading(bool loading, int permille) {
    loading_->setVisible(loading);
    if (permille < 0) {
        loading_->setRange(0, 0);
    } else {
        loading_->setRange(0, 1000);
        loading_->setValue(permille);
    }
}

void TraceGrid::showAlternatives(bool deltaTime, bool ascii) {
    // Both flags must be set before any column changes. Hiding a column makes the header report a
    // resize to 0, and the handler checks ascii_ to keep a hidden data column's 0 from being sent
    // out as a width.
    deltaTime_ = deltaTime;
    ascii_ = ascii;
    auto set = [&](live::GridColumnId id, bool hidden) {
        const int c = model_->columnOf(id);
        if (c >= 0) table_->setColumnHidden(c, hidden);
    };
    set(live::GridColumnId::deltaTime, !deltaTime);
    set(live::GridColumnId::time, deltaTime);
    set(live::GridColumnId::data, ascii);
    set(live::GridColumnId::ascii, !ascii);
    placeFilterFields();
}

// Sets both alternatives, so switching between them keeps the width. The header is silenced so
// that dataColumnResized is not emitted for a width that came from outside, and the filter cells
// are therefore placed by hand.
void TraceGrid::setDataColumnWidth(int width) {
    const QSignalBlocker block(table_->horizontalHeader());
    table_->setColumnWidth(model_->columnOf(live::GridColumnId::data), width);
    table_->setColumnWidth(model_->columnOf(live::GridColumnId::ascii), width);
    placeFilterFields();
}

void TraceGrid::setColumnFilter(live::GridColumnId id, live::ColumnFilterSpec filter) {
    auto& view = model_->view();
    // Read before the new filter goes in; compared with the state after it, this tells whether the
    // last filter has just been removed.
    const bool before = view.anyFilter();
    view.setFilter(id, std::move(filter));
    const bool now = view.anyFilter();
    if (auto* m = model_->traceModel()) {
        if (now) {
            // The trace model keeps its own copy: it may outlive this grid.
            live::TraceGridView filters;
            for (std::size_t c = 0; c < live::kGridColumnCount; ++c) {
                const auto col = static_cast<live::GridColumnId>(c);
                filters.setFilter(col, view.filter(col));
            }
            // The lambda holds its filters by value, so later edits do not reach it; each call
            // therefore installs a fresh copy.
            m->setColumnFilter([filters](const live::GridRow& r) { return filters.rowPasses(r); });
        } else {
            m->setColumnFilter(nullptr);
        }
    }
    // A changed filter changes the number of pages, so the view returns to the first one; this
    // also reloads the rows. The signals follow, so their receivers see the filtered result.
    model_->setPage(0);
    Q_EMIT filtersChanged();
    if (before && !now) Q_EMIT filtersCleared();
}

// Reloads even when the first page is already showing.
void TraceGrid::firstPage() { model_->setPage(0); }

}  // namespace brenox::app

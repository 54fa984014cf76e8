/*
 * Implements two modal helpers of the trace sheet: one ticks identifiers to filter by, the other
 * takes a typed time of day. The filter dialog leaves its logic to a live::FilterDialog state:
 * widget signals change that state, and the list is rebuilt from it. The time dialog lets a time
 * through only if it parses. Both carry a text over to the next opening, the search through
 * sharedFilter() and the time through a static string.
 */
#include "live/trace_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "brenox/trace/trace_row.h"
#include "brenox/live/trace_sheet_texts.h"
#include "viz/plot_elements_widget.h"
#include "widgets/action_icons.h"

namespace brenox::app {

namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The time chosen last in this run of the application ("" before the first choice).
std::string& rememberedTime() {
    // Created on the first call and kept until the program ends, so all time dialogs share it;
    // nothing here writes it to the settings.
    static std::string time;
    return time;
}

}  // namespace

// The state and the search field start from the same shared filter text, so the first fill()
// already shows the narrowed list. The store is held by reference and must outlive the dialog.
MyFilterMessageDialog::MyFilterMessageDialog(settings::SettingsStore& store,
                                             std::vector<std::string> identifiers,
                                             const std::vector<std::string>& flags,
                                             std::function<void(const std::string&)> send,
                                             QWidget* parent)
    : QDialog(parent),
      store_(store),
      state_(std::move(identifiers), flags, sharedFilter().toStdString()),
      send_(std::move(send)) {
    setObjectName("traceFilterDialog");
    setWindowTitle(qs(live::texts::kFilterTitle));
    resize(360, 480);
    auto* v = new QVBoxLayout(this);
    auto* title = new QLabel(qs(live::texts::kFilterTitle), this);
    title->setObjectName("cardTitle");
    v->addWidget(title);
    search_ = new QLineEdit(sharedFilter(), this);
    search_->setPlaceholderText(qs(live::texts::kFilterById));
    search_->setAccessibleName(qs(live::texts::kFilterById));
    search_->addAction(tintedIcon("search", palette().color(QPalette::Text)),
                       QLineEdit::LeadingPosition);
    v->addWidget(search_);
    list_ = new QListWidget(this);
    list_->setObjectName("traceFilterList");
    v->addWidget(list_, 1);
    // Connected after the field received its starting text, so only later edits get here. The
    // state must take the search before fill() asks it which rows are visible.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        sharedFilter() = text;
        state_.setSearch(text.toStdString());
        fill();
    });
    // Ticks go by the item's text and not its row, because a search hides entries and row 1 of the
    // list may be entry 5 of the state.
    connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        state_.tick(item->text().toStdString(), item->checkState() == Qt::Checked);
    });

    auto* row = new QHBoxLayout;
    auto* setToBox = new QPushButton(qs(live::texts::kSetToBox), this);
    select_ =
        new QPushButton(QString::fromStdString(live::FilterDialog::selectLabel(store_)), this);
    auto* ok = new QPushButton(qs(live::texts::kOk), this);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in the search field
    // would press one of them, for example the one that writes to the box.
    for (auto* b : {setToBox, select_, ok}) {
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    v->addLayout(row);
    connect(setToBox, &QPushButton::clicked, this, [this] {
        if (send_) send_(state_.boxCommand());
    });
    // The press can change both the ticks and what the button offers next, so its label is asked
    // for again and the list rebuilt.
    connect(select_, &QPushButton::clicked, this, [this] {
        state_.selectButton(store_);
        select_->setText(QString::fromStdString(live::FilterDialog::selectLabel(store_)));
        fill();
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        state_.ok(store_);
        accept();
    });
    fill();
}

// Matches the exact label and returns the first hit, or null. The select button's label changes as
// it is used, so selectButton() is the steadier way to reach it.
QPushButton* MyFilterMessageDialog::button(const QString& text) const {
    for (auto* b : findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// Setting a check state emits itemChanged, which would feed each tick back into the state during
// the rebuild; the blocker prevents that. visible() yields indices into titles() and ticks(): with
// 0 and 3 visible, the list gets two rows, made from entries 0 and 3.
void MyFilterMessageDialog::fill() {
    const QSignalBlocker block(list_);
    list_->clear();
    for (std::size_t i : state_.visible()) {
        auto* item = new QListWidgetItem(QString::fromStdString(state_.titles()[i]), list_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(state_.ticks()[i] ? Qt::Checked : Qt::Unchecked);
    }
}

TimeStampDialog::TimeStampDialog(const std::pair<std::string, std::string>& span, QWidget* parent)
    : QDialog(parent) {
    setObjectName("timeStampDialog");
    setWindowTitle(qs(live::texts::kTimeStampTitle));
    auto* v = new QVBoxLayout(this);
    auto* title = new QLabel(qs(live::texts::kTimeStampTitle), this);
    title->setObjectName("cardTitle");
    v->addWidget(title);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(qs(live::texts::kTimeStampLabel), this));
    field_ = new QLineEdit(this);
    field_->setObjectName("timeStampField");
    field_->setPlaceholderText(qs(live::texts::kTimeStampPlaceholder));
    // The last time of this run, else the first held frame's.
    field_->setText(
        QString::fromStdString(rememberedTime().empty() ? span.first : rememberedTime()));
    row->addWidget(field_, 1);
    v->addLayout(row);
    auto* hint = new QLabel(
        qs(live::texts::kTimeStampSpan)
            .arg(QString::fromStdString(span.first), QString::fromStdString(span.second)),
        this);
    hint->setObjectName("muted");
    v->addWidget(hint);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(qs(live::texts::kCancel), this);
    go_ = new QPushButton(qs(live::texts::kGo), this);
    cancel->setAutoDefault(false);
    // Enter in the field presses Go, as long as the button is enabled.
    go_->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(go_);
    v->addLayout(buttons);
    const auto check = [this] {
        go_->setEnabled(trace::parseTimeOfDay(field_->text().toStdString()).has_value());
    };
    connect(field_, &QLineEdit::textChanged, this, check);
    // Run once by hand, because the field was filled before the connection: Go would otherwise
    // stay enabled for a starting text that does not parse.
    check();
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(go_, &QPushButton::clicked, this, [this] {
        const std::string text = field_->text().trimmed().toStdString();
        // Parsed again for the value itself. The text and its microseconds are stored together
        // before accept(), so they agree once the dialog has closed, and a cancelled run leaves
        // the remembered time alone.
        const auto micros = trace::parseTimeOfDay(text);
        if (!micros) return;
        chosen_ = text;
        chosenMicros_ = *micros;
        rememberedTime() = chosen_;
        accept();
    });
}

// Blocks until the dialog closes. The text is copied out before the local dialog is destroyed; a
// caller that needs the microseconds must run a dialog itself.
std::string TimeStampDialog::openTimeStamps(const std::pair<std::string, std::string>& span,
                                            QWidget* parent) {
    TimeStampDialog d(span, parent);
    return d.exec() == QDialog::Accepted ? d.chosen() : std::string();
}

}  // namespace brenox::app

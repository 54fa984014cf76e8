/*
 * Connects the input fields of the transmit card to a TransmitSlot. Each user edit passes through
 * the field's validator, is corrected on screen where needed and is then stored in the slot.
 * showSlot() goes the other way and fills the widgets from the slot without triggering those
 * handlers. The card holds only a reference, so the slot must outlive it.
 */
#include "tx/transmit_card.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "brenox/tx/transmit_slot.h"
#include "brenox/tx/tx_texts.h"

namespace brenox::app {

namespace {
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
}  // namespace

TransmitCard::TransmitCard(tx::TransmitSlot& slot, bool linVariant, QWidget* parent)
    : QFrame(parent), slot_(slot) {
    setObjectName("transmitCard");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(12, 8, 12, 8);
    v->setSpacing(6);
    auto* title = new QLabel(qs(tx::texts::kCardTitle), this);
    title->setObjectName("cardTitle");
    v->addWidget(title);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
    v->addLayout(grid);
    // One row for each field: texts, validator, the setter of the slot and the member that
    // receives the widget. The lambdas capture nothing, which lets them convert to plain function
    // pointers.
    struct FieldDef {
        std::string_view label, tip;
        const tx::RegexValidator& validator;
        void (*store)(tx::TransmitSlot&, std::string_view);
        QLineEdit** out;
    } fields[] = {
        {tx::texts::kLabelId, tx::texts::kTooltipId, tx::HexSubmitRegexValidator,
         [](tx::TransmitSlot& s, std::string_view t) { s.setIdentifier(t); }, &id_},
        {tx::texts::kLabelData, tx::texts::kTooltipData, tx::HexSubmitRegexValidator2,
         [](tx::TransmitSlot& s, std::string_view t) { s.setData(t); }, &data_},
        {tx::texts::kLabelCycle, tx::texts::kTooltipCycle, tx::NumberSubmitRegexValidator,
         [](tx::TransmitSlot& s, std::string_view t) { s.setCycle(t); }, &cycle_},
    };
    int col = 0;
    for (const FieldDef& s : fields) {
        auto* label = new QLabel(qs(s.label), this);
        label->setObjectName("muted");
        *s.out = field(qs(s.label), qs(s.tip), s.validator, s.store);
        grid->addWidget(label, 0, col);
        grid->addWidget(*s.out, 1, col);
        // The data field in column 1 gets twice the stretch of the others.
        grid->setColumnStretch(col, col == 1 ? 2 : 1);
        ++col;
    }
    if (!linVariant) {
        channel_ = new QComboBox(this);
        channel_->setObjectName("transmitChannel");
        for (auto c : tx::texts::kChannels) channel_->addItem(qs(c));
        // col is 3 after the loop, so the choice stands to the right of the cycle field, in the
        // row of the inputs.
        grid->addWidget(channel_, 1, col);
        // The choice is the slot's only: the setting keeps the channel of the connection.
        connect(channel_, &QComboBox::currentTextChanged, this,
                [this](const QString& c) { slot_.channel = c.toStdString(); });
    }
    // Runs once the widgets exist, because it writes into all three fields.
    showSlot();
}

// Makes one validated field. The edit handler keeps referring to the validator, so that object
// must live as long as the field.
QLineEdit* TransmitCard::field(const QString& label, const QString& tip,
                               const tx::RegexValidator& validator,
                               void (*store)(tx::TransmitSlot&, std::string_view)) {
    auto* e = new QLineEdit(this);
    e->setAccessibleName(label);
    e->setToolTip(tip);
    // textEdited comes after the change: the previous text is what the field showed before.
    e->setProperty("previous", QString());
    connect(e, &QLineEdit::textEdited, this, [this, e, &validator, store](const QString& now) {
        const QString before = e->property("previous").toString();
        const tx::ValidatorInputFormatter f{validator};
        // The formatter sees the text before and after the edit and returns the text to show, with
        // a message if there is something to tell the user.
        const tx::FormatResult r = f.formatEditUpdate(before.toStdString(), now.toStdString());
        const QString shown = QString::fromStdString(r.text);
        if (shown != now) {
            // setText() moves the cursor to the end, so its place is worked out first, shifted by
            // the number of characters removed. If "12G" with the cursor at 3 becomes "12", the
            // cursor goes to 3 - (3 - 2) = 2. Both bounds keep it inside the text.
            const int pos = std::max(0, int(e->cursorPosition()) - int(now.size() - shown.size()));
            e->setText(shown);
            e->setCursorPosition(std::min(pos, int(shown.size())));
        }
        if (r.toast) Q_EMIT toast(qs(*r.toast), 3);
        e->setProperty("previous", shown);
        // Stores the text after correction, so the slot and the field agree.
        store(slot_, r.text);
    });
    return e;
}

void TransmitCard::showSlot() {
    auto show = [](QLineEdit* e, const std::string& text) {
        const QString t = QString::fromStdString(text);
        e->setText(t);
        // Without this the next edit would be compared with the text from before the slot was
        // shown.
        e->setProperty("previous", t);
    };
    show(id_, slot_.identifier);
    show(data_, slot_.data);
    show(cycle_, slot_.cycle);
    if (channel_) {
        // Without the blocker, the index change would run the handler that writes the channel into
        // the slot.
        const QSignalBlocker block(channel_);
        const int at = channel_->findText(QString::fromStdString(slot_.channel));
        channel_->setCurrentIndex(at < 0 ? 0 : at);
    }
}

}  // namespace brenox::app

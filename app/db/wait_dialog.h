#pragma once

#include <QDialog>

class QLabel;

namespace brenox::app {

// A busy indicator with a text, a line break and "it may take minutes...". The user cannot
// close it; the operation that opened it calls finish().
class WaitDialog : public QDialog {
    Q_OBJECT
public:
    // `title` may be empty (the wait dialog of the LIN parse has none).
    WaitDialog(const QString& title, const QString& text, QWidget* parent);
    void finish();
    QString text() const;

protected:
    void reject() override {}
    void closeEvent(QCloseEvent* e) override;

private:
    QLabel* text_ = nullptr;
    bool finishing_ = false;
};

}  // namespace brenox::app

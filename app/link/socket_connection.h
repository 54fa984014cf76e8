#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTcpSocket;

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::app {

// The IP connection dialog. A valid address is stored and tried through `attempt` while the
// dialog shows its progress. Ends with finishedWith: whether the link stands (false also when
// cancelled or the address is invalid).
class SocketConnection : public QDialog {
    Q_OBJECT
public:
    using Attempt = std::function<void(const QString& address, std::function<void(bool)> done)>;
    SocketConnection(settings::SettingsStore& store, Attempt attempt, QWidget* parent);

    QLineEdit* addressField() const { return address_; }
    QCheckBox* stationMode() const { return station_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* fieldError() const { return error_; }

Q_SIGNALS:
    void finishedWith(bool connected);

private:
    void onOk();
    void finishWith(bool connected);

    settings::SettingsStore& store_;
    Attempt attempt_;

    QLineEdit* address_;
    QLabel* error_;
    QCheckBox* station_;
    QProgressBar* progress_;
    QPushButton* ok_;
    QPushButton* cancel_;
    bool done_ = false;
};

}  // namespace brenox::app

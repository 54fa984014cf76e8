#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTcpSocket;

namespace brenox::app {

// The IP connection dialog. Ends with finishedWith: the connected socket, or nullptr when
// cancelled, the address is invalid or the box did not answer.
class SocketConnection : public QDialog {
    Q_OBJECT
public:
    explicit SocketConnection(QWidget* parent);

    QLineEdit* addressField() const { return address_; }
    QCheckBox* stationMode() const { return station_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* fieldError() const { return error_; }

Q_SIGNALS:
    void finishedWith(QTcpSocket* socket);

private:
    void onOk();
    void finishWith(QTcpSocket* socket);

    QLineEdit* address_;
    QLabel* error_;
    QCheckBox* station_;
    QProgressBar* progress_;
    QPushButton* ok_;
    QPushButton* cancel_;
    bool done_ = false;
};

}  // namespace brenox::app

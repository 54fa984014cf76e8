#pragma once

// What the application does with a finished diagnostic payload, and the one way the diagnose
// screens send: it keeps the last request length and the read/write state, shows the answers,
// passes negative answers to the catalogue and positive ones to the open coding screen, and
// sends the packages of a write one per answer. Owned by the home page; UI thread only.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <deque>
#include <functional>
#include <string>

#include "brenox/diag/coding_params.h"

class QWidget;

namespace brenox::app {

class ApplPort;

class ParameterDiagnose : public QObject {
    Q_OBJECT
public:
    // `screen` shows the toasts and messages.
    ParameterDiagnose(QWidget* screen, QObject* parent);

    void setPort(ApplPort* port);
    // A transport is open.
    bool hasPort() const;
    // Sends one request command and keeps its byte count as the last request length; false
    // (and nothing sent) without a port.
    bool send(const std::string& command, std::size_t requestLength);
    std::size_t lastRequestLength() const { return lastRequestLength_; }

    diag::diagnoseStates state() const { return state_; }
    void setState(diag::diagnoseStates s) { state_ = s; }
    // Sends the first package; each positive answer sends the next.
    bool startWrite(std::vector<diag::CodingCommand> packages);

    // A payload the reassembler finished.
    void handlePayload(const QByteArray& payload);

    // Opens files with the desktop's handler (tests replace it).
    std::function<void(const QString& path)> openFile;

Q_SIGNALS:
    // "22 31": the rejected service and the code.
    void negativeResponse(const QString& text);
    // A positive answer with data, for the open coding screen (first byte cleaned).
    void codingPayload(const QByteArray& payload, int lastRequestLength);
    void writeFinished(bool ok);

private:
    QWidget* screen_;
    QPointer<ApplPort> port_;
    std::size_t lastRequestLength_ = 0;
    diag::diagnoseStates state_ = diag::diagnoseStates::idleDiagnose;
    std::deque<diag::CodingCommand> packages_;
};

}  // namespace brenox::app

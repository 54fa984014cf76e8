/*
 * Sends diagnostic requests through a port and routes each answer according to the current state.
 * A request leaves its length behind, and handlePayload passes that length to the classifier when
 * the answer arrives. A write is a queue: startWrite sends the first package, and each positive
 * answer sends the next until the queue is empty or a refusal ends it. Other answers become a
 * toast, a message or a signal.
 */
#include "diag/parameter_diagnose.h"

#include <QDesktopServices>
#include <QUrl>
#include <span>

#include "diag/diag_texts.h"
#include "link/appl_port.h"
#include "widgets/show_toast.h"

namespace brenox::app {

namespace {

using diag::diagnoseStates;
using Kind = diag::ResponseAction::Kind;

QString qs(const std::string& s) { return QString::fromStdString(s); }

constexpr int kNegativeSeconds = 3;
constexpr int kMessageSeconds = 6;

}  // namespace

ParameterDiagnose::ParameterDiagnose(QWidget* screen, QObject* parent)
    : QObject(parent), screen_(screen) {
    openFile = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
}

void ParameterDiagnose::setPort(ApplPort* port) { port_ = port; }

bool ParameterDiagnose::hasPort() const { return port_ && port_->hasTransport(); }

// Sends nothing and keeps the old length when no transport is open. Otherwise the length is stored
// before the write, because handlePayload needs it to classify the answer.
bool ParameterDiagnose::send(const std::string& command, std::size_t requestLength) {
    if (!hasPort()) return false;
    lastRequestLength_ = requestLength;
    port_->write(command);
    return true;
}

// An empty list or a missing port leaves the state and the queue untouched. With three packages,
// one goes out here and two stay queued for handlePayload.
bool ParameterDiagnose::startWrite(std::vector<diag::CodingCommand> packages) {
    if (!hasPort() || packages.empty()) return false;
    packages_.assign(packages.begin(), packages.end());
    state_ = diagnoseStates::kickSensorWriteParameters;
    diag::CodingCommand first = std::move(packages_.front());
    packages_.pop_front();
    return send(first.text, first.requestLength);
}

void ParameterDiagnose::handlePayload(const QByteArray& bytes) {
    std::span<const std::uint8_t> p(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                    std::size_t(bytes.size()));
    diag::ResponseAction a = diag::classifyResponse(p, lastRequestLength_);
    if (state_ == diagnoseStates::kickSensorWriteParameters) {
        // A write in packages goes on with each positive answer and stops at a refusal.
        if (a.kind == Kind::Positive && !packages_.empty()) {
            diag::CodingCommand next = std::move(packages_.front());
            packages_.pop_front();
            send(next.text, next.requestLength);
            return;
        }
        // This is the last package's answer or a refusal. A refusal also drops the packages not
        // yet sent.
        if (a.kind == Kind::Positive || a.kind == Kind::Negative) {
            bool ok = a.kind == Kind::Positive;
            packages_.clear();
            // The state turns idle before writeFinished, so its slots see the write as over. A
            // final answer that carries data then goes on to the switch and is shown there as a
            // message.
            state_ = diagnoseStates::idleDiagnose;
            if (ok) ShowToast::showToast(diagtexts::kWritten, screen_, kNegativeSeconds);
            Q_EMIT writeFinished(ok);
            if (ok && a.data.empty()) return;
        }
    }
    switch (a.kind) {
        case Kind::Positive: {
            if (a.data.empty()) return;
            // Only an answer that comes while idle is shown here. During a read the coding screen
            // gets the data and shows its own summary.
            if (state_ == diagnoseStates::idleDiagnose)
                showSnack(screen_, qs(diag::hexAsciiMessage(a.data)), kMessageSeconds,
                          qs(diag::hexAsciiMessage(a.data)));
            QByteArray cleaned(reinterpret_cast<const char*>(a.payload.data()),
                               qsizetype(a.payload.size()));
            Q_EMIT codingPayload(cleaned, int(lastRequestLength_));
            state_ = diagnoseStates::idleDiagnose;
            return;
        }
        case Kind::Negative:
            ShowToast::showToast(qs(diag::negativeToast(a.negative)), screen_, kNegativeSeconds);
            // A refused read ends here, before the signal, so slots of negativeResponse already
            // find the state idle.
            if (state_ == diagnoseStates::kickSensorEPROMreadAll)
                state_ = diagnoseStates::idleDiagnose;
            Q_EMIT negativeResponse(qs(a.negative));
            return;
        case Kind::Info:
            showSnack(screen_, qs(diag::hexAsciiMessage(a.data)), kMessageSeconds,
                      qs(diag::hexAsciiMessage(a.data)));
            return;
        case Kind::None:
            return;
    }
}

}  // namespace brenox::app

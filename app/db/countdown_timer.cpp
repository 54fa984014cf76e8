/*
 * Runs each DBC parse in Qt's thread pool and brings the result back to this object's thread.
 * Every start has its own watcher, so parses may overlap.
 */
#include "db/countdown_timer.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include "db/demo_dbc_worker.h"

namespace brenox::app {

CountdownTimer::CountdownTimer(QObject* parent) : QObject(parent) {}

void CountdownTimer::start(db::ParseWorkerArgs args, std::string password, Reply reply) {
    auto* watcher = new QFutureWatcher<nlohmann::json>(this);
    ++running_;
    connect(watcher, &QFutureWatcher<nlohmann::json>::finished, this,
            [this, watcher, reply = std::move(reply)] {
                // Counted down before the reply, so running() no longer includes this parse when
                // the caller hears of it.
                --running_;
                nlohmann::json result = watcher->result();
                watcher->deleteLater();
                reply(result);
            });
    // Set after connecting, so a quick parse cannot finish unnoticed. The task owns its arguments
    // and password.
    watcher->setFuture(QtConcurrent::run([args = std::move(args), password = std::move(password)] {
        return db::runParseWorker(args, [&password](const db::ParseWorkerArgs& a) {
            return parseDbcInWorker(a.fileSave, a.fileName, a.isStringList, a.stringReturned,
                                    a.nodeList, a.localPath, password);
        });
    }));
}

}  // namespace brenox::app

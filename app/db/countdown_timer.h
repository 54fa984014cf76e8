#pragma once

// The DBC parse worker: one parse per start, in a pool thread that gets copies of its
// arguments only and answers once, on the UI thread.

#include <QObject>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "brenox/db/parse_worker.h"

namespace brenox::app {

class CountdownTimer : public QObject {
    Q_OBJECT
public:
    using Reply = std::function<void(const nlohmann::json& reply)>;
    explicit CountdownTimer(QObject* parent = nullptr);
    // Parses; the database file at args.fileSave is replaced only by a parse that succeeds, so
    // a failed re-import keeps the database it was meant to replace. `reply` runs on the UI
    // thread with the result map (or the error map) unless this object is gone first.
    void start(db::ParseWorkerArgs args, std::string password, Reply reply);
    int running() const { return running_; }

private:
    int running_ = 0;
};

}  // namespace brenox::app

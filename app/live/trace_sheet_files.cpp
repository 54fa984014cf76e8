// The trace sheet's background work: saving full blocks to a trace file, loading a trace file,
// and re-filtering the newest block while paused. Each worker runs on the thread pool with its
// own copies and answers once through a watcher on the UI thread.

#include <algorithm>
#include <mutex>

#include <QFileInfo>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include "app_services.h"
#include "brenox/live/trace_sheet_io.h"
#include "brenox/live/trace_sheet_texts.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/trace/interchange.h"
#include "brenox/tx/transmit_editor.h"
#include "brenox/util/atomic_file.h"
#include "brenox/util/console.h"
#include "live/trace_grid.h"
#include "live/trace_sheet.h"

namespace brenox::app {

namespace keys = settings::keys;
namespace ltx = live::texts;

namespace {

// The length goes along because a string_view need not end in a zero byte.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// A worker that has not answered after this long shows the progress indicator.
constexpr int kMomentMs = 200;

}  // namespace

// The first page of a large load, handed from the worker to the progress tick.
struct BottomSheetTraceData::LoadPreview {
    // Guards both fields below: the worker fills them from its page callback, and showLoadPreview
    // empties them on the UI thread.
    std::mutex lock;
    std::vector<live::TraceEntry> rows;
    // True from the moment a page is put down until a tick takes it, so ticks in between do not
    // redraw for nothing.
    bool ready = false;
};

// What the load worker hands back. The model is set only together with status ok, and the finished
// handler relies on that: it takes the model over without testing for null.
struct BottomSheetTraceData::LoadAnswer {
    trace::LoadStatus status = trace::LoadStatus::empty;
    // The loaded memory, built in the worker so that millions of frames never hold up the
    // screen; the UI thread only takes it over.
    std::shared_ptr<live::TraceModel> model;
    std::string message;
};

// A watcher is made at the first use of its kind of work, so a null one counts as idle. The state
// is asked of the futures themselves, which leaves no busy flag to keep in step.
bool BottomSheetTraceData::working() const {
    return (filterWatch_ && filterWatch_->isRunning()) || (loadWatch_ && loadWatch_->isRunning()) ||
           (saveWatch_ && saveWatch_->isRunning()) || (indexWatch_ && indexWatch_->isRunning());
}

// Counts the full blocks and takes the snapshot in the same UI thread call, lets a worker write
// them, and drops them from memory only after the write succeeded. With 3 full blocks at the start
// and 5 at the end, the first 3 go and 2 remain.
void BottomSheetTraceData::saveTrace() {
    auto& t = *deps_.trace;
    const std::size_t blocks = t.memory().fullBlockCount();
    if (blocks == 0) {
        Q_EMIT toast(qs(trace::kNothingToSave), 3);
        return;
    }
    if (saveWatch_ && saveWatch_->isRunning()) return;
    const std::string work = deps_.store->stringOr(keys::kApplWorkLocalPath, "");
    std::string error;
    const auto path = trace::prepareTraceFilePath(work, trace::localNow(), error);
    if (!path) return;
    if (!error.empty()) {
        util::consoleLine(error);
        Q_EMIT toast(QString::fromStdString(error), 3);
        return;
    }
    // The blocks complete now, shared read-only with the worker; blocks formed meanwhile stay.
    live::TraceMemory::Snapshot copy = t.memory().snapshot();
    // Kept as members because the finished handler is connected once, at the first save, and could
    // not capture the count and path of later ones.
    savingBlocks_ = blocks;
    savingPath_ = QString::fromStdString(path->string());
    // Settings and row options are read here and captured by value, so the worker touches neither
    // the store nor the trace model.
    const bool lin = tx::isLinVariant(*deps_.store);
    const trace::RowOptions options = t.options().row;
    // One watcher serves all saves. Connecting again on each save would run the handler several
    // times for one result.
    if (!saveWatch_) {
        saveWatch_ = new QFutureWatcher<trace::SaveOutcome>(this);
        connect(saveWatch_, &QFutureWatcherBase::finished, this, [this] {
            const trace::SaveOutcome outcome = saveWatch_->result();
            auto& memory = deps_.trace->memory();
            if (outcome.ok) {
                // The memory may hold fewer full blocks by now than were saved, so the count is
                // capped: with 4 saved and 1 left, 1 is removed.
                memory.removeFirstBlocks(std::min(savingBlocks_, memory.fullBlockCount()));
                const QFileInfo file(savingPath_);
                if (deps_.services)
                    deps_.services->notifySaved(this, file.fileName() + qs(ltx::kSavedSuffix),
                                                qs(ltx::kOpenIt), file.absolutePath(),
                                                file.absoluteFilePath());
            } else {
                // The blocks stay in memory: nothing recorded is lost to a failed write.
                util::consoleLine(outcome.error);
                Q_EMIT toast(QString::fromStdString(outcome.error), 5);
            }
            updateButtons();
            Q_EMIT saved(savingPath_, outcome.ok);
        });
    }
    // Set after the connection above, so that even a worker that ends at once is still reported.
    saveWatch_->setFuture(QtConcurrent::run([path = *path, copy = std::move(copy), lin, options] {
        return live::saveTraceEntries(path, copy, lin, options);
    }));
    // Looks again after 200 ms, when a save still running is worth showing. For one already
    // answered this is only a further refresh.
    QTimer::singleShot(kMomentMs, this, [this] { updateButtons(); });
}

// Loads a file into a second trace model on a worker and swaps it in when that succeeds. The
// refusals (live running, a load already running, an unknown extension) come before loadStarted,
// so a refused call leaves the shown trace as it was.
void BottomSheetTraceData::loadTraceFile(const QString& path) {
    if (deps_.liveRunning && deps_.liveRunning()) {
        Q_EMIT toast(qs(ltx::kLoadWhileRunning), 7);
        return;
    }
    if (loadWatch_ && loadWatch_->isRunning()) return;
    const auto format = trace::formatFromExtension(path.toStdString());
    if (!format) return;
    auto& t = *deps_.trace;
    // Marks the current model as loading. The handler balances this with loadFailed when no new
    // model arrives; after a good load the whole model is replaced instead.
    t.loadStarted();
    grid_->model()->clearSort();
    redraw(true);
    // Made anew for each load and shared with the worker, which keeps its own references after the
    // handler has reset these. A non-null loadProgress_ is also how the tick knows that a load is
    // going on.
    loadProgress_ = std::make_shared<std::atomic<int>>(0);
    loadPreview_ = std::make_shared<LoadPreview>();
    startProgressTick();
    // A copy for the worker; only the project format uses it.
    std::vector<std::string> hexIds =
        deps_.model ? deps_.model->hexIds : std::vector<std::string>{};
    // The new memory starts from the identifier filter and view of the current one.
    auto fresh = std::make_shared<live::TraceModel>(t.identifiers(), t.flags(), t.options());
    if (!loadWatch_) {
        loadWatch_ = new QFutureWatcher<std::shared_ptr<LoadAnswer>>(this);
        connect(loadWatch_, &QFutureWatcherBase::finished, this, [this] {
            // Cleared before the result is shown: a later tick then finds no preview and cannot
            // put the first page over the finished trace.
            loadProgress_.reset();
            loadPreview_.reset();
            const std::shared_ptr<LoadAnswer> a = loadWatch_->result();
            // Refers to the model from before the load and is used only on the failure path, since
            // the assignment to deps_.trace below may release that model.
            auto& t = *deps_.trace;
            const bool ok = a->status == trace::LoadStatus::ok;
            if (ok) {
                deps_.trace = a->model;
                // The grid changes over before the signal goes out and before the redraw, so
                // neither meets it still on the old model.
                grid_->model()->setTraceModel(deps_.trace);
                Q_EMIT traceModelReplaced(deps_.trace);
            } else {
                // Only a corrupted file brings a notice. A file without frames ends with
                // loadFailed and loaded(false) alone.
                if (a->status == trace::LoadStatus::corrupted) {
                    util::consoleLine(a->message);
                    Q_EMIT notice(qs(trace::kCorruptedText));
                }
                t.loadFailed();
            }
            redraw(true);
            Q_EMIT loaded(ok);
        });
    }
    const std::string file = path.toStdString();
    loadWatch_->setFuture(QtConcurrent::run([file, format = *format, hexIds = std::move(hexIds),
                                             progress = loadProgress_, preview = loadPreview_,
                                             fresh = std::move(fresh)] {
        auto answer = std::make_shared<LoadAnswer>();
        // The callback is a plain function without captures, so the counter travels through the
        // user pointer. Progress is stored in thousandths: 3 of 8 gives 375. A total of zero is
        // skipped, as it would divide by zero.
        const trace::Progress report{
            [](std::size_t done, std::size_t total, void* user) {
                if (total) static_cast<std::atomic<int>*>(user)->store(int(done * 1000 / total));
            },
            progress.get()};
        // This format fills the new model directly while reading and returns from its own branch;
        // the others read the whole text first and convert it further down.
        if (format == trace::TraceFormat::candump) {
            // Streamed: neither the text nor a frame list of the whole file is ever held.
            fresh->loadStarted();
            std::size_t skipped = 0;
            const trace::ReadResult r = live::loadCandumpFile(
                file, *fresh, report,
                [&preview](std::vector<live::TraceEntry> rows) {
                    // Runs on the worker thread. The lock is held only for moving the rows, and a
                    // page not yet taken would be replaced by the next.
                    const std::lock_guard<std::mutex> hold(preview->lock);
                    preview->rows = std::move(rows);
                    preview->ready = true;
                },
                skipped);
            fresh->loadFinished();
            if (!r.ok) {
                answer->status = trace::LoadStatus::corrupted;
                answer->message = r.message;
            } else if (fresh->memory().empty()) {
                answer->status = trace::LoadStatus::empty;
            } else {
                answer->status = trace::LoadStatus::ok;
                answer->model = std::move(fresh);
            }
            return answer;
        }
        // From here on the file is held whole, since the readers below take the complete text.
        std::string text;
        if (!util::readWholeFile(file, text)) {
            answer->status = trace::LoadStatus::corrupted;
            answer->message = "cannot read " + file;
            return answer;
        }
        trace::Trace loaded;
        if (format == trace::TraceFormat::project) {
            // The project reader reports its own status, while for the other formats it is worked
            // out below from the read result and the frame count.
            trace::LoadResult r = trace::isolateLoadData(text, hexIds, report);
            answer->status = r.status;
            loaded = std::move(r.trace);
            answer->message = r.detail.message;
        } else {
            const trace::ReadResult r = trace::readTrace(format, text, loaded, report);
            if (!r.ok) {
                answer->status = trace::LoadStatus::corrupted;
                answer->message = r.message;
            } else {
                live::fillDeltaTimes(loaded);
                answer->status =
                    loaded.frames.empty() ? trace::LoadStatus::empty : trace::LoadStatus::ok;
            }
        }
        text = {};
        if (answer->status == trace::LoadStatus::ok) {
            // Still on the worker: filling the model is the long part, and the UI thread then only
            // exchanges a pointer.
            fresh->loadTrace(loaded);
            answer->model = std::move(fresh);
        }
        return answer;
    }));
}

// Called by the progress tick. Takes the waiting page out under the lock and draws after releasing
// it, so the worker does not wait for a redraw.
void BottomSheetTraceData::showLoadPreview() {
    if (!loadPreview_) return;
    std::vector<live::TraceEntry> rows;
    {
        const std::lock_guard<std::mutex> hold(loadPreview_->lock);
        if (!loadPreview_->ready) return;
        rows = std::move(loadPreview_->rows);
        loadPreview_->ready = false;
    }
    // The page goes into the current model, because the new one belongs to the worker until the
    // load ends.
    auto& t = *deps_.trace;
    t.setRowsToShow(std::move(rows));
    t.refresh(true);
    redraw(true);
}

// One 100 ms timer serves both the load and the filter index, with the load shown first if both
// run. It stops itself at the first tick that finds neither progress counter, so the finished
// handlers only need to reset theirs.
void BottomSheetTraceData::startProgressTick() {
    if (!progressTimer_) {
        progressTimer_ = new QTimer(this);
        progressTimer_->setInterval(100);
        connect(progressTimer_, &QTimer::timeout, this, [this] {
            if (loadProgress_) {
                grid_->setLoading(true, loadProgress_->load());
                showLoadPreview();
            } else if (indexProgress_) {
                grid_->setLoading(true, indexProgress_->load());
            } else {
                progressTimer_->stop();
            }
        });
    }
    // Starting an active timer would begin its interval again and delay the next tick.
    if (!progressTimer_->isActive()) progressTimer_->start();
}

// Builds an index of the frames the current filter shows, over a snapshot of the memory. The
// previous run is cancelled first, even when the checks below then find that no new index is
// needed.
void BottomSheetTraceData::refilterAllFrames() {
    auto& t = *deps_.trace;
    if (indexCancel_) indexCancel_->store(true);  // made for flags that no longer hold
    const auto& flags = t.flags();
    // A flag other than "1" hides its frames: {"1", "1"} hides nothing and needs no index, {"1",
    // "0"} does.
    const bool hidesSome = std::any_of(flags.begin(), flags.end(),
                                       [](const std::string& f) { return f != "1"; });
    if (!hidesSome || t.memory().fullBlockCount() == 0) return;
    if (!indexWatch_) {
        indexWatch_ = new QFutureWatcher<live::TraceFilterIndex>(this);
        connect(indexWatch_, &QFutureWatcherBase::finished, this, [this] {
            indexProgress_.reset();
            live::TraceFilterIndex index = indexWatch_->result();
            // Both counts are read before the index is moved away, because the signal still needs
            // them.
            const auto shown = qulonglong(index.shownFrames);
            const auto frames = qulonglong(index.frames);
            // A load may have brought another model meanwhile.
            if (deps_.trace.get() == indexedModel_ && deps_.trace->setFilterIndex(std::move(index)))
                Q_EMIT allFramesFiltered(shown, frames);
            updateButtons();
        });
    }
    // Kept only to be compared with the model in use when the answer comes; it is not
    // dereferenced.
    indexedModel_ = &t;
    // A new flag for each run: the earlier worker keeps its own, which stays set. Clearing a
    // shared one could let that worker carry on.
    indexCancel_ = std::make_shared<std::atomic<bool>>(false);
    indexProgress_ = std::make_shared<std::atomic<int>>(0);
    // A running index does not block a new one. The watcher now follows the new future, and the
    // cancelled worker's result is no longer delivered.
    indexWatch_->setFuture(QtConcurrent::run(
        [snapshot = t.memory().snapshot(), ids = t.identifiers(), flags = t.flags(),
         generation = t.filterGeneration(), cancel = indexCancel_, progress = indexProgress_] {
            live::TraceFilterIndex index = live::indexTraceFilter(
                snapshot, ids, flags,
                [&progress](std::size_t done, std::size_t total) {
                    if (total) progress->store(int(done * 1000 / total));
                },
                cancel.get());
            // Stamped with the generation read at the start, so the index names the filter it was
            // made for and not one set meanwhile.
            index.generation = generation;
            return index;
        }));
    // Progress only when it takes longer than a moment.
    QTimer::singleShot(kMomentMs, this, [this] {
        if (indexWatch_->isRunning()) startProgressTick();
        updateButtons();
    });
}

// Filters the newest block again on a worker and shows the result, only while paused. A call made
// during a running pass is dropped, not queued.
void BottomSheetTraceData::getFiltereMessage() {
    auto& t = *deps_.trace;
    // The newest block, the filling one included.
    const std::size_t blocks = t.memory().blockCount();
    if (!t.paused() || blocks == 0) return;
    if (filterWatch_ && filterWatch_->isRunning()) return;
    if (!filterWatch_) {
        filterWatch_ = new QFutureWatcher<live::TraceFilterResult>(this);
        connect(filterWatch_, &QFutureWatcherBase::finished, this, [this] {
            live::TraceFilterResult r = filterWatch_->result();
            // Nothing kept is an empty result: the list shows nothing rather than waiting. The
            // per-identifier form is made from these rows by the trace model.
            deps_.trace->showFiltered(std::move(r.rows));
            redraw(true);
            Q_EMIT refiltered();
        });
    }
    // The check above ensures at least one block, so the index is valid: with 4 blocks it is 3.
    // The identifiers and flags are copied into the task when it is created.
    filterWatch_->setFuture(QtConcurrent::run(live::isolateTraceData, t.memory().block(blocks - 1),
                                              t.identifiers(), t.flags(), false, false));
    QTimer::singleShot(kMomentMs, this, [this] { updateButtons(); });
}

}  // namespace brenox::app

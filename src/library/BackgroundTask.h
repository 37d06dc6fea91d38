#pragma once

// Runs work on the work pool (WorkPool.h) and hands its result back to a QObject's
// thread. The result is delivered through a watcher owned by that object, so
// when the object is gone by the time the work ends, nothing is delivered and
// the result is dropped. (QFuture::then with a context object asserts instead.)
//
// Thread: call from the object's thread; `work` runs on a pool thread on what
// it captured by value, `done` on the object's thread.

#include "platform/WorkPool.h"

#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <type_traits>
#include <utility>

namespace quillmere {

template <typename Work, typename Done> void runInBackground(QObject* context, Work work, Done done)
{
    using Result = std::invoke_result_t<Work>;
    auto* watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)]() mutable {
        watcher->deleteLater();
        done(watcher->future().takeResult());
    });
    watcher->setFuture(QtConcurrent::run(&workPool(), std::move(work)));
}

// Lets go of a large value on the work pool: freeing tens of thousands
// of entries would hold up the calling thread. The value must be shared with
// no other thread that changes it.
template <typename Value> void releaseInBackground(Value value)
{
    workPool().start([value = std::move(value)]() mutable { value = Value(); });
}

// The same for a value held alone (the pool takes copyable work only); nothing to do for none.
template <typename Value> void releaseInBackground(std::unique_ptr<Value> value)
{
    if (value)
        releaseInBackground(std::shared_ptr<Value>(std::move(value)));
}

} // namespace quillmere

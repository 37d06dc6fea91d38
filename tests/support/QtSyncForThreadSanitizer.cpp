// Linked into the ThreadSanitizer test build only. Qt is not built with the
// sanitizer, so it cannot see the order that Qt's thread pool, semaphores and
// wait conditions establish between threads (they wait on futexes inside Qt),
// and it would report every value handed over through them as a race. These
// definitions take the place of Qt's exported functions for every caller (our
// code and Qt's own libraries alike), tell the sanitizer the order each one
// establishes, and call Qt's own function. They add order only where Qt
// really makes it, so a race in our code still shows.
//
//   QThreadPool::start/tryStart  all done before the call happens before the run
//   QSemaphore::release/acquire  what the releaser did happens before the acquirer goes on
//   QWaitCondition::wait/wake    the waiter's mutex is let go and taken again;
//                                the waker's work happens before the woken one goes on
//   QMetaObject::invokeMethod    all done before a functor is posted happens before
//                                it runs on the receiver's thread (Qt's posted-event
//                                queue is not seen when the receiver is busy and
//                                takes the event without waking on its eventfd)

#include <QDeadlineTimer>
#include <QMetaObject>
#include <QMutex>
#include <QRunnable>
#include <QSemaphore>
#include <QThreadPool>
#include <QWaitCondition>

#include <dlfcn.h>
#include <sanitizer/tsan_interface.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Qt's own definition of a function we stand in for.
template <typename Function> Function qtOwn(const char* mangledName)
{
    void* symbol = dlvsym(RTLD_NEXT, mangledName, "Qt_6");
    if (!symbol) {
        std::fprintf(stderr, "ThreadSanitizer support: Qt function %s not found\n", mangledName);
        std::abort();
    }
    return reinterpret_cast<Function>(symbol);
}

// Runs a task handed to the pool after taking over everything its starter did.
class HandedOver final : public QRunnable {
public:
    explicit HandedOver(QRunnable* task)
        : m_task(task)
        , m_deleteTask(task->autoDelete())
    {
        __tsan_release(this);
    }
    explicit HandedOver(std::function<void()> function)
        : m_function(std::move(function))
    {
        __tsan_release(this);
    }

    void run() override
    {
        __tsan_acquire(this);
        if (m_task) {
            m_task->run();
            if (m_deleteTask)
                delete m_task;
        } else {
            m_function();
        }
    }

private:
    QRunnable* m_task = nullptr;
    bool m_deleteTask = false;
    std::function<void()> m_function;
};

using StartRunnable = void (*)(QThreadPool*, QRunnable*, int);
using TryStartRunnable = bool (*)(QThreadPool*, QRunnable*);

void startOnPool(QThreadPool* pool, HandedOver* task, int priority)
{
    static const auto start = qtOwn<StartRunnable>("_ZN11QThreadPool5startEP9QRunnablei");
    start(pool, task, priority);
}

bool tryStartOnPool(QThreadPool* pool, HandedOver* task)
{
    static const auto tryStart = qtOwn<TryStartRunnable>("_ZN11QThreadPool8tryStartEP9QRunnable");
    if (tryStart(pool, task))
        return true;
    delete task; // the caller keeps its own task
    return false;
}

void waitingLetsGo(QMutex* mutex)
{
    __tsan_mutex_pre_unlock(mutex, 0);
    __tsan_mutex_post_unlock(mutex, 0);
}

void wokenTakesAgain(QWaitCondition* condition, QMutex* mutex)
{
    __tsan_mutex_pre_lock(mutex, 0);
    __tsan_mutex_post_lock(mutex, 0, 0);
    __tsan_acquire(condition);
}

// Wraps a functor handed to invokeMethod: the poster releases it and the
// runner acquires it before calling the functor it carries.
class PostedFunctor final : public QtPrivate::QSlotObjectBase {
public:
    explicit PostedFunctor(QtPrivate::QSlotObjectBase* inner)
        : QSlotObjectBase(&PostedFunctor::impl)
        , m_inner(inner)
    {
        __tsan_release(this);
    }

private:
    static void impl(int which, QSlotObjectBase* self, QObject* receiver, void** args, bool* ret)
    {
        auto* posted = static_cast<PostedFunctor*>(self);
        switch (which) {
        case Destroy:
            posted->m_inner->destroyIfLastRef();
            delete posted;
            break;
        case Call:
            __tsan_acquire(posted);
            posted->m_inner->call(receiver, args);
            break;
        default:
            if (ret)
                *ret = false;
            break;
        }
    }

    QtPrivate::QSlotObjectBase* m_inner;
};

} // namespace

bool QMetaObject::invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType type, void* ret)
{
    using InvokeImpl = bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*);
    static const auto invoke = qtOwn<InvokeImpl>(
        "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    return invoke(object, slot ? new PostedFunctor(slot) : slot, type, ret);
}

void QThreadPool::start(QRunnable* runnable, int priority)
{
    if (runnable)
        startOnPool(this, new HandedOver(runnable), priority);
}

void QThreadPool::start(std::function<void()> functionToRun, int priority)
{
    if (functionToRun)
        startOnPool(this, new HandedOver(std::move(functionToRun)), priority);
}

bool QThreadPool::tryStart(QRunnable* runnable)
{
    return runnable && tryStartOnPool(this, new HandedOver(runnable));
}

bool QThreadPool::tryStart(std::function<void()> functionToRun)
{
    return functionToRun && tryStartOnPool(this, new HandedOver(std::move(functionToRun)));
}

void QSemaphore::release(int n)
{
    static const auto release = qtOwn<void (*)(QSemaphore*, int)>("_ZN10QSemaphore7releaseEi");
    __tsan_release(this);
    release(this, n);
}

void QSemaphore::acquire(int n)
{
    static const auto acquire = qtOwn<void (*)(QSemaphore*, int)>("_ZN10QSemaphore7acquireEi");
    acquire(this, n);
    __tsan_acquire(this);
}

bool QSemaphore::tryAcquire(int n)
{
    static const auto tryAcquire = qtOwn<bool (*)(QSemaphore*, int)>("_ZN10QSemaphore10tryAcquireEi");
    const bool acquired = tryAcquire(this, n);
    if (acquired)
        __tsan_acquire(this);
    return acquired;
}

bool QSemaphore::tryAcquire(int n, int timeout)
{
    static const auto tryAcquire = qtOwn<bool (*)(QSemaphore*, int, int)>("_ZN10QSemaphore10tryAcquireEii");
    const bool acquired = tryAcquire(this, n, timeout);
    if (acquired)
        __tsan_acquire(this);
    return acquired;
}

bool QWaitCondition::wait(QMutex* mutex, QDeadlineTimer deadline)
{
    static const auto wait = qtOwn<bool (*)(QWaitCondition*, QMutex*, QDeadlineTimer)>(
        "_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    waitingLetsGo(mutex);
    const bool woken = wait(this, mutex, deadline);
    wokenTakesAgain(this, mutex);
    return woken;
}

bool QWaitCondition::wait(QMutex* mutex, unsigned long time)
{
    static const auto wait
        = qtOwn<bool (*)(QWaitCondition*, QMutex*, unsigned long)>("_ZN14QWaitCondition4waitEP6QMutexm");
    waitingLetsGo(mutex);
    const bool woken = wait(this, mutex, time);
    wokenTakesAgain(this, mutex);
    return woken;
}

void QWaitCondition::wakeOne()
{
    static const auto wakeOne = qtOwn<void (*)(QWaitCondition*)>("_ZN14QWaitCondition7wakeOneEv");
    __tsan_release(this);
    wakeOne(this);
}

void QWaitCondition::wakeAll()
{
    static const auto wakeAll = qtOwn<void (*)(QWaitCondition*)>("_ZN14QWaitCondition7wakeAllEv");
    __tsan_release(this);
    wakeAll(this);
}

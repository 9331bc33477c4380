#include "WorkerThreads.h"

#include <QSemaphore>
#include <QThreadPool>

#include <dlfcn.h>

namespace {

void KeepOneWorker(QThreadPool* pool) {
    if (pool == nullptr) return;
    pool->setExpiryTimeout(-1);
    pool->setMaxThreadCount(1);
    // The worker is made now; a pool makes its threads only for work. The thread comes up on
    // its own time, mapping its stack and first memory while the caller goes on; it is waited
    // for, so nothing of its start is left for a moment when memory may have run out.
    QSemaphore started;
    pool->start([&started] { started.release(); });
    started.acquire();
}

} // namespace

void KeepQtWorkerThreads() {
    // Qt 6.4 paints on the global pool; later versions on a pool of Qt GUI's own, which they
    // offer only among their private functions: reached by its name where it exists.
    KeepOneWorker(QThreadPool::globalInstance());
    using PoolFunction = QThreadPool* (*)();
    if (void* guiPool = dlsym(RTLD_DEFAULT, "_ZN18QThreadPoolPrivate13qtGuiInstanceEv"))
        KeepOneWorker(reinterpret_cast<PoolFunction>(guiPool)());
}

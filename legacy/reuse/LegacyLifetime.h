#pragma once

// Start and end of a namespace's services (its bus endpoint and its security look-up). Private to the library.

#include "SecurityTools.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <atomic>

namespace legacy {

template <class Controller>
struct NamespaceServices
{
    QMutex mutex; // guards creation and teardown
    bool closed = false;
    std::atomic<Controller *> controller { nullptr };
    std::atomic<SecurityTools *> tools { nullptr };

    // With `mutex` held. The endpoint's timer belongs to the application's thread, whichever thread asked first;
    // the look-up holds widgets and so is made on that thread too, and only when there are widgets at all.
    void start(const QString &moduleId, void (*shutdown)())
    {
        if (closed)
            return;
        QCoreApplication *app = QCoreApplication::instance();
        auto *endpoint = new Controller(moduleId, nullptr);
        if (app && QThread::currentThread() != app->thread())
            endpoint->moveToThread(app->thread());
        controller.store(endpoint, std::memory_order_release);
        if (qobject_cast<QApplication *>(app)) {
            if (QThread::currentThread() == app->thread()) {
                tools.store(new SecurityTools(nullptr), std::memory_order_release);
            } else {
                QMetaObject::invokeMethod(
                    app,
                    [this] {
                        QMutexLocker lock(&mutex);
                        if (!closed && !tools.load())
                            tools.store(new SecurityTools(nullptr), std::memory_order_release);
                    },
                    Qt::QueuedConnection);
            }
        }
        if (app)
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, shutdown, Qt::DirectConnection);
    }

    // The look-up first (its loader joined within a bound), then the endpoint (off the bus, workers stopped).
    void stop()
    {
        QMutexLocker lock(&mutex);
        closed = true;
        if (SecurityTools *lookup = tools.exchange(nullptr)) {
            if (lookup->stop(5000))
                delete lookup;
        }
        delete controller.exchange(nullptr);
    }
};

} // namespace legacy

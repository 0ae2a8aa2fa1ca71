#pragma once

// Start and end of a namespace's services (its bus endpoint and its security look-up). Private to the library.

#include "SecurityTools.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <utility>

namespace legacy {

template <class Controller>
struct NamespaceServices
{
    mutable QMutex mutex; // guards everything below
    bool closed = false;
    Controller *controller = nullptr;
    SecurityTools *tools = nullptr;

    Controller *currentController() const
    {
        QMutexLocker lock(&mutex);
        return controller;
    }
    SecurityTools *currentTools() const
    {
        QMutexLocker lock(&mutex);
        return tools;
    }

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
        controller = endpoint;
        if (qobject_cast<QApplication *>(app)) {
            if (QThread::currentThread() == app->thread()) {
                tools = new SecurityTools(nullptr);
            } else {
                QMetaObject::invokeMethod(
                    app,
                    [this] {
                        QMutexLocker lock(&mutex);
                        if (!closed && !tools)
                            tools = new SecurityTools(nullptr);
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
        if (SecurityTools *lookup = std::exchange(tools, nullptr)) {
            if (lookup->stop(5000))
                delete lookup;
        }
        delete std::exchange(controller, nullptr);
    }
};

} // namespace legacy

#include <QLoggingCategory>

// The library's diagnostics go to Qt's debug stream, under these categories.
Q_LOGGING_CATEGORY(lcReuseSource, "vexreuse.source")
Q_LOGGING_CATEGORY(lcReuseWorker, "vexreuse.worker")
Q_LOGGING_CATEGORY(lcReuseController, "vexreuse.controller")
Q_LOGGING_CATEGORY(lcReuseSecurity, "vexreuse.security")
Q_LOGGING_CATEGORY(lcReuseModel, "vexreuse.model")

// updateserver --root <folder> [--prefix <relativePath>] [--plain] [--ca-out <file>]
// Serves the folder (for example a version folder made by the update_package target) as the update server on
// 127.0.0.1, prints "port <n>" and runs until it is stopped.

#include "UpdateServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local update server for the updater and its demo"));
    parser.addHelpOption();
    const QCommandLineOption root(QStringLiteral("root"), QStringLiteral("Folder to serve."), QStringLiteral("folder"));
    const QCommandLineOption prefix(
        QStringLiteral("prefix"), QStringLiteral("Path prefix (Update/relativePath)."), QStringLiteral("prefix"));
    const QCommandLineOption plain(QStringLiteral("plain"), QStringLiteral("Plain HTTP instead of HTTPS."));
    const QCommandLineOption caOut(
        QStringLiteral("ca-out"), QStringLiteral("Write the CA certificate (PEM) here."), QStringLiteral("file"));
    parser.addOptions({ root, prefix, plain, caOut });
    parser.process(app);
    if (!parser.isSet(root)) {
        QTextStream(stderr) << "updateserver: --root is required\n";
        return 2;
    }
    vextest::UpdateServer server({ parser.value(root), parser.value(prefix), parser.isSet(plain) });
    if (!server.start()) {
        QTextStream(stderr) << "updateserver: cannot listen on 127.0.0.1\n";
        return 1;
    }
    if (parser.isSet(caOut)) {
        QFile file(parser.value(caOut));
        if (!file.open(QIODevice::WriteOnly) || file.write(server.caPem()) != server.caPem().size()) {
            QTextStream(stderr) << "updateserver: cannot write " << parser.value(caOut) << "\n";
            return 1;
        }
    }
    QTextStream(stdout) << "port " << server.port() << Qt::endl;
    return app.exec();
}

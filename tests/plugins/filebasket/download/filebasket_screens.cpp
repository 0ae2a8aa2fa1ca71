// Shows the file-order desk's account data download page with a morning of activity and saves a picture of it:
// filebasket_screens <folder> [dark|light], under Xvfb. Not a test.

#include "FilebasketFixture.h"

#include <ClientConfig.h>
#include <FileDownloadForm.h>
#include <FileProcessForm.h>
#include <FileDownloadService.h>
#include <SkinChangeInterface.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

using namespace filebasket;
using namespace fbtest;

namespace {

void settle()
{
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

QMap<int, int> morning(int seed, int scale)
{
    QMap<int, int> counts;
    for (int minute = 0; minute < 200; ++minute)
        counts.insert(minute, scale * ((minute * seed) % 17 + (minute < 60 ? 20 - minute / 3 : 3)));
    return counts;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bool light = argc > 2 && QString::fromLocal8Bit(argv[2]) == QLatin1String("light");
    SkinChangeInterface::getInstance()->skinKind = light ? 1 : 0;
    app.setStyleSheet(SkinChangeInterface::styleSheet(light ? 1 : 0));
    const QString skin = light ? QStringLiteral("light") : QStringLiteral("dark");
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QTemporaryDir config;
    QTemporaryDir downloads;
    ClientConfig::setFilePath(config.filePath(QStringLiteral("config.ini")));

    seedStore();
    addFundAccount("10880002", "0");
    addFundAccount("98800004", "7");
    QList<TSFuncField> funcs;
    TSFuncField algo {};
    algo.FuncId = 260;
    funcs << algo;
    VexBusinessData::GetInstance()->AddUserFuncs(funcs);
    {
        QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("file_download_trader01/user_option"),
            QStringLiteral("10880001:0/1/2/3;10880002:2/3;98800003:0/1/2/3/4/5;98800004:4/5"));
        settings.setValue(QStringLiteral("file_download_trader01/download_dir"), downloads.path());
        settings.setValue(QStringLiteral("file_download_trader01/refresh_time"), QStringLiteral("500"));
        settings.setValue(QStringLiteral("file_download_trader01/algo_status_download"), QStringLiteral("true"));
    }

    // The file upload page, set up for key-mode scans and not started.
    QTemporaryDir requests;
    QTemporaryDir replies;
    {
        QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("file_upload_trader01/request_dir"), requests.path());
        settings.setValue(QStringLiteral("file_upload_trader01/reply_dir"), replies.path());
        settings.setValue(QStringLiteral("file_upload_trader01/refresh_mode"), QStringLiteral("2"));
        settings.setValue(QStringLiteral("file_upload_trader01/auto_download"), QStringLiteral("1"));
    }
    {
        FileProcessForm upload;
        upload.resize(1280, 860);
        upload.show();
        settle();
        if (!upload.grab().save(QDir(out).filePath(QStringLiteral("filebasket-upload-%1.png").arg(skin))))
            return 1;
    }

    DownloadFileState state;
    FileDownloadService::Options options;
    options.startWriterThread = false;
    options.startTimers = false;
    options.state = &state;
    FileDownloadService service(options);
    auto *form = new FileDownloadForm(nullptr, &service);
    form->setWarningHandler([](const QString &) {});
    form->resize(1280, 860);
    form->show();
    form->findChild<QPushButton *>(QStringLiteral("btnCommon1"))->click();
    form->onOrderNumData({ { QStringLiteral("10880001"), morning(7, 2) } });
    form->onDealNumData({ { QStringLiteral("10880001"), morning(5, 1) } });
    AccountInfoUpdateTime times;
    times.fundTime = QTime(11, 20, 4, 512);
    times.positionTime = QTime(11, 20, 4, 530);
    times.orderTime = QTime(11, 20, 5, 12);
    times.executionTime = QTime(11, 20, 5, 20);
    times.algoStatusTime = QTime(11, 19, 58, 300);
    AccountInfoUpdateTime credit = times;
    credit.contractTime = QTime(11, 18, 0, 44);
    credit.quotaTime = QTime(11, 18, 0, 61);
    form->onAccountTimeInfoRefreshed({ { QStringLiteral("10880001"), times }, { QStringLiteral("98800003"), credit } });
    settle();
    const QString file = QDir(out).filePath(QStringLiteral("filebasket-download-%1.png").arg(skin));
    const bool saved = form->grab().save(file);
    delete form;
    return saved ? 0 : 1;
}

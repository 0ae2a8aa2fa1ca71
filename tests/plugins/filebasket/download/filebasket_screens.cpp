// Shows the file-order desk's pages with a morning of activity and saves pictures of them: the file upload page
// with its file and account statistics, the detail dialog of one order file, and the account data download page:
// filebasket_screens <folder> [dark|light], under Xvfb. Not a test.

#include "FilebasketFixture.h"

#include <ClientConfig.h>
#include <GuiTestKit.h>
#include <SkinChangeInterface.h>
#include <download/FileDownloadForm.h>
#include <download/FileDownloadService.h>
#include <upload/DetailInfoDialog.h>
#include <upload/FileProcessForm.h>
#include <upload/FileStatisticStore.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

using namespace filebasket;
using namespace fbtest;

namespace {

QMap<int, int> morning(int seed, int scale)
{
    QMap<int, int> counts;
    for (int minute = 0; minute < 200; ++minute)
        counts.insert(minute, scale * ((minute * seed) % 17 + (minute < 60 ? 20 - minute / 3 : 3)));
    return counts;
}

// Request files of the morning in the process-wide statistics store, some lines answered, with their details.
void morningFiles()
{
    FileStatisticStore *store = FileStatisticStore::GetInstance();
    const char *accounts[] = { "10880001", "10880002", "98800003" };
    int seq = 1000;
    for (int f = 0; f < 6; ++f) {
        const bool cancel = f == 4;
        const int lines = cancel ? 3 : 8 + f * 3;
        std::vector<FileRequestRecord> records(lines);
        QList<FileRequestRecord *> list;
        const char *account = accounts[f % 3];
        for (int l = 0; l < lines; ++l) {
            FileRequestRecord &r = records[std::size_t(l)];
            std::memset(&r, 0, sizeof r);
            if (cancel) {
                r.kind = CancelFileKindCancel;
                setText(r.payload.cancel.requestParams.fundAccount, QByteArray(account));
                setText(r.payload.cancel.requestParams.clientSeqId, QByteArray::number(++seq));
                setText(r.payload.cancel.origEntrustNo, QByteArray::number(100010 + l));
            } else {
                r.kind = FileKindOrder;
                setText(r.payload.entrust.requestParams.fundAccount, QByteArray(account));
                setText(r.payload.entrust.requestParams.clientSeqId, QByteArray::number(++seq));
                setText(r.payload.entrust.kalOrderNo, QByteArray::number(7100000 + seq));
                setText(r.payload.entrust.securityCode, QByteArray(l % 2 ? "600036" : "000001"));
                r.payload.entrust.marketCode = l % 2 ? TSMarketCode_XSHG : TSMarketCode_XSHE;
                r.payload.entrust.orderType = TSOrderType_LIMIT;
                r.payload.entrust.entrustQuantity = 100 * (l + 1);
                r.payload.entrust.entrustPrice = l % 2 ? 35.2 : 10.8;
                r.payload.entrust.side = l % 3 ? TSSide_BUY : TSSide_SELL;
            }
            list << &r;
        }
        const QString name = QStringLiteral("%1_desk_20261219%2.csv")
                                 .arg(cancel ? QStringLiteral("cancel") : QStringLiteral("order"))
                                 .arg(93000000 + f * 1500000, 9, 10, QLatin1Char('0'));
        cancel ? store->AddCancelFile(name, list) : store->AddOrderFile(name, list);
        const int answered = f == 5 ? lines / 2 : lines;
        for (int l = 0; l < answered; ++l) {
            const QString id = QString::number(seq - lines + 1 + l);
            DetailInfo detail;
            detail.entrustNo = QString::number(100000 + seq - lines + 1 + l);
            detail.statusText = l % 4 == 3 ? QStringLiteral("废单") : QStringLiteral("已报");
            detail.errorCode = l % 4 == 3 ? 201 : 0;
            detail.errorText = l % 4 == 3 ? QStringLiteral("资金不足") : QString();
            detail.entrustTime = 93015000 + l * 1000;
            store->FinishDetail(FileStatisticStore::detailKey(QLatin1String(account), id), detail);
            // A cancel is answered twice: by the push that reports its order cancelled, then by its reply.
            if (cancel) {
                store->CancelProcessed(0, QLatin1String(account), id);
                store->CancelProcessed(0, QLatin1String(account), id);
            } else {
                store->OrderProcessed(l % 4 == 3 ? 201 : 0, QLatin1String(account), id, FileKindOrder);
            }
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bool light = argc > 2 && QString::fromLocal8Bit(argv[2]) == QLatin1String("light");
    SkinChangeInterface::getInstance()->skinKind = light ? 1 : 0;
    app.setStyleSheet(SkinChangeInterface::styleSheet(light ? 1 : 0));
    const QString skin = light ? QStringLiteral("light") : QStringLiteral("dark");
    const QString out = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath()).absolutePath();
    QTemporaryDir config;
    ClientConfig::setFilePath(config.filePath(QStringLiteral("config.ini")));
    // The desk's folders as the pictures show them: the same names on every machine and run (relative to a
    // temporary working folder, where they are made), not the temporary folder's random name.
    QTemporaryDir work;
    const QString downloads = QStringLiteral("filebasket/downloads");
    const QString requests = QStringLiteral("filebasket/requests");
    const QString replies = QStringLiteral("filebasket/replies");
    if (!work.isValid() || !QDir::setCurrent(work.path()))
        return 1;
    for (const QString &folder : { downloads, requests, replies })
        if (!QDir().mkpath(folder))
            return 1;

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
        settings.setValue(QStringLiteral("file_download_trader01/download_dir"), downloads);
        settings.setValue(QStringLiteral("file_download_trader01/refresh_time"), QStringLiteral("500"));
        settings.setValue(QStringLiteral("file_download_trader01/algo_status_download"), QStringLiteral("true"));
    }

    // The file upload page, set up for key-mode scans and not started.
    {
        QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("file_upload_trader01/request_dir"), requests);
        settings.setValue(QStringLiteral("file_upload_trader01/reply_dir"), replies);
        settings.setValue(QStringLiteral("file_upload_trader01/refresh_mode"), QStringLiteral("2"));
        settings.setValue(QStringLiteral("file_upload_trader01/auto_download"), QStringLiteral("1"));
    }
    morningFiles();
    {
        FileProcessForm upload;
        upload.resize(1720, 860);
        upload.show();
        upload.onRefreshDir();
        guitest::settle(200);
        if (!upload.grab().save(QDir(out).filePath(QStringLiteral("filebasket-upload-%1.png").arg(skin))))
            return 1;
        upload.slotOnItemClicked(QStringLiteral("order_desk_20261219093000000.csv"));
        DetailInfoDialog *dialog = upload.detailDialog();
        if (dialog == nullptr)
            return 1;
        guitest::settle(200);
        if (!dialog->grab().save(QDir(out).filePath(QStringLiteral("filebasket-detail-%1.png").arg(skin))))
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
    guitest::settle(200);
    const QString file = QDir(out).filePath(QStringLiteral("filebasket-download-%1.png").arg(skin));
    const bool saved = form->grab().save(file);
    delete form;
    return saved ? 0 : 1;
}

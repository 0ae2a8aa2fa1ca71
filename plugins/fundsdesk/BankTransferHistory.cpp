// The history pane of the bank-securities transfer page: its query, the reply turned into rows, and the export.

#include "BankTransferDetailModel.h"
#include "BankTransferWidget.h"
#include "FundsdeskRequests.h"

#include <DetailViewSupport.h>
#include <HVCommonDelegate.h>
#include <HVHorizontalHeaderView.h>
#include <HVTableView.h>
#include <MessageIdentifiers.h>
#include <TradeApiConvert.h>
#include <VexComUtils.h>

#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardPaths>
#include <QtConcurrent>

#include <cstring>
#include <memory>

using namespace FundsdeskRequests;

namespace {

QString latin(const char *member, std::size_t size)
{
    return QString::fromLatin1(member, int(strnlen(member, size)));
}

QString utf8(const char *member, std::size_t size)
{
    return QString::fromUtf8(member, int(strnlen(member, size)));
}

QVariantMap display(const QString &text)
{
    return { { QStringLiteral("0"), text } };
}

// The rows of a reply in its order; runs on a worker, so it reads only what it is given.
QList<BankTransferDetailModel::Row> historyRows(
    const QMap<QString, TSBankAccountField> &banks, const QList<TSBankSecTransferRecordField> &records)
{
    QList<BankTransferDetailModel::Row> rows;
    rows.reserve(records.size());
    for (const TSBankSecTransferRecordField &record : records) {
        const auto cached = banks.constFind(utf8(record.BankCode, sizeof record.BankCode));
        const QString bankName = cached != banks.constEnd() ? utf8(cached->BankName, sizeof cached->BankName)
                                                            : utf8(record.BankName, sizeof record.BankName);
        BankTransferDetailModel::Row row;
        row.insert(1, display(latin(record.custNo, sizeof record.custNo)));
        row.insert(2, display(latin(record.transferDate, sizeof record.transferDate)));
        row.insert(3, display(timeText(latin(record.transferTime, sizeof record.transferTime))));
        row.insert(4, display(bankName));
        row.insert(5, display(utf8(record.BankAccount, sizeof record.BankAccount)));
        row.insert(6, display(latin(record.serialNo, sizeof record.serialNo)));
        row.insert(7, display(TradeApiConvert::convertTSTransferStatusEnumToString(record.transferStatus)));
        row.insert(8, display(TradeApiConvert::convertTSTransferCategoryEnumToString(record.TransferCategory)));
        row.insert(9, display(QString::number(record.transferAmount, 'f', 2)));
        rows.append(row);
    }
    return rows;
}

} // namespace

void BankTransferWidget::setUpHistoryTable()
{
    tableViewDetail->setFocusPolicy(Qt::NoFocus);
    tableViewDetail->setContextMenuPolicy(Qt::CustomContextMenu);
    tableViewDetail->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableViewDetail->setSelectionMode(QAbstractItemView::NoSelection);
    tableViewDetail->setShowGrid(false);
    tableViewDetail->verticalHeader()->hide();
    model = new BankTransferDetailModel(tableViewDetail);
    tableViewDetail->setModel(model);
    tableViewDetail->setItemDelegate(new HVCommonDelegate(-1, tableViewDetail));
    tableViewDetail->setAlternatingRowColors(true);
    auto *header = new HVHorizontalHeaderView(-1, tableViewDetail);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setStretchLastSection(true);
    header->setColumnAlignment(0, int(Qt::AlignCenter));
    header->setColumnAlignment(3, int(Qt::AlignRight | Qt::AlignVCenter));
    header->setColumnAlignment(9, int(Qt::AlignRight | Qt::AlignVCenter));
    tableViewDetail->setHorizontalHeader(header);
    // Column 5 is wide enough for a whole bank account number.
    const int widths[][2] = { { 0, 50 }, { 1, 120 }, { 2, 100 }, { 3, 100 }, { 4, 150 }, { 5, 150 }, { 6, 150 },
        { 7, 100 }, { 8, 100 }, { 9, 150 } };
    for (const auto &width : widths)
        tableViewDetail->setColumnWidth(width[0], width[1]);
}

void BankTransferWidget::on_searchBtn_clicked()
{
    model->setRecords({});
    if (!exporting)
        exportBtn->setEnabled(false);
    pendingHistoryQueries.clear();
    ++historyGeneration;
    const QString account = comboFundAccDetail->currentText();
    TSBankSecTransferQueryReqField request {};
    const quint64 seqId = VexComUtils::GetInstance()->GetClientSeqID();
    fillCommon(request.requestParams, account, QString::number(seqId));
    pendingHistoryQueries.append(qint64(seqId));
    // A query that cannot go out (the link down, or dropped by the transport) the session answers with its refusal,
    // whose error toast then says so; only a query handed over is told as sent.
    VexBizLogic *session = VexBizLogic::GetInstance();
    bool goesOut = false;
    const QString refusal = trySend([&] {
        goesOut = VexBizLogic::handsOver([&request, session] { session->sendBankSecTransferQueryReq(request); });
    });
    if (!refusal.isEmpty()) {
        pendingHistoryQueries.removeOne(qint64(seqId));
        toast(QStringLiteral("转账流水查询"), QStringLiteral("资金账号:%1\n错误原因:%2").arg(account, refusal));
        return;
    }
    if (goesOut)
        toast(QStringLiteral("转账流水查询"), QStringLiteral("发送请求成功"));
}

void BankTransferWidget::slotSecTransferHistoryResponse(QVariantMap data)
{
    const QString account = data.value(KEY_FUND_ACCOUNT).toString();
    bool ok = false;
    const qint64 seqId = qint64(data.value(KEY_CLIENT_SEQ_ID).toString().toULongLong(&ok));
    if (!ok || !pendingHistoryQueries.removeOne(seqId))
        return;
    if (data.value(KEY_ERROR_CODE).toInt() != 0) {
        toast(QStringLiteral("转账流水查询"),
            QStringLiteral("资金账号:%1\n错误原因:%2").arg(account, data.value(KEY_ERROR_MESSAGE).toString()));
        return;
    }
    if (comboFundAccDetail->currentText() != account)
        return;
    // Rows are built and sorted on a worker and the table takes them whole; a later query or reply supersedes
    // a build still under way, whose rows are then dropped unseen.
    const int generation = ++historyGeneration;
    const auto built = std::make_shared<QList<BankTransferDetailModel::Row>>();
    auto *watcher = new QFutureWatcher<void>(this);
    ++historyBuilds;
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher, built, generation] {
        watcher->deleteLater();
        --historyBuilds;
        if (generation != historyGeneration) {
            DetailView::releaseElsewhere(std::move(*built));
            return;
        }
        model->setSortedRecords(std::move(*built));
        exportBtn->setEnabled(!exporting && model->rowCount() > 0);
    });
    watcher->setFuture(QtConcurrent::run(
        [built, banks = bankAccounts.value(account),
            records = data.value(KEY_BANK_TRANSFER_RECORD_LIST).value<QList<TSBankSecTransferRecordField>>()] {
            *built = BankTransferDetailModel::newestFirst(historyRows(banks, records));
        }));
}

void BankTransferWidget::on_exportBtn_clicked()
{
    if (exporting)
        return;
    const QString proposed = QStringLiteral("%1/bankTransfer_%2.csv")
                                 .arg(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
                                     QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss")));
    const QString fileName = chooseExportFile
        ? chooseExportFile(proposed)
        : QFileDialog::getSaveFileName(this, tr("保存"), proposed, tr("Files(*.csv)"));
    if (fileName.isEmpty())
        return;
    // The file is written on a worker from a copy of the rows; the window stays free and the button waits.
    const QList<BankTransferDetailModel::Row> rows = model->records();
    const QStringList headers = model->headers().mid(0, 10);
    exporting = true;
    exportBtn->setEnabled(false);
    auto *watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher, fileName] {
        const bool ok = watcher->result();
        watcher->deleteLater();
        exporting = false;
        exportBtn->setEnabled(model->rowCount() > 0);
        if (ok)
            toast(QStringLiteral("导出成功！"), QStringLiteral("文件导出成功！"));
        else
            warn(QStringLiteral("导出失败！"), QStringLiteral("文件无法生成！"));
        emit exportFinished(ok, fileName);
    });
    watcher->setFuture(QtConcurrent::run([rows, headers, fileName] {
        return DetailView::writeExport(
            fileName, headers, rows.size(),
            [&rows](int row, QStringList &texts) {
                for (int column = 1; column <= 9; ++column)
                    texts << rows.at(row).value(column).value(QStringLiteral("0")).toString();
                return true;
            },
            true);
    }));
}

#include "FileOrderPipeline.h"

#include "CancelResult.h"
#include "EntrustDirScanner.h"
#include "EntrustOrderManager.h"
#include "FileOrderJournal.h"
#include "FileOrderVocabulary.h"
#include "OrderResult.h"

#include <AnswerFieldsQt.h>
#include <RecordText.h>
#include <RecordTextQt.h>
#include <VexBusinessData.h>

#include <QDebug>
#include <QFileInfo>
#include <QSet>

namespace filebasket {

FileOrderPipeline *FileOrderPipeline::getInstance()
{
    // Made first, so that it goes last: the scanners' workers and the senders write to it until their destructors
    // have joined them (the senders are made inside the scanners' constructors, after it).
    static FileOrderJournal journal;
    static EntrustDirScanner orderScanner;
    static EntrustCancelOrderDirScanner cancelScanner;
    static FileOrderPipeline pipeline(
        Parts { &orderScanner, EntrustOrderManager::instance(), OrderResult::getInstance(), &cancelScanner,
            EntrustCancelOrderManager::instance(), CancelResult::getInstance(), &journal });
    return &pipeline;
}

FileOrderPipeline::FileOrderPipeline(const Parts &parts)
    : m_parts(parts)
{
    if (m_parts.journal) {
        m_parts.orderScanner->setJournal(m_parts.journal);
        m_parts.cancelScanner->setJournal(m_parts.journal);
        m_parts.orderSender->setJournal(m_parts.journal, FileOrderJournal::OrderSide);
        m_parts.cancelSender->setJournal(m_parts.journal, FileOrderJournal::CancelSide);
        m_parts.journal->setTaskStateLookup(&FileOrderPipeline::storedTaskState);
        m_parts.orderResults->setAnswerRowRecorder(m_parts.journal->answerRowRecorder(FileOrderJournal::OrderSide));
        m_parts.cancelResults->setAnswerRowRecorder(m_parts.journal->answerRowRecorder(FileOrderJournal::CancelSide));
        EntrustDirScanner *orders = m_parts.orderScanner;
        EntrustDirScanner *cancels = m_parts.cancelScanner;
        m_parts.orderSender->setUnsentHandler(
            [orders](const QVector<FileRequestRecord> &batch, const QString &why) { orders->writeUnsent(batch, why); });
        m_parts.cancelSender->setUnsentHandler([cancels](const QVector<FileRequestRecord> &batch, const QString &why) {
            cancels->writeUnsent(batch, why);
        });
    }
}

bool FileOrderPipeline::init(
    const QString &requestDir, int interval, const QString &replyDir, int threadCount, int mode)
{
    m_parts.orderSender->createThreads(threadCount);
    m_parts.cancelSender->createThreads(threadCount);
    setRequestDir(requestDir);
    setInterval(interval);
    setMode(mode);
    return openReplyFiles(replyDir);
}

bool FileOrderPipeline::openReplyFiles(const QString &replyDir)
{
    if (m_parts.journal) {
        // Beside the journal of the requests they answer, in the owner-only archive.
        const QString dir = QFileInfo(m_parts.journal->pathFor(m_parts.journal->today())).absolutePath();
        m_parts.orderResults->setSpillPath(dir + QStringLiteral("/withheld-orderresults.rows"));
        m_parts.cancelResults->setSpillPath(dir + QStringLiteral("/withheld-cancelresults.rows"));
    }
    return m_parts.orderResults->open(replyDir) && m_parts.cancelResults->open(replyDir);
}

void FileOrderPipeline::setRequestDir(const QString &dir)
{
    m_requestDir = dir;
    if (m_parts.journal)
        m_parts.journal->setRequestDir(dir);
    m_parts.orderScanner->setRequestDir(dir);
    m_parts.cancelScanner->setRequestDir(dir);
}

void FileOrderPipeline::setInterval(int ms)
{
    m_parts.orderScanner->setInterval(ms);
    m_parts.cancelScanner->setInterval(ms);
}

void FileOrderPipeline::setMode(int mode)
{
    m_parts.orderScanner->setMode(mode);
    m_parts.cancelScanner->setMode(mode);
}

void FileOrderPipeline::setPaused(bool paused)
{
    m_parts.orderScanner->setPaused(paused);
    m_parts.cancelScanner->setPaused(paused);
}

bool FileOrderPipeline::requestDirIsShared(const QString &dir)
{
    const QFileDevice::Permissions permissions = QFileInfo(dir).permissions();
    return permissions & (QFileDevice::WriteGroup | QFileDevice::WriteOther);
}

void FileOrderPipeline::startAll()
{
    if (requestDirIsShared(m_requestDir))
        qWarning().noquote() << "请求目录对其他用户可写，任何能写入该目录的人都能以您的名义下单：" << m_requestDir;
    m_parts.orderSender->start();
    m_parts.orderScanner->setStopped(false);
    if (!m_parts.orderScanner->isRunning())
        m_parts.orderScanner->start(QThread::InheritPriority);
    m_parts.orderResults->start();
    m_parts.cancelSender->start();
    m_parts.cancelScanner->setStopped(false);
    if (!m_parts.cancelScanner->isRunning())
        m_parts.cancelScanner->start(QThread::InheritPriority);
    m_parts.cancelResults->start();
}

void FileOrderPipeline::stopAll()
{
    m_parts.orderScanner->stopScanning();
    m_parts.orderSender->stop();
    m_parts.cancelScanner->stopScanning();
    m_parts.cancelSender->stop();
    // The files queued or in a worker's hands are read through, their rows and journal records written, before the
    // stop returns: a file is never left half taken in, and what the workers write to may go once it has returned.
    // The result writers still run meanwhile, for the rows the workers keep back.
    m_parts.orderScanner->waitForWorkers();
    m_parts.cancelScanner->waitForWorkers();
    m_parts.orderResults->stop();
    m_parts.cancelResults->stop();
}

namespace {

// The header line of the result file a path names, by the file's name (its day any eight digits); empty for a name
// of none of them.
QByteArray headerByName(const QString &path)
{
    static const QVector<QPair<QString, QString>> files { { FILE_ORDER_RESULT, HEADER_ORDER_RESULT },
        { FILE_MARGIN_ORDER_RESULT, HEADER_MARGIN_ORDER_RESULT }, { FILE_ALGO_RESULT, HEADER_ALGO_RESULT },
        { FILE_ALGO_CMD_RESULT, HEADER_ALGO_CMD_RESULT }, { FILE_CANCEL_RESULT, HEADER_CANCEL_RESULT },
        { FILE_MARGIN_CANCEL_RESULT, HEADER_MARGIN_CANCEL_RESULT } };
    const QString name = QFileInfo(path).fileName();
    for (const auto &file : files) {
        const int day = file.first.indexOf(QLatin1String("%1"));
        const QString before = file.first.left(day);
        const QString after = file.first.mid(day + 2);
        if (name.size() != before.size() + 8 + after.size() || !name.startsWith(before) || !name.endsWith(after))
            continue;
        bool digits = true;
        for (int i = before.size(); i < before.size() + 8; ++i)
            digits = digits && name.at(i).isDigit();
        if (digits)
            return file.second.trimmed().toUtf8();
    }
    return QByteArray();
}

// A result file's header line, told by its text: the first column of every header is file_name, which no row of
// ours holds there (a row's first column is a request file's base name, which has an underscore and a day).
bool isHeaderLine(const QByteArray &line)
{
    QByteArray first = line.left(line.indexOf(','));
    if (first.startsWith("\xEF\xBB\xBF"))
        first.remove(0, 3);
    return first.trimmed() == "file_name";
}

} // namespace

RowsOnDisk FileOrderPipeline::rowsOf(const QStringList &paths, const QVector<QByteArray> &withheld)
{
    RowsOnDisk keys;
    // kind: the header of the file's kind, for a file whose own header line was taken out (emptied in place and
    // written on, or edited by hand): its first line is then a row like the others.
    const auto addRows = [&keys](const QByteArray &bytes, const QByteArray &kind) {
        const QList<QByteArray> lines = bytes.split('\n');
        if (lines.isEmpty())
            return;
        const bool headed = isHeaderLine(lines.first());
        if (!headed && kind.isEmpty())
            return;
        // The client order number's column: task_client_id in the algo files, client_order_id elsewhere.
        const QList<QByteArray> header = (headed ? lines.first().trimmed() : kind).split(',');
        int column = header.indexOf("client_order_id");
        const bool algo = column < 0;
        if (column < 0)
            column = header.indexOf("task_client_id");
        if (column < 0)
            return;
        const int codeColumn = header.indexOf("error_code");
        const int statusColumn = header.indexOf("order_status");
        const int infoColumn = header.indexOf("error_info");
        // The order the row names: order_id, or task_no in the algo create file.
        int orderColumn = header.indexOf("order_id");
        if (orderColumn < 0)
            orderColumn = header.indexOf("task_no");
        // What follows the last line feed is no row: a line still being written, or a fragment not yet cut off.
        for (int i = headed ? 1 : 0; i < lines.size() - 1; ++i) {
            const QList<QByteArray> fields = lines.at(i).split(',');
            if (fields.size() <= column)
                continue;
            FileRows &rows = keys[QString::fromUtf8(fields.first())];
            FileRows::Row row;
            if (codeColumn >= 0 && codeColumn < fields.size())
                row.errorCode = fields.at(codeColumn).toInt();
            if (orderColumn >= 0 && orderColumn < fields.size())
                row.orderId = QString::fromUtf8(fields.at(orderColumn));
            if (statusColumn >= 0 && statusColumn < fields.size())
                row.status = fields.at(statusColumn).toInt();
            if (infoColumn >= 0 && infoColumn < fields.size())
                row.errorInfo = QString::fromUtf8(fields.at(infoColumn));
            rows.byId[QString::fromUtf8(fields.at(column))].append(row);
            ++rows.byText[lines.at(i)];
            if (algo)
                ++rows.byTextWithoutId[FileRows::withoutId(lines.at(i), column)];
        }
    };
    for (int i = 0; i < paths.size(); ++i) {
        QFile file(paths.at(i));
        if (!paths.at(i).isEmpty() && !QFileInfo(paths.at(i)).isSymLink() && file.open(QIODevice::ReadOnly))
            addRows(file.readAll(), headerByName(paths.at(i)));
        // Rows that wait for their file are as good as there: a start must not write them once more.
        if (i < withheld.size())
            addRows(withheld.at(i), QByteArray());
    }
    return keys;
}

using AnswerFields::accountsMeaning;

QVector<GatewayHolding> FileOrderPipeline::storedHolding(
    bool cancelSide, int kind, const QString &fundAccount, const QString &clientOrderNo)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    QVector<GatewayHolding> held;
    // Compared and told as they mean, as the live path takes the answers: a gateway pads the texts.
    const auto text = [](const auto &member) { return AnswerFields::trimmedText(member); };
    const QString asked = AnswerFields::trimmedText(clientOrderNo);
    if (!cancelSide && (kind == FileKindAlgoCreate || kind == FileKindAlgoCmd)) {
        const QStringList accounts = accountsMeaning(
            fundAccount, store->GetKalAlgTaskAccounts(), sizeof TSAlgoTaskEntityField::fundAccount - 1);
        // One task filed under two spellings of its account (the day read padded, a push not) is one.
        QSet<int> seen;
        for (const QString &account : accounts) {
            QList<TSAlgoTaskEntityField> tasks;
            store->GetKalAlgTasksByAccount(QString(), account, tasks);
            for (const TSAlgoTaskEntityField &task : tasks) {
                // A command is asked for by its task's number.
                if (kind == FileKindAlgoCmd ? QString::number(task.algoTaskNo) != asked
                                            : text(task.kalOrderNo) != asked)
                    continue;
                if (seen.contains(task.algoTaskNo))
                    continue;
                seen.insert(task.algoTaskNo);
                GatewayHolding holding;
                holding.found = true;
                holding.entrustNo = QString::number(task.algoTaskNo);
                holding.orderStatus = task.taskStatus;
                holding.errorCode = task.rejectReasonCode;
                holding.errorInfo = RecordText::toQString(task.ordRejReason);
                holding.securityCode = text(task.securityCode);
                held.append(holding);
            }
        }
        return held;
    }
    const auto holdingOf = [&text](const TSEntrustEntityField &order) {
        GatewayHolding holding;
        holding.found = true;
        // As the live path's row gives it, so that a row on disk is found by it.
        holding.entrustNo = RecordText::toQString(order.entrustNo);
        holding.orderStatus = order.ordStatus;
        holding.errorCode = order.rejectReasonCode;
        holding.errorInfo = RecordText::toQString(order.ordRejReason);
        holding.clientSeqId = text(order.clientSeqId);
        holding.securityCode = text(order.securityCode);
        return holding;
    };
    const bool credit = kind == (cancelSide ? int(CancelFileKindMarginCancel) : int(FileKindMarginOrder));
    const auto ordersOf = [store](bool creditSide, const QString &account) {
        QList<TSEntrustEntityField> orders;
        if (creditSide)
            store->GetKalCreditOrdersByAccount(QString(), account, orders);
        else
            store->GetKalOrdersByAccount(QString(), account, orders);
        return orders;
    };
    // An order's account is its custId as the answer gave it.
    constexpr std::size_t room = sizeof TSEntrustEntityField::custId - 1;
    if (cancelSide) {
        // The order the cancel names, by its number: filed under it as the answer gave it, found as it means where
        // the gateway padded it.
        for (const QString &account : accountsMeaning(fundAccount, store->GetKalOrderAccounts(credit), room)) {
            TSEntrustEntityField order {};
            const bool found = credit ? store->GetKalCreditOrderByOrderID(QString(), account, clientOrderNo, order) > 0
                                      : store->GetKalOrderByOrderID(QString(), account, clientOrderNo, order) > 0;
            if (found) {
                held.append(holdingOf(order));
                return held;
            }
        }
        for (const QString &account : accountsMeaning(fundAccount, store->GetKalOrderAccounts(credit), room)) {
            const QList<TSEntrustEntityField> orders = ordersOf(credit, account);
            for (const TSEntrustEntityField &order : orders) {
                if (text(order.entrustNo) == asked) {
                    held.append(holdingOf(order));
                    return held;
                }
            }
        }
        return held;
    }
    for (const bool creditSide : { false, true }) {
        // One order filed under two spellings of its account (the day read padded, a push not) is one.
        QSet<QString> seen;
        for (const QString &account : accountsMeaning(fundAccount, store->GetKalOrderAccounts(creditSide), room)) {
            const QList<TSEntrustEntityField> orders = ordersOf(creditSide, account);
            for (const TSEntrustEntityField &order : orders) {
                if (text(order.kalOrderNo) != asked)
                    continue;
                const QString number = text(order.entrustNo);
                if (!number.isEmpty() && seen.contains(number))
                    continue;
                seen.insert(number);
                held.append(holdingOf(order));
            }
        }
    }
    return held;
}

bool FileOrderPipeline::storedTask(const QString &fundAccount, const QString &taskNo, TSAlgoTaskEntityField &task)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    const QString tradeAccount = store->GetTradeAccountByFundAccount(fundAccount);
    if (store->GetKalAlgTaskByTaskNo(tradeAccount, fundAccount, taskNo, task))
        return true;
    // Filed under the account as a gateway padded it.
    for (const QString &account :
        accountsMeaning(fundAccount, store->GetKalAlgTaskAccounts(), sizeof TSAlgoTaskEntityField::fundAccount - 1)) {
        if (account != fundAccount && store->GetKalAlgTaskByTaskNo(tradeAccount, account, taskNo, task))
            return true;
    }
    return false;
}

int FileOrderPipeline::storedTaskState(const QString &fundAccount, qint64 taskNo)
{
    TSAlgoTaskEntityField task {};
    if (!storedTask(fundAccount, QString::number(taskNo), task))
        return -1;
    return int(task.taskStatus);
}

FileOrderPipeline::Recovery FileOrderPipeline::recover(const HoldingLookup &lookup)
{
    Recovery done;
    if (!m_parts.journal)
        return done;
    const FileOrderJournal::Day day = FileOrderJournal::read(m_parts.journal->pathFor(m_parts.journal->today()));
    done.tornBytes = day.tornBytes;
    if (day.tornBytes > 0)
        qWarning() << "文件委托日志末尾有" << day.tornBytes << "字节不完整的记录，已忽略";
    const RowsOnDisk rows = rowsOf({ m_parts.orderResults->filePath(OrderResult::OrderFile),
                                       m_parts.orderResults->filePath(OrderResult::MarginOrderFile),
                                       m_parts.orderResults->filePath(OrderResult::AlgoFile),
                                       m_parts.orderResults->filePath(OrderResult::AlgoCmdFile),
                                       m_parts.cancelResults->filePath(CancelResult::CancelFile),
                                       m_parts.cancelResults->filePath(CancelResult::MarginCancelFile) },
        { m_parts.orderResults->withheldRows(OrderResult::OrderFile),
            m_parts.orderResults->withheldRows(OrderResult::MarginOrderFile),
            m_parts.orderResults->withheldRows(OrderResult::AlgoFile),
            m_parts.orderResults->withheldRows(OrderResult::AlgoCmdFile),
            m_parts.cancelResults->withheldRows(CancelResult::CancelFile),
            m_parts.cancelResults->withheldRows(CancelResult::MarginCancelFile) });
    done.orders = m_parts.orderScanner->recover(day, rows, lookup);
    done.cancels = m_parts.cancelScanner->recover(day, rows, lookup);
    const int total = done.orders.rows + done.cancels.rows;
    if (total > 0)
        qWarning().noquote() << QStringLiteral(
            "上次运行结束前有 %1 笔请求未写入结果，现已补写：未发送 %2 笔，状态未知 %3 笔，均不会自动重发")
                                    .arg(total)
                                    .arg(done.orders.notSent + done.cancels.notSent)
                                    .arg(done.orders.unknown + done.cancels.unknown);
    return done;
}

} // namespace filebasket

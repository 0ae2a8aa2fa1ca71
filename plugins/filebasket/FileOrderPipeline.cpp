/*
 * Runs the order side and the cancel side of file trading as one unit, each side having a scanner,
 * a sender and a result writer. The setters pass their value to both scanners, so the two sides
 * work with the same directory, interval, mode and pause state. init prepares the senders'
 * threads, the settings and the reply files; startAll then sets the parts going and stopAll halts
 * them.
 */
#include "FileOrderPipeline.h"

#include "CancelResult.h"
#include "EntrustDirScanner.h"
#include "EntrustOrderManager.h"
#include "OrderResult.h"

#include <QDebug>
#include <QFileInfo>

namespace filebasket {

FileOrderPipeline *FileOrderPipeline::getInstance()
{
    // The pipeline is built after the scanners whose addresses it gets; local statics are
    // destroyed in reverse order, so both scanners outlive it.
    static EntrustDirScanner orderScanner;
    static EntrustCancelOrderDirScanner cancelScanner;
    static FileOrderPipeline pipeline(
        Parts { &orderScanner, EntrustOrderManager::instance(), OrderResult::getInstance(), &cancelScanner,
            EntrustCancelOrderManager::instance(), CancelResult::getInstance() });
    return &pipeline;
}

FileOrderPipeline::FileOrderPipeline(const Parts &parts)
    : m_parts(parts)
{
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
    // The && stops at the first failure: when the order files do not open, the cancel files are
    // not tried and init returns false.
    return m_parts.orderResults->open(replyDir) && m_parts.cancelResults->open(replyDir);
}

void FileOrderPipeline::setRequestDir(const QString &dir)
{
    m_requestDir = dir;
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
    // One of the two write bits is enough: mode 0775 gives true through the group bit, 0755 gives
    // false.
    return permissions & (QFileDevice::WriteGroup | QFileDevice::WriteOther);
}

void FileOrderPipeline::startAll()
{
    // This only warns; the start goes on either way.
    if (requestDirIsShared(m_requestDir))
        qWarning().noquote() << "请求目录对其他用户可写，任何能写入该目录的人都能以您的名义下单：" << m_requestDir;
    m_parts.orderSender->start();
    // The stop flag is cleared before the thread starts, so that a scanner halted by stopAll does
    // not begin its new run still marked as stopped.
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
    // On each side the scanner stops before the sender it belongs to, and the result writers stop
    // after both senders.
    m_parts.orderScanner->stopScanning();
    m_parts.orderSender->stop();
    m_parts.cancelScanner->stopScanning();
    m_parts.cancelSender->stop();
    m_parts.orderResults->stop();
    m_parts.cancelResults->stop();
}

} // namespace filebasket

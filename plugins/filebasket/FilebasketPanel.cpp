/*
 * Builds the upload and download tabs and routes the page's signals to the one that needs them.
 * Replies to algo requests and hot keys go to the upload form; executions, funds, positions, algo
 * updates, contracts and quotas go to the download form. The panel keeps no data of its own, and
 * the forms meet only in the connection that tells the download form about the auto-download
 * choice.
 */
#include "FilebasketPanel.h"

#include "download/FileDownloadForm.h"
#include "upload/FileProcessForm.h"

#include <QHBoxLayout>
#include <QTabWidget>

namespace filebasket {

FilebasketPanel::FilebasketPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FilebasketPanel"));
    resize(1500, 1000);
    setMinimumSize(600, 400);
    setWindowTitle(QStringLiteral("Form"));
    m_layout = new QHBoxLayout(this);
    m_layout->setObjectName(QStringLiteral("horizontalLayout"));
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget(this);
    m_layout->addWidget(m_tabs);
    m_upload = new FileProcessForm(m_tabs);
    m_upload->setObjectName(QStringLiteral("tab_fileUpload"));
    m_tabs->addTab(m_upload, QStringLiteral("文件上传"));
    m_download = new FileDownloadForm(m_tabs);
    m_download->setObjectName(QStringLiteral("tab_fileDownLoad"));
    m_tabs->addTab(m_download, QStringLiteral("文件下载"));
    // Tab indexes count from 0 in the order of the addTab calls, so 1 opens the download tab; a
    // tab inserted before it would shift this number.
    m_tabs->setCurrentIndex(1);
    // The skin's style sheets style tab widgets of this name as module tabs.
    m_tabs->setObjectName(QStringLiteral("ModuleTabWidget"));

    // For bus data this is a second queued hop after the page's own, so a form sees a delivery
    // only once control is back in the event loop.
    constexpr auto queued = Qt::QueuedConnection;
    connect(this, &FilebasketPanel::signalAlgoTaskReply, m_upload, &FileProcessForm::slotAlgoTaskReply, queued);
    connect(this, &FilebasketPanel::signalAlgoOperateReply, m_upload, &FileProcessForm::slotAlgoOperateReply, queued);
    connect(
        this, &FilebasketPanel::signalExecutionUpdated, m_download, &FileDownloadForm::signalExecutionUpdated, queued);
    connect(this, &FilebasketPanel::signalFundUpdated, m_download, &FileDownloadForm::signalFundUpdated, queued);
    connect(
        this, &FilebasketPanel::signalPositionUpdated, m_download, &FileDownloadForm::signalPositionUpdated, queued);
    // Algo updates go to the download form, although the two algo replies above go to the upload
    // form.
    connect(this, &FilebasketPanel::signalAlgoUpdated, m_download, &FileDownloadForm::signalAlgoTaskUpdated, queued);
    connect(this, &FilebasketPanel::signalContractReply, m_download, &FileDownloadForm::signalContractUpdate, queued);
    connect(this, &FilebasketPanel::signalQuotaReply, m_download, &FileDownloadForm::signalQuotaUpdate, queued);
    // Not queued like the others: panel and form share a thread, so the slot runs directly within
    // the emit.
    connect(this, &FilebasketPanel::signalHotKeyDown, m_upload, &FileProcessForm::on_HotKeyDown);
    connect(m_upload, &FileProcessForm::signalAutoDownloaIsChecked, m_download,
        &FileDownloadForm::slotAutoDownloadIsChecked, queued);
}

FilebasketPanel::~FilebasketPanel() = default;

void FilebasketPanel::autoStart()
{
    // Calling the button's slot keeps the automatic start on the same path as a manual one;
    // without the user's setting nothing happens.
    if (m_upload->autoStart())
        m_upload->on_pushButton_start_clicked();
}

} // namespace filebasket

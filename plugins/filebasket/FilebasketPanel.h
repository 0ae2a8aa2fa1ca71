#pragma once

#include <QVariantMap>
#include <QWidget>

class QHBoxLayout;
class QTabWidget;

namespace filebasket {

class FileDownloadForm;
class FileProcessForm;

// The desk's two tabs, file upload and file download, and the relays from the page to each.
class FilebasketPanel : public QWidget
{
    Q_OBJECT

public:
    explicit FilebasketPanel(QWidget *parent = nullptr);
    ~FilebasketPanel() override;

    // Starts the upload pipeline as a click on its start button would, when the user asked for it at login.
    void autoStart();

    QTabWidget *tabs() const { return m_tabs; }
    FileProcessForm *uploadForm() const { return m_upload; }
    FileDownloadForm *downloadForm() const { return m_download; }

signals:
    void signalExecutionUpdated(QVariantMap data);
    void signalFundUpdated(QVariantMap data);
    void signalPositionUpdated(QVariantMap data);
    void signalHotKeyDown(QString key);
    void signalAlgoTaskReply(QVariantMap data);
    void signalAlgoUpdated(QVariantMap data);
    void signalAlgoOperateReply(QVariantMap data);
    void signalContractReply(QVariantMap data);
    void signalQuotaReply(QVariantMap data);

private:
    QHBoxLayout *m_layout = nullptr;
    QTabWidget *m_tabs = nullptr;
    FileProcessForm *m_upload = nullptr;
    FileDownloadForm *m_download = nullptr;
};

} // namespace filebasket

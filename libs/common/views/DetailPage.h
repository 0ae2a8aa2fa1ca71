#pragma once

#include "VexCommonGlobal.h"

#include <DetailViewSupport.h>

#include <QPair>
#include <QString>
#include <QWidget>

class HVHorizontalHeaderView;
class QAbstractItemDelegate;
class QAbstractItemModel;
class QPushButton;
class VexLoadingWidget;

// Base of the table pages: the page form (top bar over the table), the model, header view and delegate the page
// owns, the loading overlay, and the slots every such page has: column visibility, the overlay following the
// page's size, the choice of the export file, sorting by a click on a column title, the export and its toast.
//
// Teardown: the model goes first (its worker and hub link stop with it), then the delegate; a page that owns
// more (a filter its model's worker reads) calls releasePage() at the start of its own destructor and frees the
// rest after it.
class VEXCOMMON_EXPORT DetailPage : public QWidget
{
    Q_OBJECT

public:
    ~DetailPage() override;

    // false for a column the model does not have.
    bool setColumnVisible(int column, bool visible);
    QAbstractItemModel *pageModel() const { return m_model; }

signals:
    // Every toast the page raises, as it is raised.
    void toastShown(QString title, QString content);

protected:
    explicit DetailPage(QWidget *parent = nullptr);

    // The page's model, header and delegate: the page owns all three and shows them in the table with the shared
    // table look; a click on a column title sorts through the model where isSortableColumn says so.
    void setPageModel(QAbstractItemModel *model, HVHorizontalHeaderView *header, QAbstractItemDelegate *delegate);
    // An overlay over the page while it loads, hidden until shown.
    void createLoadingOverlay();
    // Frees the model, then the delegate. Safe to call more than once.
    void releasePage();
    void toast(const QString &title, const QString &content, const QString &msgId = QString());
    void setModuleName(const QString &name) { m_moduleName = name; }
    QString moduleName() const { return m_moduleName; }

    void resizeEvent(QResizeEvent *event) override;

    // The file chosen in the save dialog; empty when the dialog was cancelled.
    virtual QString chooseExportFile(const QString &defaultPath);
    virtual bool isSortableColumn(int column);
    // The proposed export file.
    virtual QString exportDefaultPath() const;
    // Whether an export may start (a page warns here about what is missing); true by default.
    virtual bool exportAllowed();
    // Writes (or starts writing) the export into the chosen file; the result comes back through slotRecordResult.
    virtual void startExport(const QString &fileName);
    // The save dialog was cancelled; nothing by default.
    virtual void exportCancelled();
    // Title and text of the toast of an export's outcome.
    virtual QPair<QString, QString> exportResultTexts(bool success, int count) const;

protected slots:
    void slotHeaderSectionClicked(int column);
    void slotBtnRecordClicked();
    void slotRecordResult(bool success, int count);
    void slotEndLoad();

protected:
    DetailView::DetailForm form;
    HVHorizontalHeaderView *header = nullptr;
    QAbstractItemDelegate *delegate = nullptr;
    VexLoadingWidget *loadingOverlay = nullptr;

private:
    QAbstractItemModel *m_model = nullptr;
    QString m_moduleName;
};

/*
 * Carries the behaviour common to table pages and leaves the differences to virtual hooks. A
 * derived page sets up the form first, then hands over its model, header and delegate. An export
 * runs from the button slot through exportAllowed, chooseExportFile and startExport, and its
 * outcome returns through slotRecordResult as a toast.
 */
#include "DetailPage.h"

#include <HVHorizontalHeaderView.h>
#include <HVTableView.h>
#include <HVToolTips.h>
#include <VexLoadingWidget.h>

#include <QAbstractItemDelegate>
#include <QAbstractItemModel>
#include <QFileDialog>

using namespace DetailView;

DetailPage::DetailPage(QWidget *parent)
    : QWidget(parent)
{
}

// Runs while the child widgets still exist, so the table can still be detached from the model.
DetailPage::~DetailPage()
{
    releasePage();
}

// Needs form.table to exist already. Call it once per page: a model set earlier is not freed here.
void DetailPage::setPageModel(
    QAbstractItemModel *model, HVHorizontalHeaderView *theHeader, QAbstractItemDelegate *theDelegate)
{
    m_model = model;
    header = theHeader;
    delegate = theDelegate;
    form.table->setModel(model);
    styleTable(form.table, header, delegate);
    connect(header, &HVHorizontalHeaderView::columnClicked, this, &DetailPage::slotHeaderSectionClicked);
}

void DetailPage::createLoadingOverlay()
{
    loadingOverlay = new VexLoadingWidget(this);
    // Without this the overlay would appear together with the page, as child widgets do.
    loadingOverlay->hide();
    loadingOverlay->setGeometry(geometry());
}

// The table lets go of the model before it is deleted. Clearing the pointers makes a second call
// do nothing harmful and lets the m_model checks elsewhere refuse work after teardown. The header
// is not deleted here, since the table view is its parent.
void DetailPage::releasePage()
{
    if (form.table)
        form.table->setModel(nullptr);
    delete m_model;
    m_model = nullptr;
    delete delegate;
    delegate = nullptr;
}

void DetailPage::toast(const QString &title, const QString &content, const QString &msgId)
{
    if (msgId.isEmpty())
        HVToolTips::popup1(this, m_moduleName, title, content);
    else
        HVToolTips::popup1(msgId, this, m_moduleName, title, content);
    emit toastShown(title, content);
}

bool DetailPage::setColumnVisible(int column, bool visible)
{
    if (!m_model || column < 0 || column >= m_model->columnCount())
        return false;
    form.table->setColumnHidden(column, !visible);
    return true;
}

void DetailPage::resizeEvent(QResizeEvent *event)
{
    // Resize events can arrive before createLoadingOverlay has run, or on a page that has no
    // overlay.
    if (loadingOverlay)
        loadingOverlay->setGeometry(geometry());
    QWidget::resizeEvent(event);
}

QString DetailPage::chooseExportFile(const QString &defaultPath)
{
    return QFileDialog::getSaveFileName(this, QStringLiteral("保存"), defaultPath, tr("Files(*.csv)"));
}

// No column sorts unless a page overrides this, so by default a title click just hides the sort
// indicator.
bool DetailPage::isSortableColumn(int)
{
    return false;
}

QString DetailPage::exportDefaultPath() const
{
    return defaultExportPath(QStringLiteral("export"));
}

bool DetailPage::exportAllowed()
{
    return true;
}

void DetailPage::startExport(const QString &) { }

void DetailPage::exportCancelled() { }

QPair<QString, QString> DetailPage::exportResultTexts(bool success, int count) const
{
    return exportResultText(success, count);
}

void DetailPage::slotHeaderSectionClicked(int column)
{
    if (m_model && header)
        sortByHeader(header, m_model, isSortableColumn(column), column);
}

// An empty file name means the dialog was cancelled, so startExport always receives a non-empty
// name.
void DetailPage::slotBtnRecordClicked()
{
    if (!exportAllowed())
        return;
    const QString fileName = chooseExportFile(exportDefaultPath());
    if (fileName.isEmpty())
        exportCancelled();
    else
        startExport(fileName);
}

void DetailPage::slotRecordResult(bool success, int count)
{
    const QPair<QString, QString> text = exportResultTexts(success, count);
    toast(text.first, text.second);
}

void DetailPage::slotEndLoad()
{
    if (loadingOverlay)
        loadingOverlay->hide();
}

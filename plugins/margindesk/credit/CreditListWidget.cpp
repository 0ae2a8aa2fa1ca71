/*
 * Builds the common page of the credit lists and writes its table to a CSV file. The constructor
 * lays the page out through form.setup and puts a labelled combo box at the front of the top bar;
 * a subclass then supplies the model and the refresh handling. The export button goes to the
 * inherited slotBtnRecordClicked, and the overrides here give the default path, the file dialog,
 * the writing and the result texts.
 */
#include "CreditListWidget.h"

#include <HVMessageBox.h>
#include <HVTableView.h>

#include <QAbstractItemModel>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStandardPaths>

namespace margindesk {

CreditListWidget::CreditListWidget(const QString &objectName, const QSize &size, const QString &choiceLabel,
    const QString &choiceName, const QString &filePrefix, const QStringList &exportHeaders, QWidget *parent)
    : DetailPage(parent)
    , m_filePrefix(filePrefix)
    , m_exportHeaders(exportHeaders)
{
    setModuleName(QStringLiteral("信用交易"));
    form.setup(this, objectName, size,
        { { QStringLiteral("btnSelect"), QStringLiteral("刷新") },
            { QStringLiteral("btnLoadOut"), QStringLiteral("导出") } });
    form.table->setObjectName(QStringLiteral("tableView"));
    form.table->setContextMenuPolicy(Qt::CustomContextMenu);
    // The positions follow the button list given to form.setup, so a button added ahead of these
    // two would shift both.
    btnSelect = form.buttons.at(0);
    btnLoadOut = form.buttons.at(1);
    auto *strip = new QWidget(this);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(choiceLabel, strip);
    label->setObjectName(QStringLiteral("label"));
    label->setFixedHeight(30);
    m_choice = new QComboBox(strip);
    m_choice->setObjectName(choiceName);
    m_choice->setFixedSize(120, 26);
    m_choice->setView(new QListView(m_choice));
    row->addWidget(label);
    row->addWidget(m_choice);
    form.topBar->insertWidget(0, strip);
    connect(btnLoadOut, &QPushButton::clicked, this, &CreditListWidget::slotBtnRecordClicked);
}

QString CreditListWidget::exportDefaultPath() const
{
    // The timestamp runs down to milliseconds, which keeps successive default names apart. The
    // several-argument arg() fills the markers in one pass, so a "%2" inside the desktop path
    // stays as it is.
    return QStringLiteral("%1/%2_%3.csv")
        .arg(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), m_filePrefix,
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz")));
}

QString CreditListWidget::chooseExportFile(const QString &defaultPath)
{
    // The result is an empty string when the user cancels the dialog.
    return QFileDialog::getSaveFileName(this, QStringLiteral("保存"), defaultPath, QStringLiteral("Csv files(*.csv)"));
}

void CreditListWidget::startExport(const QString &fileName)
{
    // The counts are taken once, so the model must keep its shape until writeExport returns.
    QAbstractItemModel *model = pageModel();
    const int columns = model->columnCount();
    const int rows = model->rowCount();
    const bool written = DetailView::writeExport(
        fileName, m_exportHeaders, rows,
        [model, columns](int row, QStringList &texts) {
            for (int column = 0; column < columns; ++column)
                texts << model->data(model->index(row, column)).toString();
            return true;
        },
        true, false);
    // A failed write warns and stops here; slotRecordResult is reached only after a successful one
    // and gets the row count without the header line.
    if (!written) {
        warnExportFailed();
        return;
    }
    slotRecordResult(true, rows);
}

void CreditListWidget::warnExportFailed()
{
    HVMessageBox::warnig(this, QStringLiteral("导出失败！"), QStringLiteral("文件无法生成！"), 3, 0);
}

QPair<QString, QString> CreditListWidget::exportResultTexts(bool success, int) const
{
    if (success)
        return { QStringLiteral("导出成功！"), QStringLiteral("文件导出成功！") };
    return { QStringLiteral("导出失败！"), QStringLiteral("文件无法生成！") };
}

} // namespace margindesk

/*
 * Builds a detail page for credit contracts: a filter bar, the table, and refresh and export
 * buttons. The two subclasses differ only in the model, names and date format they hand to the
 * shared constructor. Filter changes push the complete set of conditions to the model, which
 * refilters what it already holds. Refresh only sends a query; new rows arrive when the backstage
 * signals the model. Export writes the rows that pass the current filter.
 */
#include "CreditContractWidget.h"

#include "MargindeskBackstage.h"

#include <HVCommonDelegate.h>
#include <HVHorizontalHeaderView.h>
#include <HVMessageBox.h>
#include <HVTableView.h>
#include <SecurityTool.h>
#include <SecurityTools.h>
#include <TransationBackstage.h>
#include <VexBusinessData.h>

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegExpValidator>
#include <QStandardPaths>

namespace margindesk {

namespace {

QLabel *label(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setFixedHeight(30);
    return l;
}

QDateEdit *dateEdit(QWidget *parent, const char *name, const QString &format)
{
    auto *edit = new QDateEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setFixedSize(120, 26);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(format);
    return edit;
}

QComboBox *combo(QWidget *parent, const char *name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setFixedSize(120, 26);
    box->setView(new QListView(box));
    return box;
}

} // namespace

// The model is created without a parent; the shared constructor adopts it. The leading space in
// the date format affects the display only, as the filter formats the dates itself.
FinancingLiabilitiesWidget::FinancingLiabilitiesWidget(QWidget *parent)
    : CreditContractWidget(new FinancingLiabilitiesModel, QStringLiteral("FinancingLiabilitiesWidget"),
        QStringLiteral(" yyyyMMdd"), QStringLiteral("margindesk_finance_debt"), QStringLiteral("融资负债合约明细"),
        parent)
{
}

MarginDebtWidget::MarginDebtWidget(QWidget *parent)
    : CreditContractWidget(new MarginDebtModel, QStringLiteral("MarginDebtWidget"), QStringLiteral("yyyyMMdd"),
        QStringLiteral("margindesk_margin_debt"), QStringLiteral("融券负债合约明细"), parent)
{
}

CreditContractWidget::CreditContractWidget(CreditContractModel *model, const QString &objectName,
    const QString &dateFormat, const QString &filePrefix, const QString &what, QWidget *parent)
    : DetailPage(parent)
    , m_model(model)
    , m_filePrefix(filePrefix)
    , m_what(what)
{
    setModuleName(QStringLiteral("信用交易"));
    form.setup(this, objectName, QSize(889, 400),
        { { QStringLiteral("pushButton_refresh"), QStringLiteral("刷新") },
            { QStringLiteral("btnLoadOut"), QStringLiteral("导出") } });
    form.table->setObjectName(QStringLiteral("tableView"));
    form.table->setContextMenuPolicy(Qt::CustomContextMenu);
    // Positions follow the list given to setup above: 0 is refresh, 1 is export. Reordering that
    // list means changing both lines.
    m_refresh = form.buttons.at(0);
    m_loadOut = form.buttons.at(1);

    auto *filters = new QWidget(this);
    filters->setObjectName(QStringLiteral("widget_header"));
    auto *row = new QHBoxLayout(filters);
    row->setSpacing(10);
    row->setContentsMargins(0, 0, 0, 0);
    m_dateLabel = label(filters, "label", QStringLiteral("仓单到期日："));
    m_dateStart = dateEdit(filters, "dateEditStart", dateFormat);
    m_dateTo = label(filters, "label_2", QStringLiteral("至"));
    m_dateEnd = dateEdit(filters, "dateEditEnd", dateFormat);
    m_status = combo(filters, "cmbBoxReverted");
    m_account = combo(filters, "cmbBoxFundAccount");
    m_codeLabel = label(filters, "label_4", QStringLiteral("证券代码："));
    m_code = new QLineEdit(filters);
    m_code->setObjectName(QStringLiteral("lineEditSecurityCode"));
    m_code->setFixedSize(160, 26);
    m_code->setPlaceholderText(QStringLiteral("请输入证券代码"));
    // The account label is kept in no member, and setSimpleMode leaves it visible together with
    // the status and account boxes.
    for (QWidget *w : std::initializer_list<QWidget *> { m_dateLabel, m_dateStart, m_dateTo, m_dateEnd, m_status,
             label(filters, "label_3", QStringLiteral("资金账户：")), m_account, m_codeLabel, m_code })
        row->addWidget(w);
    form.topBar->insertWidget(0, filters);

    auto *header = new HVHorizontalHeaderView(-1, nullptr);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setColumnAlignment(0, int(Qt::AlignCenter));
    for (int column : { 8, 9, 10, 11 })
        header->setColumnAlignment(column, int(Qt::AlignRight | Qt::AlignVCenter));
    // The page takes ownership of the model here, since the subclasses pass it in without a
    // parent.
    m_model->setParent(this);
    m_model->queryContractInfos();
    setPageModel(m_model, header, new HVCommonDelegate(-1, nullptr));
    form.table->setSelectionBehavior(QAbstractItemView::SelectRows);
    form.table->setSelectionMode(QAbstractItemView::NoSelection);
    form.table->setColumnWidth(0, 50);
    form.table->setColumnWidth(1, 120);
    // The long titles ("今日卖券还款金额") are not cut.
    for (int column = 2; column < m_model->columnCount() - 1; ++column)
        form.table->setColumnWidth(column,
            qMax(form.table->columnWidth(column),
                header->fontMetrics().horizontalAdvance(m_model->headerTexts().at(column)) + 24));

    // The item data are the status codes that the model's filter compares, so they must stay in
    // step with filterAcceptsContract.
    m_status->addItem(QStringLiteral("全部状态"), 0);
    m_status->addItem(QStringLiteral("未了结"), 1);
    m_status->addItem(QStringLiteral("已了结"), 2);
    // Has to stay the first entry: slotFilterConditionsChanged reads index 0 as no account filter.
    m_account->addItem(QStringLiteral("全部"));
    for (const QString &account : VexBusinessData::GetInstance()->GetCreditFundAccounts())
        m_account->addItem(account);

    const QDate today = QDate::currentDate();
    // Both dates are set before they limit each other, which keeps the start from passing the end.
    // The date signals are connected further down, so these calls do not trigger a filter pass.
    m_dateEnd->setDate(today.addYears(1));
    m_dateStart->setDate(today.addYears(-1));
    m_dateStart->setMaximumDate(m_dateEnd->date());
    m_dateEnd->setMinimumDate(m_dateStart->date());

    m_tool = new SecurityTool(this);
    // Has to run before setValidator below: a line edit holds one validator, and the last one set
    // is in force.
    TransationBackstage::GetInstance()->securityTools()->setLineEditForSecurityCode(m_code, m_tool);
    // Digits only: the completer's own rule would also take letters.
    m_code->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("^(\\d+)$")), m_code));
    connect(m_tool, &SecurityTool::textChanged, this, &CreditContractWidget::slotFilterConditionsChanged);
    // Gives the model its first real date range; until then its range is 0 to 0 and contracts that
    // arrive would be hidden.
    slotFilterConditionsChanged();

    connect(m_dateStart, &QDateEdit::dateChanged, this, &CreditContractWidget::slotDateChanged);
    connect(m_dateEnd, &QDateEdit::dateChanged, this, &CreditContractWidget::slotDateChanged);
    connect(m_status, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &CreditContractWidget::slotFilterConditionsChanged);
    connect(m_account, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &CreditContractWidget::slotFilterConditionsChanged);
    // The signal goes straight to the model, which ignores messages of the other kind. Qt drops
    // the connection when the model is destroyed.
    connect(MargindeskBackstage::GetInstance(), &MargindeskBackstage::contractInfoUpdated, m_model,
        &CreditContractModel::slotContractInfosUpdated);
    connect(m_loadOut, &QPushButton::clicked, this, &CreditContractWidget::slotBtnLoadOutClicked);
    connect(m_refresh, &QPushButton::clicked, this, &CreditContractWidget::slotRefreshBtnClicked);
}

CreditContractWidget::~CreditContractWidget()
{
    // The model's timers stop with it, before the tool and the form go.
    releasePage();
}

// Hides the date, code and export controls and widens the expiry range to three years on each side
// of today. Hidden fields still count: text left in the code field goes on filtering the rows.
void CreditContractWidget::setSimpleMode(bool simple)
{
    m_simpleMode = simple;
    for (QWidget *w : std::initializer_list<QWidget *> {
             m_dateLabel, m_dateStart, m_dateTo, m_dateEnd, m_codeLabel, m_code, m_loadOut })
        w->setVisible(!simple);
    const QDate today = QDate::currentDate();
    // The end moves first: its change signal raises the start's maximum, so the start can then be
    // set freely, and the start's own change lowers the end's minimum.
    m_dateEnd->setDate(today.addYears(3));
    m_dateStart->setDate(today.addYears(-3));
    // A date that changes above already refilters through slotDateChanged; this call also covers
    // the case where neither moves.
    slotFilterConditionsChanged();
}

void CreditContractWidget::slotDateChanged(QDate)
{
    // sender() is set only while a signal is being delivered, so a direct call would take the else
    // branch. Each edit becomes the limit of the other one, which keeps start <= end.
    if (sender() == m_dateStart)
        m_dateEnd->setMinimumDate(m_dateStart->date());
    else
        m_dateStart->setMaximumDate(m_dateEnd->date());
    slotFilterConditionsChanged();
}

void CreditContractWidget::slotFilterConditionsChanged()
{
    // The text is built with a fixed format and not taken from the edit's display: 5 March 2024
    // becomes 20240305, the form in which the model compares expiry dates.
    const quint64 start = m_dateStart->date().toString(QStringLiteral("yyyyMMdd")).toULongLong();
    const quint64 end = m_dateEnd->date().toString(QStringLiteral("yyyyMMdd")).toULongLong();
    // Index 0 is the entry for all accounts and -1 means no selection; both give an empty text,
    // which the model takes as no filter.
    const QString account = m_account->currentIndex() <= 0 ? QString() : m_account->currentText();
    // All conditions are passed each time, so the model never mixes old and new ones. Without a
    // selected status, toInt() gives 0, meaning all states.
    m_model->setFilterConditions(start, end, m_status->currentData().toInt(), account, m_code->text());
}

void CreditContractWidget::slotRefreshBtnClicked()
{
    // Subject to the model's throttle: a click within 2 s of the last batch may send nothing. The
    // table changes only when the answer is signalled.
    m_model->queryContractInfos();
}

void CreditContractWidget::slotBtnLoadOutClicked()
{
    slotBtnRecordClicked();
}

// Returns the number of rows collected. With an empty model it returns 0 and leaves headers and
// rows as they were, so callers should pass in empty lists.
int CreditContractWidget::buildContractCsv(CreditContractModel *model, QStringList &headers, QList<QStringList> &rows)
{
    const int rowCount = model->rowCount();
    if (rowCount == 0)
        return 0;
    // Leaves out the untitled last column: 17 of 18 columns for financing, 15 of 16 for
    // short-sell.
    const int columns = model->columnCount() - 1;
    headers = model->headerTexts().mid(0, columns);
    rows.clear();
    for (int row = 0; row < rowCount; ++row) {
        QStringList cells;
        for (int column = 0; column < columns; ++column)
            cells << model->data(model->index(row, column)).toString();
        rows << cells;
    }
    return rowCount;
}

// Suggests a desktop file stamped to the millisecond, so repeated exports get different names: the
// financing page at 14:30:00.123 on 5 March 2024 gives
// margindesk_finance_debt_20240305143000123.csv.
QString CreditContractWidget::exportDefaultPath() const
{
    return QStringLiteral("%1/%2_%3.csv")
        .arg(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), m_filePrefix,
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz")));
}

bool CreditContractWidget::exportAllowed()
{
    // Counts the rows left after filtering, so a filter that hides everything blocks the export as
    // well, with a warning.
    if (m_model->rowCount() > 0)
        return true;
    warnEmptyExport(QStringLiteral("需勾选%1！").arg(m_what));
    return false;
}

void CreditContractWidget::warnEmptyExport(const QString &text)
{
    HVMessageBox::warnig(this, QStringLiteral("错误！"), text, 3, 0);
}

QString CreditContractWidget::chooseExportFile(const QString &defaultPath)
{
    // The dialog returns an empty string when the user cancels.
    return QFileDialog::getSaveFileName(this, QStringLiteral("保存"), defaultPath, QStringLiteral("Csv files(*.csv)"));
}

void CreditContractWidget::startExport(const QString &fileName)
{
    QStringList headers;
    QList<QStringList> rows;
    // All rows are copied before writing begins, so the file does not depend on later changes to
    // the model.
    const int count = buildContractCsv(m_model, headers, rows);
    const bool written = DetailView::writeExport(
        fileName, headers, rows.size(),
        [&rows](int row, QStringList &texts) {
            texts = rows.at(row);
            return true;
        },
        true, false);
    slotRecordResult(written, count);
}

void CreditContractWidget::exportCancelled()
{
    // A cancelled choice is passed on in the same way as a failed write, with a count of 0.
    slotRecordResult(false, 0);
}

// Returns title and message. For 12 financing rows the message reads 导出12条融资负债合约明细数据！; on failure
// the count is ignored.
QPair<QString, QString> CreditContractWidget::exportResultTexts(bool success, int count) const
{
    if (success)
        return { QStringLiteral("导出成功！"), QStringLiteral("导出%1条%2数据！").arg(count).arg(m_what) };
    return { QStringLiteral("导出失败！"), QStringLiteral("无法生成文件！") };
}

} // namespace margindesk

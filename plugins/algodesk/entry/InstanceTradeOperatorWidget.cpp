/*
 * Turns a portfolio, an instance file or a typed security into rows to order, and hands the
 * checked rows on as entrust items. The choices of account, portfolio, algorithm, side and volume
 * mode arrive through slots and are remembered, since rows made later take them over. Quotes are
 * noted by key on the emitting thread and passed to the model in batches on the widget's own
 * thread. A quantity ceiling is checked when rows are entered and again when they are handed on.
 * The portfolio name has to arrive before the portfolio's details, because it decides how volumes
 * are handled.
 */
#include "InstanceTradeOperatorWidget.h"

#include "AlgodeskSignalCenter.h"
#include "OperatorDetailDelegate.h"
#include "OperatorDetailModel.h"

#include <HVCommonDialog.h>
#include <HVHorizontalHeaderView.h>
#include <HVMessageBox.h>
#include <HVTableView.h>
#include <RecordTextQt.h>
#include <SecurityTool.h>
#include <SecurityTools.h>
#include <TradeRecords.h>
#include <TransationBackstage.h>
#include <VexBusinessData.h>

#include <QCheckBox>
#include <QDoubleValidator>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSet>
#include <QSpacerItem>
#include <QTextCodec>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>

namespace algodesk {

namespace {

const QString kPositions = QStringLiteral("我的持仓");
const QString kAvailablePositions = QStringLiteral("我的可用持仓");

// The template takes the size from the array itself, so a caller cannot pass a wrong length. It
// works only with real arrays, not with pointers.
template <std::size_t N> void copyText(char (&field)[N], const QString &text)
{
    SubjectInfoTrade::setText(field, N, text.toUtf8());
}

// Lists the sides that an instance file may use; a line with another number is counted as an
// error.
bool isSideAllowed(int side)
{
    return side == 1 || side == 2 || side == 13 || side == 14 || side == 15 || side == 16;
}

// Instance files come from spreadsheets saved in UTF-8 (with or without a byte-order mark) or in GBK; the file's
// bytes decide, and the stream gets that codec of its own.
QTextCodec *codecOf(const QByteArray &bytes)
{
    QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state;
    utf8->toUnicode(bytes.constData(), bytes.size(), &state);
    // Text in plain ASCII is valid UTF-8 and ends here. GBK is tried only after bytes that UTF-8
    // cannot decode, and if Qt offers no GBK codec the file is still read as UTF-8.
    if (state.invalidChars == 0)
        return utf8;
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    return gbk ? gbk : utf8;
}

// Accepts digits only, so an empty text, a sign or a decimal point is refused. The expression is
// static and therefore built once.
const QRegularExpression &wholeNumber()
{
    static const QRegularExpression re(QStringLiteral("^\\d+$"));
    return re;
}

const QRegularExpression &plainDecimal()
{
    static const QRegularExpression re(QStringLiteral("^(\\d+(\\.\\d*)?|\\.\\d+)$"));
    return re;
}

QPushButton *fixedButton(const QString &name, const QString &text, int width, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFixedSize(width, 26);
    return button;
}

} // namespace

// Copies the shared leading fields as one block of bytes, up to but not including checked, which
// is assigned by itself. The fields behind it keep the values of a fresh row.
SubjectInfoTrade SubjectInfo::toTrade() const
{
    SubjectInfoTrade row;
    // The assertion compares the position of checked alone. Two earlier fields of equal size
    // swapped in one struct would still compile and exchange their values, so the order in both
    // structs has to be kept in step by hand.
    static_assert(offsetof(SubjectInfoTrade, checked) == offsetof(SubjectInfo, checked),
        "a basket subject is the leading part of a basket row");
    std::memcpy(static_cast<void *>(&row), static_cast<const void *>(this), offsetof(SubjectInfo, checked));
    row.checked = checked;
    // The block copy takes the text arrays as they are, so the last byte of each is set to zero to
    // make sure that later readers find an end.
    row.securityCode[sizeof(row.securityCode) - 1] = 0;
    row.securityName[sizeof(row.securityName) - 1] = 0;
    row.extraInfo[sizeof(row.extraInfo) - 1] = 0;
    return row;
}

// The number of entries is the sum of the three outcomes: 7 taken, 2 errors and 1 duplicate read
// as 10. Blank lines are in none of them.
QString InstanceFileReport::summary() const
{
    return QStringLiteral("文件 %1中，待导入证券条目%2条，此次正确导入%3条。另有错误条目%4条(分别在%5行)，重复条目%6条("
                          "分别在%7行)。")
        .arg(fileName)
        .arg(errors + duplicates + taken)
        .arg(taken)
        .arg(errors)
        .arg(errorLines)
        .arg(duplicates)
        .arg(duplicateLines);
}

// Holds pointers only. The widgets belong to their Qt parents, so deleting this struct in the
// destructor does not delete them.
struct InstanceTradeOperatorWidget::Form
{
    QVBoxLayout *verticalLayout = nullptr;
    QWidget *widget_operatorTitle = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QCheckBox *checkBox_tichuzhangting = nullptr;
    QCheckBox *checkBox_tichudieting = nullptr;
    QPushButton *pushButton_zengjia = nullptr;
    QPushButton *pushButton_shanchu = nullptr;
    QPushButton *pushButton_piliangxiadan = nullptr;
    HVTableView *tableView_operator = nullptr;

    void setupUi(QWidget *form)
    {
        if (form->objectName().isEmpty())
            form->setObjectName(QStringLiteral("InstanceTradeOperatorWidget"));
        form->resize(947, 527);
        form->setWindowTitle(QStringLiteral("Form"));
        verticalLayout = new QVBoxLayout(form);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(0, 0, 0, 0);
        widget_operatorTitle = new QWidget(form);
        widget_operatorTitle->setObjectName(QStringLiteral("widget_operatorTitle"));
        horizontalLayout = new QHBoxLayout(widget_operatorTitle);
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setSpacing(10);
        horizontalLayout->setContentsMargins(10, 10, 10, 10);
        checkBox_tichuzhangting = new QCheckBox(QStringLiteral("剔除涨停"), widget_operatorTitle);
        checkBox_tichuzhangting->setObjectName(QStringLiteral("checkBox_tichuzhangting"));
        checkBox_tichuzhangting->setFixedSize(86, 26);
        horizontalLayout->addWidget(checkBox_tichuzhangting);
        checkBox_tichudieting = new QCheckBox(QStringLiteral("剔除跌停"), widget_operatorTitle);
        checkBox_tichudieting->setObjectName(QStringLiteral("checkBox_tichudieting"));
        checkBox_tichudieting->setMinimumSize(86, 26);
        checkBox_tichudieting->setMaximumSize(QWIDGETSIZE_MAX, 26);
        horizontalLayout->addWidget(checkBox_tichudieting);
        horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        pushButton_zengjia
            = fixedButton(QStringLiteral("pushButton_zengjia"), QStringLiteral("增加"), 58, widget_operatorTitle);
        pushButton_zengjia->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        horizontalLayout->addWidget(pushButton_zengjia);
        pushButton_shanchu
            = fixedButton(QStringLiteral("pushButton_shanchu"), QStringLiteral("删除"), 58, widget_operatorTitle);
        horizontalLayout->addWidget(pushButton_shanchu);
        horizontalLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
        pushButton_piliangxiadan = fixedButton(
            QStringLiteral("pushButton_piliangxiadan"), QStringLiteral("批量下单"), 86, widget_operatorTitle);
        horizontalLayout->addWidget(pushButton_piliangxiadan);
        verticalLayout->addWidget(widget_operatorTitle);
        tableView_operator = new HVTableView(form);
        tableView_operator->setObjectName(QStringLiteral("tableView_operator"));
        tableView_operator->setContextMenuPolicy(Qt::CustomContextMenu);
        verticalLayout->addWidget(tableView_operator);
    }
};

// Builds the form first, then connects its buttons, then sets up the model, delegate and header
// and their connections. The column settings follow setModel and setHorizontalHeader, because they
// act on the header and sections installed there.
InstanceTradeOperatorWidget::InstanceTradeOperatorWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Form)
{
    ui->setupUi(this);
    m_table = ui->tableView_operator;
    ui->checkBox_tichuzhangting->setChecked(false);
    ui->checkBox_tichudieting->setChecked(false);
    // The form's own signals, connected by hand: the slots that follow the order entry carry names that match
    // no object of this form.
    connect(ui->pushButton_zengjia, &QPushButton::clicked, this,
        &InstanceTradeOperatorWidget::on_pushButton_zengjia_clicked);
    connect(ui->pushButton_shanchu, &QPushButton::clicked, this,
        &InstanceTradeOperatorWidget::on_pushButton_shanchu_clicked);
    connect(ui->pushButton_piliangxiadan, &QPushButton::clicked, this,
        &InstanceTradeOperatorWidget::on_pushButton_piliangxiadan_clicked);
    // Uses clicked and not toggled, so only a user's click reaches the slot.
    // slotPortfolioDetailsChanged unticks both boxes with setChecked, which does not emit clicked
    // and so does not run the exclusion.
    connect(ui->checkBox_tichuzhangting, &QCheckBox::clicked, this,
        &InstanceTradeOperatorWidget::on_checkBox_tichuzhangting_clicked);
    connect(ui->checkBox_tichudieting, &QCheckBox::clicked, this,
        &InstanceTradeOperatorWidget::on_checkBox_tichudieting_clicked);

    m_model = new OperatorDetailModel(m_table);
    m_delegate = new OperatorDetailDelegate(m_table);
    m_header = new HVHorizontalHeaderView(0, nullptr);
    m_table->setModel(m_model);
    m_table->setItemDelegate(m_delegate);
    m_table->setHorizontalHeader(m_header);
    m_header->setColumnEditable(OperatorDetailModel::ColQuantity);
    m_header->setColumnEditable(OperatorDetailModel::ColLimitPrice);
    m_header->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_header->setColumnAlignment(OperatorDetailModel::ColNo, Qt::AlignCenter);
    for (int column : { int(OperatorDetailModel::ColCode), int(OperatorDetailModel::ColName),
             int(OperatorDetailModel::ColSide), int(OperatorDetailModel::ColAlgo) })
        m_header->setColumnAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
    m_header->setColumnAlignment(OperatorDetailModel::ColOperate, Qt::AlignCenter);
    m_header->setStretchLastSection(true);
    m_table->verticalHeader()->setHidden(true);
    m_table->setAlternatingRowColors(true);
    m_table->setShowGrid(false);
    m_table->setEditTriggers(QAbstractItemView::AllEditTriggers);
    const int widths[] = { 34, 48, 100, 180, 120, 120, 120, 120, 160, 80, 120, 278, 108 };
    for (int column = 0; column < int(sizeof(widths) / sizeof(widths[0])); ++column)
        m_table->setColumnWidth(column, widths[column]);

    // Quotes arrive far faster than a screen shows them: the bus thread only notes the key, and the table takes
    // the newest prices of every noted row once per refresh, instead of waking the GUI thread for each quote.
    std::shared_ptr<QuoteInbox> inbox = m_quoteInbox;
    // The direct connection runs the lambda on the thread that emits the signal, hence the mutex.
    // The lambda holds its own shared pointer, so the inbox lives at least as long as the
    // connection's function.
    connect(
        AlgodeskSignalCenter::GetInstance(), &AlgodeskSignalCenter::signalQuoteUpdated, this,
        [this, inbox](const QVariantMap &data) {
            QMutexLocker lock(&inbox->mutex);
            inbox->keys.insert(data.value(QStringLiteral("10004")).toString());
            // One refresh at a time is planned: 500 quotes for 3 securities within one interval
            // leave 3 keys in the set and lead to a single flushQuotes.
            if (inbox->scheduled)
                return;
            inbox->scheduled = true;
            // The queued call moves over to the widget's thread before the timer is started,
            // because a timer fires through the event loop of the thread that starts it.
            QMetaObject::invokeMethod(
                this, [this] { QTimer::singleShot(QuoteRefreshMs, this, &InstanceTradeOperatorWidget::flushQuotes); },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    connect(m_model, &OperatorDetailModel::signalCurrentRowEntrust, this,
        &InstanceTradeOperatorWidget::signalCurrentRowEntrust);
    connect(m_model, &OperatorDetailModel::signalTotalAmount, this, &InstanceTradeOperatorWidget::signalTotalAmount);
    // The check state runs both ways: the model reports it to the header, and the header's own box
    // reports back to the model.
    connect(m_model, &OperatorDetailModel::globalCheckstateChanged, m_header,
        &HVHorizontalHeaderView::slotGlobalCheckstateChanged);
    connect(m_header, &HVHorizontalHeaderView::globalCheckstateChanged, m_model,
        &OperatorDetailModel::slotGlobalCheckstateChanged);
    connect(m_delegate, &OperatorDetailDelegate::inputRefused, this,
        [this](const QString &message) { HVMessageBox::warnig(this, QStringLiteral("无法修改"), message, 1, 0); });
    m_header->slotGlobalCheckstateChanged(2);
}

InstanceTradeOperatorWidget::~InstanceTradeOperatorWidget()
{
    delete ui;
}

// Takes the collected keys by a swap and hands them to the model after the lock is released, so
// the thread that delivers quotes does not wait for table updates. Each call passes the key alone,
// without prices.
void InstanceTradeOperatorWidget::flushQuotes()
{
    QSet<QString> keys;
    {
        QMutexLocker lock(&m_quoteInbox->mutex);
        keys.swap(m_quoteInbox->keys);
        // Cleared under the same lock as the swap. If it were cleared later, a key noted in
        // between would find a refresh still marked as planned and would stay in the inbox until
        // another quote came.
        m_quoteInbox->scheduled = false;
    }
    for (const QString &key : qAsConst(keys))
        m_model->stockQuoteUpdate(QVariantMap { { QStringLiteral("10004"), key } });
}

// The two position portfolios are recognised by their names, so the texts of the constants have to
// match what the order entry sends.
bool InstanceTradeOperatorWidget::isPositionBasket() const
{
    return m_portfolioName == kPositions || m_portfolioName == kAvailablePositions;
}

void InstanceTradeOperatorWidget::on_zijinzhanghao_indexChanged(QString fundAccount)
{
    m_fundAccount = fundAccount;
}

// The rows of the previous portfolio go at once, and those of the new one arrive through
// slotPortfolioDetailsChanged. The name kept here is what isPositionBasket reads at that point.
void InstanceTradeOperatorWidget::on_xuanzezuhe_indexChanged(QString portfolioName)
{
    m_portfolioName = portfolioName;
    m_model->clearRows();
    m_model->setPortfolioName(portfolioName);
}

// Kept as well as passed on, because rows from a file, from the add dialog and from a portfolio
// take the algorithm from this field.
void InstanceTradeOperatorWidget::on_xuanzesuanfa_indexChanged(QString algoId)
{
    m_algoId = algoId;
    m_model->setAlgoId(algoId);
}

void InstanceTradeOperatorWidget::slotWeituofangxiangChanged(int side)
{
    m_side = side;
    m_model->setSide(side);
}

// The mode is stored for other portfolios too, although the model hears of it only for a position
// portfolio. slotPortfolioDetailsChanged applies the stored value when such a portfolio is loaded
// later.
void InstanceTradeOperatorWidget::on_jiaoyizongliang_Changed(int index)
{
    m_volumeMode = index;
    if (isPositionBasket())
        m_model->setPositionVolumeMode(index);
}

// Translates the entry's type into the model's mode: type 0 stays 0, while type 1 becomes 1 for a
// position portfolio or when no portfolio is chosen, and 2 for a named one. Other types are
// ignored.
void InstanceTradeOperatorWidget::on_shuliang_Or_jineTextChanged(QString count, int type)
{
    if (type == 0) {
        m_model->setTradeValue(count, 0, m_side);
    } else if (type == 1) {
        if (isPositionBasket() || m_portfolioName.isEmpty())
            m_model->setTradeValue(count, 1, m_side);
        m_model->setTradeValue(count, 2, m_side);
    }
}

void InstanceTradeOperatorWidget::slotPortfolioDetailsChanged(QStringList lcurrSubjectId, QVariant lcurrSubjectInfo)
{
    m_loadedKeys.clear();
    m_basketSubjects.clear();
    m_model->clearRows();
    m_loadedKeys = lcurrSubjectId;
    // A variant that holds no such list yields an empty one, so the table ends up empty rather
    // than with the old rows.
    m_basketSubjects = lcurrSubjectInfo.value<QList<SubjectInfoTrade>>();
    m_model->loadSubjects(m_basketSubjects, m_side, m_algoId);
    // Follows loadSubjects, so that the mode is applied with the new rows already in place.
    if (isPositionBasket())
        m_model->setPositionVolumeMode(m_volumeMode);
    if (ui->checkBox_tichuzhangting->isChecked())
        ui->checkBox_tichuzhangting->setChecked(false);
    if (ui->checkBox_tichudieting->isChecked())
        ui->checkBox_tichudieting->setChecked(false);
}

void InstanceTradeOperatorWidget::clearRows()
{
    if (m_model->rowCount() > 0)
        m_model->clearRows();
}

void InstanceTradeOperatorWidget::slotLoadCsvFile(QString path)
{
    const InstanceFileReport report = loadInstanceFile(path);
    HVMessageBox::information(this, QStringLiteral("提示"), report.summary(), 1, 0);
}

// Puts each data line through a series of checks and counts it once, as an error, a duplicate or a
// taken row. The old rows are gone even if the file cannot be opened; the report then shows zeros.
// The model's totals are brought up to date once, after the last line.
InstanceFileReport InstanceTradeOperatorWidget::loadInstanceFile(const QString &path)
{
    m_model->clearRows();
    m_loadedKeys.clear();
    InstanceFileReport report;
    // Without a slash lastIndexOf gives -1, so mid starts at 0 and the whole path serves as the
    // name.
    report.fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    QStringList errorLines;
    QStringList duplicateLines;
    QSet<QString> loaded;

    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    QTextStream in(&bytes, QIODevice::ReadOnly);
    in.setCodec(codecOf(bytes));
    in.readLine(); // the header, checked by the order entry
    VexBusinessData *store = VexBusinessData::GetInstance();
    const uint64_t maxQuantity = OperatorDetailModel::MaxQuantity;
    int lineNo = 1;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        ++lineNo;
        if (line.isEmpty())
            continue;
        // Only records the line; each use has to be followed by continue, or the line would go on
        // and be counted again.
        auto error = [&] {
            ++report.errors;
            errorLines << QString::number(lineNo);
        };
        if (!line.contains(QLatin1Char(','))) {
            error();
            continue;
        }
        // The fields are code, market, quantity, side and price, in that order. The price may be
        // empty but its comma must be there, and fields after the fifth are ignored.
        QStringList fields = line.split(QLatin1Char(','));
        if (fields.size() < 5) {
            error();
            continue;
        }
        for (QString &field : fields)
            field = field.trimmed();
        QString code = fields.at(0);
        // Restores leading zeros lost when a code was stored as a number: 2594 becomes 002594. A
        // short code that is not a number, or is negative, is an error, and codes of six or more
        // characters are kept as written.
        if (code.size() < 6) {
            bool numeric = false;
            const int value = code.toInt(&numeric);
            if (!numeric || value < 0) {
                error();
                continue;
            }
            code = QStringLiteral("%1").arg(value, 6, 10, QLatin1Char('0'));
        }
        const QString key = QStringLiteral("%1.%2").arg(code, fields.at(1));
        TSMdcSecurityInfoField info {};
        // The lookup has to succeed before anything else is used, as it also fills in the name
        // that the row shows.
        if (store->GetSecurityInfoByID(key, info) != 1 || fields.at(2).isEmpty() || fields.at(3).isEmpty()) {
            error();
            continue;
        }
        // A quantity is a whole number a task can carry; a price is empty (no limit) or a plain decimal.
        const QString &quantityText = fields.at(2);
        if (!wholeNumber().match(quantityText).hasMatch() || quantityText.toULongLong() > maxQuantity) {
            error();
            continue;
        }
        bool sideOk = false;
        const int side = fields.at(3).toInt(&sideOk);
        if (!sideOk || !isSideAllowed(side)) {
            error();
            continue;
        }
        const QString &priceText = fields.at(4);
        if (!priceText.isEmpty() && !plainDecimal().match(priceText).hasMatch()) {
            error();
            continue;
        }
        // Tested after the other checks, so a faulty repetition counts as an error and the first
        // valid line wins. The key uses the padded code, which makes 1 and 000001 in the same
        // market the same security.
        if (loaded.contains(key)) {
            ++report.duplicates;
            duplicateLines << QString::number(lineNo);
            continue;
        }
        // fillSubjectFromQuote counts its attempts in this member and does not reset it. Without
        // the reset, a security that used up three attempts would leave the next one with a single
        // try.
        quoteAttempts = 0;
        SubjectInfo subject;
        fillSubjectFromQuote(key, subject);
        // The values of the line are written after the quote has been read, because
        // fillSubjectFromQuote also sets code, name and market and clears checked when it
        // succeeds. In the other order a row with a quote would arrive unchecked.
        copyText(subject.securityCode, code);
        copyText(subject.securityName, RecordText::toQString(info.StockName));
        subject.market = fields.at(1).toInt();
        subject.checked = true;
        m_loadedKeys.append(key);
        loaded.insert(key);
        SubjectInfoTrade row = subject.toTrade();
        row.orderQuantity = quantityText.toULongLong();
        row.side = side;
        // A price of 0 stands for no limit.
        row.limitPrice = priceText.isEmpty() ? 0 : priceText.toDouble();
        copyText(row.algoId, m_algoId);
        m_model->appendRow(row);
        ++report.taken;
    }
    m_model->updateWeightsFromOrder();
    m_model->updateGlobalCheckState();
    m_model->updateTotalAmount();
    // The report's sentence always prints a list of lines, so an empty one is shown as 0.
    report.errorLines = errorLines.isEmpty() ? QStringLiteral("0") : errorLines.join(QLatin1Char(','));
    report.duplicateLines = duplicateLines.isEmpty() ? QStringLiteral("0") : duplicateLines.join(QLatin1Char(','));
    return report;
}

// Finds the type of the security and reads the matching stock, fund or bond quote. False means an
// unknown security, another type or no quote. True only says that a quote was found: a text stays
// untouched where its price fails the tests below, and the caller then reads an empty text as 0.
bool InstanceTradeOperatorWidget::readQuoteTexts(
    const QString &key, QString &preClose, QString &upper, QString &lower, QString &last)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    TSMdcSecurityInfoField info {};
    if (store->GetSecurityInfoByID(key, info) != 1)
        return false;
    // One set of rules serves the three quote types, whose records differ in type but share the
    // field names. Nothing is taken over unless the data level is 2.
    auto fill = [&](int level, double pre, double up, double down, double lastPx) {
        if (level != 2)
            return;
        if (pre != 0)
            preClose = QString::asprintf("%.2f", pre);
        // An upper limit must lie strictly between 0 and 999999999, and a lower limit above 0.001.
        // A value outside leaves the text empty, which gives a limit of 0 in the row.
        if (up > 0 && up < 999999999)
            upper = QString::asprintf("%.2f", up);
        if (down > 0.001)
            lower = QString::asprintf("%.2f", down);
        if (lastPx != 0)
            last = QString::asprintf("%.2f", lastPx);
    };
    switch (info.SecurityType) {
    case 2: {
        VexStockQuote q;
        if (store->GetStockQuote(key, q) != 1)
            return false;
        const auto &r = q.StockRecord;
        fill(q.DataLevel, r.PreClosePx, r.UpperLimit, r.LowerLimit, r.LastPx);
        return true;
    }
    case 3: {
        VexFundQuote q;
        if (store->GetFundQuote(key, q) != 1)
            return false;
        const auto &r = q.FundRecord;
        fill(q.DataLevel, r.PreClosePx, r.UpperLimit, r.LowerLimit, r.LastPx);
        return true;
    }
    case 4: {
        VexBondQuote q;
        if (store->GetBondQuote(key, q) != 1)
            return false;
        const auto &r = q.BondRecord;
        fill(q.DataLevel, r.PreClosePx, r.UpperLimit, r.LowerLimit, r.LastPx);
        return true;
    }
    default:
        return false;
    }
}

// Tries up to three times in direct succession, without a pause. Code, name and market are filled
// as soon as the security is known, even if no quote follows; after the third failure the prices
// are set to 0 and checked keeps its value. The caller must set quoteAttempts to 0 before each
// security.
void InstanceTradeOperatorWidget::fillSubjectFromQuote(const QString &key, SubjectInfo &subject)
{
    for (;;) {
        ++quoteAttempts;
        TSMdcSecurityInfoField info {};
        if (VexBusinessData::GetInstance()->GetSecurityInfoByID(key, info) == 1) {
            subject.market = info.MarketCode;
            SubjectInfoTrade::setText(
                subject.securityCode, sizeof(subject.securityCode), RecordText::toByteArray(info.StockCode));
            SubjectInfoTrade::setText(
                subject.securityName, sizeof(subject.securityName), RecordText::toByteArray(info.StockName));
        }
        QString pre, upper, lower, last;
        if (readQuoteTexts(key, pre, upper, lower, last)) {
            subject.preClosePrice = pre.toDouble();
            subject.entryUpperLimitPrice = upper.toDouble();
            subject.entryLowerLimitPrice = lower.toDouble();
            subject.lastPrice = last.toDouble();
            subject.quoteStatusCode = 0;
            subject.checked = false;
            return;
        }
        if (quoteAttempts >= 3) {
            subject.preClosePrice = subject.entryUpperLimitPrice = subject.entryLowerLimitPrice = 0;
            subject.lastPrice = 0;
            return;
        }
    }
}

// Asks for one security in a modal dialog and adds it as a checked row with the current algorithm
// and side. The input is read from the fields only after the dialog was accepted, and is then
// looked up again, so what counts is the final text.
void InstanceTradeOperatorWidget::on_pushButton_zengjia_clicked()
{
    if (m_fundAccount.isEmpty()) {
        HVMessageBox::warnig(this, QStringLiteral("无法增加"), QStringLiteral("请先选择资金账号!"), 1, 0);
        return;
    }
    HVCommonDialog dialog(QStringLiteral("增加证券代码"), true, this);
    dialog.setObjectName(QStringLiteral("addSecurityDialog"));
    dialog.setFixedSize(330, 500);
    auto *content = new QWidget;
    auto *grid = new QGridLayout(content);
    grid->setColumnStretch(1, 1);
    grid->setHorizontalSpacing(10);
    auto label = [content](const QString &text) {
        auto *l = new QLabel(text, content);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    auto edit = [content](const char *name) {
        auto *e = new QLineEdit(content);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    QLineEdit *codeEdit = edit("lineEdit_code");
    codeEdit->setContextMenuPolicy(Qt::NoContextMenu);
    QLineEdit *nameEdit = edit("lineEdit_name");
    nameEdit->setEnabled(false);
    QLineEdit *marketEdit = edit("lineEdit_market");
    marketEdit->setEnabled(false);
    QLineEdit *quantityEdit = edit("lineEdit_quantity");
    quantityEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^(\\d+)$")), quantityEdit));
    QLineEdit *priceEdit = edit("lineEdit_price");
    priceEdit->setPlaceholderText(QStringLiteral("留空表示不限价"));
    auto *priceValidator = new QDoubleValidator(priceEdit);
    priceValidator->setBottom(0);
    priceValidator->setDecimals(3);
    priceValidator->setNotation(QDoubleValidator::StandardNotation);
    priceEdit->setValidator(priceValidator);
    QLabel *nameLabel = label(QStringLiteral("证券名称"));
    nameLabel->setFixedWidth(70);
    grid->addWidget(label(QStringLiteral("证券代码")), 0, 0);
    grid->addWidget(codeEdit, 0, 1);
    grid->addWidget(nameLabel, 1, 0);
    grid->addWidget(nameEdit, 1, 1);
    grid->addWidget(label(QStringLiteral("市场")), 2, 0);
    grid->addWidget(marketEdit, 2, 1);
    grid->addWidget(label(QStringLiteral("数量")), 3, 0);
    grid->addWidget(quantityEdit, 3, 1);
    grid->addWidget(label(QStringLiteral("限价")), 4, 0);
    grid->addWidget(priceEdit, 4, 1);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(20);
    buttons->addStretch();
    QPushButton *ok = fixedButton(QStringLiteral("btnCommon1"), QStringLiteral("确定"), 60, content);
    QPushButton *cancel = fixedButton(QStringLiteral("btnCommon"), QStringLiteral("取消"), 60, content);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    grid->addLayout(buttons, 5, 0, 1, 2);
    connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    dialog.setContentWidget(content);

    auto *tool = new SecurityTool(&dialog);
    TransationBackstage::GetInstance()->securityTools()->setLineEditForSecurityCode(codeEdit, tool);
    int decimals = 3;
    // The lambda refers to local variables, which works because exec keeps this method running
    // while the dialog is open.
    connect(tool, &SecurityTool::securityChanged, &dialog, [&, this](QString key) {
        // Both fields are emptied first, so an unknown code does not leave the name and market of
        // the previous security on display.
        nameEdit->clear();
        marketEdit->clear();
        TSMdcSecurityInfoField info {};
        if (VexBusinessData::GetInstance()->GetSecurityInfoByID(key, info) == 1) {
            nameEdit->setText(RecordText::toQString(info.StockName));
            marketEdit->setText(info.MarketCode == 101 ? QStringLiteral("上海") : QStringLiteral("深圳"));
        }
        // Type 2 gets two decimals and other types three. A price already typed is brought to the
        // new precision, so 10.126 turns into 10.13 for type 2; an empty price is left alone, as
        // it would otherwise become 0.00.
        decimals = m_model->securityType(key) == 2 ? 2 : 3;
        priceValidator->setDecimals(decimals);
        if (!priceEdit->text().isEmpty())
            priceEdit->setText(QString::number(priceEdit->text().toDouble(), 'f', decimals));
    });
    codeEdit->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return;

    // The market is read back from the text shown, and anything but 上海 counts as 102, even an
    // empty field. The lookup below refuses the key if the store does not know it.
    const int market = marketEdit->text() == QStringLiteral("上海") ? 101 : 102;
    const QString key = QStringLiteral("%1.%2").arg(codeEdit->text()).arg(market);
    TSMdcSecurityInfoField info {};
    if (VexBusinessData::GetInstance()->GetSecurityInfoByID(key, info) != 1) {
        HVMessageBox::warnig(this, QStringLiteral("错误"), QStringLiteral("证券输入有误！"), 1, 0);
        return;
    }
    const qulonglong quantity = quantityEdit->text().toULongLong();
    if (quantity > OperatorDetailModel::MaxQuantity) {
        HVMessageBox::warnig(this, QStringLiteral("错误"),
            QStringLiteral("委托数量%1超出上限%2！").arg(quantityEdit->text()).arg(OperatorDetailModel::MaxQuantity), 1,
            0);
        return;
    }
    SubjectInfoTrade record;
    copyText(record.securityCode, codeEdit->text());
    copyText(record.securityName, nameEdit->text());
    record.market = market;
    record.orderQuantity = quantity;
    // Read in double precision and kept to the security's decimals: the price sent is the price typed.
    const double price = priceEdit->text().toDouble();
    // With three decimals 12.3456 becomes 12.346. An empty field reads as 0 and stays 0, which
    // means no limit.
    record.limitPrice = price > 0 ? QString::number(price, 'f', decimals).toDouble() : 0;
    copyText(record.algoId, m_algoId);
    record.side = m_side;
    record.checked = true;
    // A refusal by the model is reported as a security that is already in the list, and the typed
    // values are dropped.
    if (!m_model->addRow(record))
        HVMessageBox::warnig(this, QStringLiteral("警告"), QStringLiteral("当前组合中已包含该标的！"), 1, 0);
}

void InstanceTradeOperatorWidget::on_pushButton_shanchu_clicked()
{
    if (m_model->checkedRows().isEmpty()) {
        HVMessageBox::warnig(this, QStringLiteral("无法删除"), QStringLiteral("未勾选标的，无法删除！"), 1, 0);
        return;
    }
    HVMessageBox box(HVMessageBox::Question, QStringLiteral("是否删除"),
        QStringLiteral("当前勾选的数据将被删除，请选择?"), 3, 2, this);
    // Only the answer 3 deletes; other results, such as that of closing the box, leave the rows
    // alone.
    if (box.exec() == 3)
        m_model->removeCheckedRows();
}

void InstanceTradeOperatorWidget::on_pushButton_piliangxiadan_clicked()
{
    emit signalPiLiangXiaDan();
}

void InstanceTradeOperatorWidget::on_checkBox_tichuzhangting_clicked(bool bCheck)
{
    m_model->excludeLimitUp(bCheck);
}

void InstanceTradeOperatorWidget::on_checkBox_tichudieting_clicked(bool bCheck)
{
    m_model->excludeLimitDown(bCheck);
}

// Collects the checked rows for ordering. The checks all run before the first item is appended, so
// on false the caller's list is unchanged, and on true the new items follow whatever it already
// held.
bool InstanceTradeOperatorWidget::getEntrustItems(QList<BasketEntrustItem> &items)
{
    const QList<SubjectInfoTrade> rows = m_model->checkedRows();
    if (rows.isEmpty()) {
        HVMessageBox::warnig(this, QStringLiteral("无法下单"), QStringLiteral("未勾选标的，无法下单！"), 1, 0);
        return false;
    }
    // A task carries a 32-bit quantity: a larger one is refused whole, never cut to its low bits.
    QStringList tooLarge;
    // Goes through the rows to the end instead of stopping at the first hit, so that one message
    // names the securities to correct.
    for (const SubjectInfoTrade &row : rows) {
        if (row.orderQuantity > OperatorDetailModel::MaxQuantity)
            tooLarge << RecordText::toQString(row.securityCode);
    }
    if (!tooLarge.isEmpty()) {
        HVMessageBox::warnig(this, QStringLiteral("无法下单"),
            QStringLiteral("%1的委托数量超出上限%2，请修改后再下单！")
                .arg(tooLarge.join(QStringLiteral("、")))
                .arg(OperatorDetailModel::MaxQuantity),
            1, 0);
        return false;
    }
    VexBusinessData *store = VexBusinessData::GetInstance();
    // On a credit account, securities without a subject entry in the store lead to a question and
    // not to a refusal: the user may still go on with answer 1.
    if (store->GetFundAccountType(m_fundAccount) == TSFundAccountType_CREDIT) {
        QStringList notCollateral;
        for (const SubjectInfoTrade &row : rows) {
            const QString code = RecordText::toQString(row.securityCode);
            TSSubjectInfoField subject {};
            if (store->GetSubjectInfoByID(QStringLiteral("%1.%2").arg(code).arg(row.market), subject) != 1)
                notCollateral << QStringLiteral("%1.%2").arg(
                    code, row.market == 101 ? QStringLiteral("SH") : QStringLiteral("SZ"));
        }
        if (!notCollateral.isEmpty()) {
            // Names at most three securities and then gives the full number. Two of them read as
            // both names followed by 这2只, five as the first three followed by 等5只.
            const QString text = QStringLiteral("%1%2%3只标的非担保品，信用账户无法交易。是否确认提交？")
                                     .arg(QStringList(notCollateral.mid(0, 3)).join(QStringLiteral("、")))
                                     .arg(notCollateral.size() < 4 ? QStringLiteral("这") : QStringLiteral("等"))
                                     .arg(notCollateral.size());
            if (HVMessageBox::question(this, QStringLiteral("警告！"), text, 1, 2) != 1)
                return false;
        }
    }
    for (const SubjectInfoTrade &row : rows) {
        BasketEntrustItem item;
        copyText(item.fundAccount, m_fundAccount);
        // The copy takes the size of the item's field, so the row's array must not be the smaller
        // one. Both texts keep the terminator they have in the row.
        std::memcpy(item.securityCode, row.securityCode, sizeof(item.securityCode));
        std::memcpy(item.securityName, row.securityName, sizeof(item.securityName));
        item.market = row.market;
        item.side = row.side;
        // The narrowing to 32 bits relies on the MaxQuantity check above and must not be moved
        // ahead of it.
        item.orderQuantity = uint32_t(row.orderQuantity);
        item.limitPrice = row.limitPrice;
        item.lastPrice = row.lastPrice;
        item.entryUpperLimitPrice = row.entryUpperLimitPrice;
        item.entryLowerLimitPrice = row.entryLowerLimitPrice;
        item.preClosePrice = row.preClosePrice;
        items.append(item);
    }
    return true;
}

} // namespace algodesk

/*
 * Runs query cycles over the logged-in subscription accounts and shows each result as a table with
 * a line of text below. startQuery() empties the previous results and sends one request per
 * account through the subclass's sendQuery(); onReply() matches an answer to its sequence id,
 * classifies it and lets the subclass take the records. A cycle ends in finishCycle(), reached
 * from completionCheck() when the last answer is in, or from onTimeout() when some stay out.
 * m_pending, the counters and m_cycleOpen describe the current cycle, and startQuery() sets them
 * all afresh.
 */
#include "NewIssueSearchForm.h"

#include "MulAccountTradeSignalCenter.h"

#include <HVCommonDelegate.h>
#include <HVHorizontalHeaderView.h>
#include <HVMessageBox.h>
#include <HVTableView.h>
#include <MessageIdentifiers.h>
#include <RecordText.h>
#include <SkinChangeInterface.h>
#include <VexBusinessData.h>

#include <QDate>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>
#include <QtDebug>

namespace multiacctdesk {

namespace {

const char *kDateFormat = "yyyyMMdd";

QHBoxLayout *dateBox(QWidget *parent, const QString &labelName, const QString &text, QDateEdit *edit)
{
    auto *box = new QHBoxLayout;
    box->setSpacing(10);
    auto *label = new QLabel(text, parent);
    label->setObjectName(labelName);
    box->addWidget(label);
    edit->setFixedSize(140, 26);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    box->addWidget(edit);
    return box;
}

} // namespace

// No cycle starts here, because the subclass part does not exist yet and sendQuery() is pure
// virtual in this class. The first one comes from refresh(), with the range set below.
NewIssueSearchForm::NewIssueSearchForm(const QString &objectName, const QString &buttonSuffix, int outerSpacing,
    const QVector<Column> &columns, const QString &replyType, QWidget *parent)
    : QWidget(parent)
    , m_columns(columns)
    , m_replyType(replyType)
{
    setObjectName(objectName);
    setWindowTitle(QStringLiteral("Form"));
    resize(1500, 800);
    setMinimumSize(1500, 800);
    setContextMenuPolicy(Qt::NoContextMenu);

    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    outer->setSpacing(outerSpacing);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("verticalWidget"));
    outer->addWidget(holder);
    auto *holderLayout = m_holderLayout = new QVBoxLayout(holder);
    holderLayout->setObjectName(QStringLiteral("verticalLayout_4"));
    holderLayout->setSpacing(0);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    auto *base = new QWidget(holder);
    base->setObjectName(QStringLiteral("widget_base"));
    holderLayout->addWidget(base);
    m_spacer = new QSpacerItem(17, 238, QSizePolicy::Minimum, QSizePolicy::Fixed);
    holderLayout->addItem(m_spacer);

    auto *baseLayout = new QVBoxLayout(base);
    baseLayout->setObjectName(QStringLiteral("verticalLayout_3"));
    baseLayout->setSpacing(10);
    baseLayout->setContentsMargins(0, 0, 0, 0);
    auto *hint = new QLabel(QStringLiteral("(默认展示近7日信息）"), base);
    hint->setObjectName(QStringLiteral("label_4_dns"));
    hint->setFont(QFont(QStringLiteral("宋体")));
    baseLayout->addWidget(hint);
    auto *frame = new QFrame(base);
    // The skin styles the frame by this name.
    frame->setObjectName(QStringLiteral("frameCommon"));
    baseLayout->addWidget(frame, 1);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setObjectName(QStringLiteral("verticalLayout"));
    frameLayout->setSpacing(0);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    auto *guide = new QWidget(frame);
    guide->setObjectName(QStringLiteral("widget_guide"));
    guide->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *guideLayout = new QHBoxLayout(guide);
    guideLayout->setObjectName(QStringLiteral("horizontalLayout_3"));
    guideLayout->setSpacing(20);
    guideLayout->setContentsMargins(10, 10, 10, 10);
    m_begin = new QDateEdit(guide);
    m_begin->setObjectName(QStringLiteral("dateEdit_begin"));
    guideLayout->addLayout(dateBox(guide, QStringLiteral("label_2_dns"), QStringLiteral("起始日期"), m_begin));
    m_end = new QDateEdit(guide);
    m_end->setObjectName(QStringLiteral("dateEdit_end"));
    guideLayout->addLayout(dateBox(guide, QStringLiteral("label_3_dns"), QStringLiteral("结束日期"), m_end));
    guideLayout->addStretch(1);
    m_search = new QPushButton(QStringLiteral("查询"), guide);
    m_search->setObjectName(QStringLiteral("pushButton_search_") + buttonSuffix);
    m_search->setFixedSize(58, 26);
    guideLayout->addWidget(m_search);
    m_update = new QPushButton(QStringLiteral("刷新"), guide);
    m_update->setObjectName(QStringLiteral("pushButton_update_") + buttonSuffix);
    m_update->setFixedSize(58, 26);
    guideLayout->addWidget(m_update);
    frameLayout->addWidget(guide);
    auto *area = new QWidget(frame);
    area->setObjectName(QStringLiteral("widget_tv"));
    auto *areaLayout = new QVBoxLayout(area);
    areaLayout->setObjectName(QStringLiteral("verticalLayout_5"));
    areaLayout->setSpacing(0);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    m_table = new HVTableView(area);
    m_table->setObjectName(QStringLiteral("tableView"));
    m_table->setFont(QFont(QStringLiteral("宋体")));
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setTabKeyNavigation(false);
    m_table->setAlternatingRowColors(true);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setTextElideMode(Qt::ElideLeft);
    m_table->setShowGrid(false);
    areaLayout->addWidget(m_table);
    frameLayout->addWidget(area, 1);
    m_result = new QLabel(base);
    m_result->setObjectName(QStringLiteral("label_dns"));
    m_result->setMaximumHeight(30);
    m_result->setFont(QFont(QStringLiteral("Arial"), 12));
    m_result->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    baseLayout->addWidget(m_result);

    auto *header = new HVHorizontalHeaderView(-1, nullptr);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).rightAligned)
            header->setColumnAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
    }
    m_table->setHorizontalHeader(header);
    m_table->setItemDelegate(new HVCommonDelegate(-1, m_table));

    m_fundAccounts = VexBusinessData::GetInstance()->GetIPOFundAccounts();
    const QDate today = QDate::currentDate();
    // A cycle uses this stored range, not the date fields, so both are given the same start and
    // end.
    m_startDate = today.addDays(-7).toString(QLatin1String(kDateFormat));
    m_endDate = today.toString(QLatin1String(kDateFormat));
    m_update->hide();
    m_begin->setDate(today.addDays(-7));
    m_end->setDate(today);

    // One shot for the whole cycle: answers do not restart it, so an account has 15 seconds from
    // the end of sending, however many others reply meanwhile.
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(15000);
    connect(m_timer, &QTimer::timeout, this, &NewIssueSearchForm::onTimeout);
    connect(m_search, &QPushButton::clicked, this, &NewIssueSearchForm::on_pushButton_search_clicked);
    connect(m_update, &QPushButton::clicked, this, &NewIssueSearchForm::on_pushButton_update_clicked);
    connect(MulAccountTradeSignalCenter::GetInstance(), &MulAccountTradeSignalCenter::sigFundAccountLogin, this,
        &NewIssueSearchForm::slotFundAccountLogin);
}

NewIssueSearchForm::~NewIssueSearchForm()
{
    // The table goes first because it still uses the model; its header and delegate go with it.
    // The model has no parent, and is null if no cycle has finished, which delete accepts.
    delete m_table;
    delete m_model;
}

void NewIssueSearchForm::setReplyTimeout(int milliseconds)
{
    // On a running QTimer this restarts the wait, so the new time counts from now and not from the
    // start of the cycle.
    m_timer->setInterval(milliseconds);
}

QString NewIssueSearchForm::resultText() const
{
    return m_result->text();
}

void NewIssueSearchForm::refresh()
{
    startQuery();
}

QString NewIssueSearchForm::accountTypeText(const QString &fundAccount)
{
    // Types other than 0 and 7 give an empty text, not an error.
    const int type = int(VexBusinessData::GetInstance()->GetFundAccountType(fundAccount));
    if (type == 0)
        return QStringLiteral("普通账户");
    if (type == 7)
        return QStringLiteral("信用账户");
    return QString();
}

QString NewIssueSearchForm::exchangeName(int market)
{
    if (market == 101)
        return QStringLiteral("上交所");
    if (market == 102)
        return QStringLiteral("深交所");
    return QString();
}

QString NewIssueSearchForm::bounded(const QString &text)
{
    // The limit of 63 leaves room for the terminating zero in the 64-byte texts of LotteryInfo.
    // With three-byte characters, 22 of them make 66 bytes and are cut to 21, exactly 63.
    const QByteArray bytes = text.toUtf8();
    return QString::fromUtf8(
        bytes.constData(), int(RecordText::safeLength(bytes.constData(), std::size_t(bytes.size()), 63)));
}

void NewIssueSearchForm::startQuery()
{
    clearRecords();
    m_noInfoAccounts.clear();
    clearStore();
    m_replyCount = m_emptyCount = m_failCount = m_queryCount = 0;
    // Forgetting the old ids is what shuts out late answers: onReply() no longer finds them.
    m_pending.clear();
    m_timer->stop();
    VexBusinessData *store = VexBusinessData::GetInstance();
    for (const QString &account : qAsConst(m_fundAccounts)) {
        if (!store->GetFundAccountById(account).loginStatus)
            continue;
        // The id is entered only after sendQuery() returns, so the answer has to come later; one
        // delivered inside that call would be dropped as unknown. The ids must be distinct, since
        // the map holds one account per id.
        m_pending.insert(sendQuery(account), account);
        ++m_queryCount;
    }
    // With nobody logged in the cycle stays closed, no timer runs, and the table and text keep
    // what they showed.
    m_cycleOpen = m_queryCount > 0;
    if (m_cycleOpen)
        m_timer->start();
}

void NewIssueSearchForm::on_pushButton_search_clicked()
{
    // Begin and end may be the same day, and the end may be today. The range is stored only after
    // both checks, so a refused one leaves the running cycle and its dates untouched.
    const QDate begin = m_begin->date();
    const QDate end = m_end->date();
    if (begin > end) {
        HVMessageBox::warnig(this, QStringLiteral("警告"), QStringLiteral("起始日期不能晚于截止日期！"), 1, 0);
        return;
    }
    if (end > QDate::currentDate()) {
        HVMessageBox::warnig(this, QStringLiteral("警告"), QStringLiteral("截止日期不能晚于当前日期！"), 1, 0);
        return;
    }
    m_startDate = begin.toString(QLatin1String(kDateFormat));
    m_endDate = end.toString(QLatin1String(kDateFormat));
    startQuery();
}

void NewIssueSearchForm::on_pushButton_update_clicked()
{
    // Repeats the query with the stored range; dates edited since the last search have no effect.
    startQuery();
    m_update->setEnabled(false);
}

void NewIssueSearchForm::slotFundAccountLogin(QVariantMap data)
{
    // Only the list is renewed: a newly logged-in account is first asked in the next cycle.
    if (data.value(KEY_ERROR_CODE).toInt() == 0)
        m_fundAccounts = VexBusinessData::GetInstance()->GetIPOFundAccounts();
}

void NewIssueSearchForm::onReply(QVariantMap data)
{
    // Only the answers this cycle asked for: one of an earlier cycle would count for this one.
    const QString account = m_pending.take(data.value(KEY_CLIENT_SEQ_ID).toString());
    if (account.isNull())
        return;
    // take() has removed the id, so a repeated answer counts once. An answer of another message
    // type also settles its request, which lets the cycle end.
    ++m_replyCount;
    if (data.value(KEY_MSG_TYPE).toString() == m_replyType) {
        const QString fundAccount = data.value(KEY_FUND_ACCOUNT).toString();
        // The presence of a key decides, whatever its value, and an error code wins over a result
        // code.
        if (data.contains(KEY_ERROR_CODE)) {
            // Counted before the box opens, so that answers handled in its nested loop see the
            // right total. Failures 1 to 10 of a cycle show a box; from the eleventh on there is
            // only the log line. failureText() needs two placeholders, for the account and the
            // message.
            ++m_failCount;
            qDebug("new-issue query failed. fundAccount: %s code: %s info: %s type: %s", qUtf8Printable(fundAccount),
                qUtf8Printable(data.value(KEY_ERROR_CODE).toString()),
                qUtf8Printable(data.value(KEY_ERROR_MESSAGE).toString()), qUtf8Printable(m_replyType));
            // The box runs a nested loop: later answers, the time-out or a new cycle may come meanwhile.
            if (m_failCount < 11)
                HVMessageBox::warnig(this, QStringLiteral("错误"),
                    failureText().arg(fundAccount, data.value(KEY_ERROR_MESSAGE).toString()), 1, 0);
        } else if (data.contains(KEY_RESULT_CODE)) {
            qDebug("new-issue query empty. fundAccount: %s code: %s text: %s type: %s", qUtf8Printable(fundAccount),
                qUtf8Printable(data.value(KEY_RESULT_CODE).toString()),
                qUtf8Printable(data.value(KEY_RESULT_TEXT).toString()), qUtf8Printable(m_replyType));
            ++m_emptyCount;
            m_noInfoAccounts << fundAccount;
        } else {
            takeRecords(fundAccount);
        }
    }
    completionCheck();
}

void NewIssueSearchForm::completionCheck()
{
    // m_cycleOpen keeps the end from running twice. Say two accounts fail and the second answer
    // arrives while the first box is open: the inner onReply() closes the cycle with 2 of 2
    // replies, and once the first box closes, the outer call stops here.
    if (!m_cycleOpen || !m_pending.isEmpty() || m_replyCount != m_queryCount)
        return;
    m_timer->stop();
    // Of three queries, one failed and two empty make 1 + 2 = 3 and a blank page. One failed, one
    // empty and one with records make 2, so the table is built and the line names the empty
    // account.
    if (m_failCount + m_emptyCount == m_queryCount) {
        finishCycle({}, QStringLiteral("没有对应的查询信息"), true);
        return;
    }
    QString line;
    if (!m_noInfoAccounts.isEmpty())
        line = QStringLiteral("资金账户%1无对应的查询信息").arg(m_noInfoAccounts.join(QLatin1Char(',')));
    finishCycle(buildRows(), line, false);
}

void NewIssueSearchForm::onTimeout()
{
    // Nothing is pending in an open cycle while the last answer's message box is still up;
    // completionCheck() then ends the cycle when the box closes.
    if (!m_cycleOpen || m_pending.isEmpty())
        return;
    QStringList silent = m_pending.values();
    silent.removeDuplicates();
    m_pending.clear();
    const QString silentText = QStringLiteral("资金账户%1查询超时，未收到应答").arg(silent.join(QLatin1Char(',')));
    // With five queries, three answers, one of them failed and one empty, 3 - 1 - 1 = 1 account
    // has records, and its rows are still shown. At 0 the page goes blank.
    const int answeredWithRecords = m_replyCount - m_failCount - m_emptyCount;
    if (answeredWithRecords <= 0) {
        finishCycle({}, QStringLiteral("没有对应的查询信息；") + silentText, true);
        return;
    }
    QString line;
    if (!m_noInfoAccounts.isEmpty())
        line = QStringLiteral("资金账户%1无对应的查询信息；").arg(m_noInfoAccounts.join(QLatin1Char(',')));
    finishCycle(buildRows(), line + silentText, false);
}

void NewIssueSearchForm::finishCycle(const QList<QStringList> &rows, const QString &line, bool blank)
{
    m_cycleOpen = false;
    m_timer->stop();
    if (blank) {
        // Three empty lists make three rows without text, since buildModel() reads a missing
        // column as an empty string.
        buildModel(QList<QStringList>() << QStringList() << QStringList() << QStringList());
        m_spacer->changeSize(10, 505, QSizePolicy::Minimum, QSizePolicy::Minimum);
    } else {
        m_spacer->changeSize(10, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
        buildModel(rows);
    }
    m_result->setText(line);
    // A spacer resized after it was added to a layout takes effect only once that layout is
    // invalidated.
    m_holderLayout->invalidate();
    m_update->setEnabled(true);
}

void NewIssueSearchForm::buildModel(const QList<QStringList> &rows)
{
    auto *model = new QStandardItemModel(rows.size(), m_columns.size());
    QStringList headers;
    for (const Column &column : qAsConst(m_columns))
        headers << column.header;
    model->setHorizontalHeaderLabels(headers);
    SkinChangeInterface *skin = SkinChangeInterface::getInstance();
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < m_columns.size(); ++c) {
            auto *item = new QStandardItem(rows.at(r).value(c));
            item->setData(int((m_columns.at(c).rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter),
                Qt::TextAlignmentRole);
            item->setData(QColor(skin->getSkinValue(m_columns.at(c).skinKey)), Qt::ForegroundRole);
            model->setItem(r, c, item);
        }
    }
    // The view gets the new model before the old one is deleted, so it never holds a dangling
    // pointer; setModel() does not free the old one. A pointer from tableModel() is good only
    // until the next build.
    m_table->setModel(model);
    delete m_model;
    m_model = model;
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}

} // namespace multiacctdesk

/*
 * Filters orders by account, security code, side and whether they can still be revoked, and builds
 * the bar in which the user picks these. A change in the bar only emits filterConditionsChanged;
 * the receiver fetches the values with filterConditions() and passes the map to
 * EntrustDetailFilter::setFilterConditions(), after which filterAcceptRows() judges each order.
 * The helpers in DetailView build the account and code controls for a bar in two steps:
 * buildBarParts() creates them, the bar arranges them and adds its own, and finishBar() installs
 * the layout and fills the accounts.
 */
#include "EntrustDetailFilter.h"

#include <DetailViewSupport.h>
#include <SecurityTool.h>
#include <SecurityTools.h>
#include <TransationBackstage.h>
#include <VexBusinessData.h>
#include <VexCommonMetaTypes.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>

using DetailView::utf8;

EntrustDetailFilter::EntrustDetailFilter(int api, QObject *parent)
    : AccountCodeFilter(api, parent)
{
}

void EntrustDetailFilter::setFilterConditions(const QVariantMap &conditions)
{
    AccountCodeFilter::setFilterConditions(conditions);
    revocable = conditions.value(QStringLiteral("revocable")).toBool();
    // A map without this key gives 0, which is not the 99 that stands for all sides, so such a
    // filter would accept only orders whose side is 0.
    tradeSide = conditions.value(QStringLiteral("tradeSide")).toInt();
}

bool EntrustDetailFilter::filterAcceptRows(const QVariant &row) const
{
    // The unsigned cast turns a negative kind into a huge number, so -1 is caught as well as 4:
    // outside 0 to 3 nothing is filtered out.
    if (unsigned(api()) > 3)
        return true;
    const TSEntrustEntityField record = row.value<TSEntrustEntityField>();
    if (!accepted.accepts(utf8(record.custId), utf8(record.securityCode)))
        return false;
    if (revocable) {
        const int status = int(record.ordStatus);
        // Kind 0 numbers its statuses differently, hence two lists of states in which an order can
        // no longer be revoked. Status 4, for example, ends an order of kind 0 but leaves one of
        // kind 1 in the list.
        const bool finished = api() == 0 ? (status == 2 || status == 3 || status == 4 || status == 8)
                                         : (status == 8 || status == 9 || status == 14 || status == 17 || status == 18);
        if (finished)
            return false;
    }
    return tradeSide == 99 || tradeSide == int(record.side);
}

// ---- Shared bar parts -------------------------------------------------------------------------------------------

namespace DetailView {

namespace {

void fixHorizontally(QWidget *widget)
{
    widget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    widget->setContextMenuPolicy(Qt::NoContextMenu);
}

// The row has no parent yet; it gets its owner when the caller adds it to another layout.
QHBoxLayout *row(QWidget *label, QWidget *control)
{
    auto *layout = new QHBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(label);
    layout->addWidget(control);
    return layout;
}

} // namespace

// The two rows are returned without being added to the main layout, so each bar can decide their
// order and put its own controls between them. The bar must then call finishBar() with the same
// parts.
BarParts buildBarParts(AbstractFilterBar *bar, SecurityTool *tool)
{
    BarParts parts;
    parts.accountLabel = new QLabel(QStringLiteral("资金账户"), bar);
    parts.accounts = new QComboBox(bar);
    parts.accounts->setView(new QListView(parts.accounts));
    parts.accounts->setObjectName(QStringLiteral("cmbBoxFundAccount"));
    parts.accounts->setFixedSize(140, 26);
    // This entry has to stay first: chosenAccount() reads index 0 as no restriction.
    parts.accounts->addItem(QStringLiteral("全部"));
    parts.accountRow = row(parts.accountLabel, parts.accounts);
    parts.codeLabel = new QLabel(QStringLiteral("证券代码"), bar);
    parts.code = new QLineEdit(bar);
    parts.code->setObjectName(QStringLiteral("lineEditSecurityCode"));
    parts.code->setPlaceholderText(QStringLiteral("请输入证券代码"));
    parts.code->setFixedSize(160, 26);
    parts.codeRow = row(parts.codeLabel, parts.code);
    for (QWidget *widget : { static_cast<QWidget *>(parts.accountLabel), static_cast<QWidget *>(parts.accounts),
             static_cast<QWidget *>(parts.codeLabel), static_cast<QWidget *>(parts.code) })
        fixHorizontally(widget);
    parts.main = new QHBoxLayout();
    parts.main->setContentsMargins(0, 0, 0, 0);
    parts.main->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    parts.main->setSpacing(20);
    parts.tool = tool ? tool : new SecurityTool(bar);
    return parts;
}

void finishBar(AbstractFilterBar *bar, BarParts &parts)
{
    bar->setLayout(parts.main);
    bar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    bar->setContextMenuPolicy(Qt::NoContextMenu);
    // Ties the code field to the security tool; the order bar listens to the tool's textChanged
    // rather than to the field itself.
    TransationBackstage::GetInstance()->securityTools()->setLineEditForSecurityCode(parts.code, parts.tool);
    VexBusinessData *store = VexBusinessData::GetInstance();
    QStringList accounts;
    // Each kind offers its own accounts. A kind outside 0 to 3 leaves the box with just the entry
    // for all accounts.
    if (bar->api() == 2)
        accounts = store->GetCreditFundAccounts();
    else if (bar->api() == 3)
        accounts = store->GetAllFundAccounts();
    else if (bar->api() == 0 || bar->api() == 1)
        accounts = store->GetFundAccounts();
    for (const QString &account : qAsConst(accounts))
        parts.accounts->addItem(account);
}

// Gives an empty text both for the first entry and for an index of -1, when nothing is selected.
QString chosenAccount(const QComboBox *accounts)
{
    return accounts->currentIndex() > 0 ? accounts->currentText() : QString();
}

} // namespace DetailView

// ---- Order bar ----------------------------------------------------------------------------------------------------

EntrustDetailFilterBar::EntrustDetailFilterBar(int api, SecurityTool *tool, QWidget *parent)
    : AbstractFilterBar(api, parent)
{
    DetailView::BarParts parts = DetailView::buildBarParts(this, tool);
    lblFundAccount = parts.accountLabel;
    cmbBoxFundAccount = parts.accounts;
    layoutFundAccount = parts.accountRow;
    lblSecurityCode = parts.codeLabel;
    lineEditSecurityCode = parts.code;
    layoutSecurityCode = parts.codeRow;
    securityTool = parts.tool;
    layoutMain = parts.main;

    auto *sideLabel = new QLabel(QStringLiteral("委托方向"), this);
    cmbBoxTradeSide = new QComboBox(this);
    cmbBoxTradeSide->setView(new QListView(cmbBoxTradeSide));
    cmbBoxTradeSide->setObjectName(QStringLiteral("cmbBoxTradeSide"));
    cmbBoxTradeSide->setFixedSize(140, 26);
    auto *sideRow = new QHBoxLayout();
    sideRow->setContentsMargins(0, 0, 0, 0);
    sideRow->setSpacing(10);
    sideRow->addWidget(sideLabel);
    sideRow->addWidget(cmbBoxTradeSide);
    chkBoxRevocable = new QCheckBox(QStringLiteral("仅显示可撤委托"), this);
    chkBoxRevocable->setObjectName(QStringLiteral("chkBoxRevocable"));
    for (QWidget *widget : { static_cast<QWidget *>(sideLabel), static_cast<QWidget *>(cmbBoxTradeSide),
             static_cast<QWidget *>(chkBoxRevocable) }) {
        widget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        widget->setContextMenuPolicy(Qt::NoContextMenu);
    }
    layoutMain->addLayout(layoutFundAccount);
    layoutMain->addLayout(sideRow);
    layoutMain->addLayout(layoutSecurityCode);
    layoutMain->addWidget(chkBoxRevocable);
    DetailView::finishBar(this, parts);

    struct Side
    {
        int value;
        const char *text;
        bool spot;
        bool credit;
    };
    // The flags say whether a side is offered for ordinary accounts (kind 1) and for credit
    // accounts (kind 2). Kind 1 gets 6 entries, kind 2 gets 12 and kind 3 all 14, while kind 0
    // gets none and its box stays empty. The entry for all sides comes first and is therefore the
    // initial choice.
    static const Side sides[] = { { 99, "全部", true, true }, { 1, "买入", true, true }, { 2, "卖出", true, true },
        { 3, "正回购", true, false }, { 4, "逆回购", true, false }, { 9, "申购", true, true },
        { 14, "融资买入", false, true }, { 13, "融券卖出", false, true }, { 16, "买券还券", false, true },
        { 15, "卖券还款", false, true }, { 20, "直接还券", false, true }, { 21, "直接还款", false, true },
        { 22, "担保品提交", false, true }, { 19, "担保品返还", false, true } };
    for (const Side &side : sides) {
        const bool listed = (api == 1 && side.spot) || (api == 2 && side.credit) || api == 3;
        // The side number travels as item data, which filterConditions() and changeTradeSide()
        // use, so the displayed text can change freely.
        if (listed)
            cmbBoxTradeSide->addItem(QString::fromUtf8(side.text), side.value);
    }

    // Connected only after both boxes are filled, because adding the first item to an empty box
    // already changes its current index and would announce a change during construction.
    connect(cmbBoxFundAccount, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &EntrustDetailFilterBar::slotFilterConfitionsChanged);
    connect(cmbBoxTradeSide, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &EntrustDetailFilterBar::slotFilterConfitionsChanged);
    connect(securityTool, &SecurityTool::textChanged, this, &EntrustDetailFilterBar::slotFilterConfitionsChanged);
    // clicked is emitted for the user's clicks but not for setChecked(), so ticking the box from
    // code does not announce new conditions.
    connect(chkBoxRevocable, &QCheckBox::clicked, this, &EntrustDetailFilterBar::slotFilterConfitionsChanged);
}

EntrustDetailFilterBar::~EntrustDetailFilterBar() = default;

// A bar without side items (kind 0) asks for every side rather than for the side value 0.
QVariantMap EntrustDetailFilterBar::filterConditions() const
{
    // The filter looks up "revocable" and "tradeSide" under exactly these spellings; a renamed key
    // would silently read as false or 0.
    return { { QStringLiteral("fundAccount"), DetailView::chosenAccount(cmbBoxFundAccount) },
        { QStringLiteral("securityCode"), lineEditSecurityCode->text() },
        { QStringLiteral("revocable"), chkBoxRevocable->isChecked() },
        { QStringLiteral("tradeSide"), cmbBoxTradeSide->count() > 0 ? cmbBoxTradeSide->currentData().toInt() : 99 } };
}

// Selects a side from code. A side this bar does not list, such as 14 in a bar of kind 1, leaves
// the choice as it was; a real change of entry is announced just like one made by the user.
void EntrustDetailFilterBar::changeTradeSide(TSSideEnum side)
{
    const int at = cmbBoxTradeSide->findData(int(side));
    if (at >= 0)
        cmbBoxTradeSide->setCurrentIndex(at);
}

void EntrustDetailFilterBar::slotFilterConfitionsChanged()
{
    emit filterConditionsChanged();
}

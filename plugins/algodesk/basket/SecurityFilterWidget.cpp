/*
 * Proposes securities for a margin basket and hands the ticked ones to whoever listens. A
 * calculation reads lending limits or contracts from VexBusinessData, reduces them to a map from
 * "code.market" to quantity and gives that map to the table model. The delegate draws the rows and
 * turns clicks into setData calls, while model and header keep their check states in step through
 * a pair of signals. Committing sends the ticked part of the map with signalFilterData and then
 * signalClose; cancelling sends signalClose alone.
 */
#include "SecurityFilterWidget.h"

#include <HVHorizontalHeaderView.h>
#include <HVMessageBox.h>
#include <HVTableView.h>
#include <RecordTextQt.h>
#include <SkinChangeInterface.h>
#include <VexBusinessData.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include <cmath>

namespace algodesk {

namespace {

// Quantities are doubles, so a difference that should be zero can leave a tiny remainder; anything
// smaller than this counts as nothing.
constexpr double Epsilon = 1e-7;

QColor skin(const char *key)
{
    return QColor(SkinChangeInterface::getInstance()->getSkinValue(QString::fromLatin1(key)));
}

// Code "600000" in market 101 gives "600000.101". qstrnlen stops at the array's size, so a code
// that fills its field without a terminator is not read past the end. Spaces are removed so that a
// padded code yields the same key as an unpadded one.
QString keyOf(const char *code, std::size_t size, int market)
{
    return QStringLiteral("%1.%2")
        .arg(QString::fromUtf8(code, int(qstrnlen(code, size))))
        .arg(market)
        .remove(QLatin1Char(' '));
}

} // namespace

SecurityFilterModel::SecurityFilterModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int SecurityFilterModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_mapFilterData.size();
}

int SecurityFilterModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 6;
}

QVariant SecurityFilterModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_mapFilterData.size())
        return {};
    // A row is a position in the map's sorted keys, so adding or removing a key would shift the
    // rows after it. That is why the map is replaced only inside a model reset.
    const QString key = m_mapFilterData.keys().at(index.row());
    const int column = index.column();
    if (role == CheckedRole)
        return column == 0 ? QVariant(m_lstCheckedKeys.contains(key)) : QVariant();
    if (role == Qt::TextAlignmentRole)
        return column == 1 ? int(Qt::AlignVCenter)
            : column == 4  ? int(Qt::AlignRight | Qt::AlignHCenter)
                           : int(Qt::AlignLeft | Qt::AlignHCenter);
    if (role == Qt::ForegroundRole)
        return column == 1 ? skin("OrderConfirmModel_pt_fa") : skin("basicFontColor");
    if (role != Qt::DisplayRole)
        return {};
    // Zeroed first, so a lookup that fills nothing shows an empty code and name and no market.
    TSMdcSecurityInfoField info {};
    VexBusinessData::GetInstance()->GetSecurityInfoByID(key, info);
    switch (column) {
    case 1:
        return RecordText::toQString(info.StockCode);
    case 2:
        return RecordText::toQString(info.StockName);
    case 3:
        return info.MarketCode == 101 ? QStringLiteral("上交所")
            : info.MarketCode == 102  ? QStringLiteral("深交所")
                                      : QVariant();
    case 4:
        // Rounded for display only: 99.6 shows as 100, while checkedFilterData hands on 99.6.
        return qlonglong(std::llround(m_mapFilterData.value(key).toDouble()));
    default:
        return {};
    }
}

bool SecurityFilterModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_mapFilterData.size())
        return false;
    if (role != CheckedRole || index.column() != 0)
        return true;
    const QString key = m_mapFilterData.keys().at(index.row());
    if (value.toBool()) {
        // A key must not be listed twice, because "all ticked" is judged by comparing the two
        // sizes.
        if (!m_lstCheckedKeys.contains(key))
            m_lstCheckedKeys.append(key);
        if (m_lstCheckedKeys.size() == m_mapFilterData.size())
            emit globalCheckstateChanged(2);
    } else {
        // Checked before the removal, whereas ticking checks after the append, so the header hears
        // only of entering or leaving the "all ticked" state. With three rows, the third tick
        // makes 3 == 3 and sends 2; the first untick still sees 3 == 3 and sends 0; the next
        // untick sees 2 and sends nothing.
        if (m_lstCheckedKeys.size() == m_mapFilterData.size())
            emit globalCheckstateChanged(0);
        m_lstCheckedKeys.removeOne(key);
    }
    emit dataChanged(index, index);
    return true;
}

QVariant SecurityFilterModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const QStringList headers { QStringLiteral("选中"), QStringLiteral("证券代码"), QStringLiteral("证券名称"),
        QStringLiteral("市场类别"), QStringLiteral("数量"), QString() };
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section > 0 && section < headers.size())
        return headers.at(section);
    return {};
}

// The ticks go with the old map: a key missing from the new one would upset the size comparison in
// setData and be handed on with an invalid quantity. The header is not told, so the caller resets
// its check box.
void SecurityFilterModel::setFilterData(const QVariantMap &map)
{
    beginResetModel();
    m_lstCheckedKeys.clear();
    m_mapFilterData = map;
    endResetModel();
}

void SecurityFilterModel::clearFilterData()
{
    beginResetModel();
    m_lstCheckedKeys.clear();
    m_mapFilterData.clear();
    endResetModel();
}

// Adds to `out` without clearing it. The result is in key order, not in the order of ticking.
void SecurityFilterModel::checkedFilterData(QVariantMap &out) const
{
    for (const QString &key : m_lstCheckedKeys)
        out[key] = m_mapFilterData.value(key);
}

// The header's box was clicked: 2 ticks every row, any other state unticks them all. It does not
// emit globalCheckstateChanged, so the change is not echoed back to the header.
void SecurityFilterModel::slotGlobalCheckstateChanged(int state)
{
    beginResetModel();
    m_lstCheckedKeys = state == 2 ? m_mapFilterData.keys() : QStringList();
    endResetModel();
}

SecurityFilterDelegate::SecurityFilterDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

// A 13 by 13 square centred in the cell, used for both drawing and hit testing so that the
// clickable area matches the visible box. In a cell 40 wide starting at x = 0, (40 - 13) / 2 = 13,
// so the box covers x 13 to 25.
QRect SecurityFilterDelegate::checkRect(const QRect &cell)
{
    return QRect(cell.left() + (cell.width() - 13) / 2, cell.top() + (cell.height() - 13) / 2, 13, 13);
}

void SecurityFilterDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    const QRect cell = option.rect;
    if (index.column() == 0) {
        QStyleOptionButton box;
        box.rect = checkRect(cell);
        box.state = QStyle::State_Enabled
            | (index.data(SecurityFilterModel::CheckedRole).toBool() ? QStyle::State_On : QStyle::State_Off);
        // Passed as the widget so that the style, including style sheet rules for QCheckBox, can
        // draw the indicator as it would a real check box.
        QCheckBox styled;
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, &styled);
    } else {
        painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
        painter->drawText(cell.adjusted(9, 0, -9, 0),
            Qt::AlignVCenter | (index.column() == 4 ? Qt::AlignRight : Qt::AlignLeft),
            index.data(Qt::DisplayRole).toString());
    }
    painter->setPen(skin("delegateLineColor"));
    painter->drawLine(cell.bottomLeft(), cell.bottomRight());
    painter->restore();
}

// Toggles on release of the left button inside the box; other events go to the base class. This
// works although the table has NoEditTriggers, since no editor is opened: the view offers mouse
// events to the delegate first.
bool SecurityFilterDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease && index.column() == 0) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && checkRect(option.rect).contains(mouse->pos())) {
            model->setData(
                index, !index.data(SecurityFilterModel::CheckedRole).toBool(), SecurityFilterModel::CheckedRole);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// A limit of 1000 with 300 reserved gives 700; 500 with 500 reserved gives 0 and is left out. A
// skipped record does not touch an entry that an earlier record made for the same security.
QVariantMap SecurityFilterWidget::borrowQuantities(const QList<TSMarginSecuritiesLendingMinLimitInfoField> &limits)
{
    QVariantMap map;
    for (const TSMarginSecuritiesLendingMinLimitInfoField &limit : limits) {
        const double qty = limit.volumn - limit.reserveVolumn;
        qDebug() << "query subject MARGIN_QTY success! security:" << RecordText::toQString(limit.securityCode)
                 << "marketCode" << int(limit.marketCode) << "qty" << qty;
        if (qty > Epsilon)
            map[keyOf(limit.securityCode, sizeof limit.securityCode, limit.marketCode)] = qty;
    }
    return map;
}

// Two lending contracts of 300 and 200 in one security give a single entry of 500. Contracts with
// another credit identification, or with practically no opening quantity, are passed over.
QVariantMap SecurityFilterWidget::returnQuantities(const QList<TSContractInfoField> &contracts)
{
    QVariantMap map;
    for (const TSContractInfoField &contract : contracts) {
        if (contract.creditIdentification != TSCreditIdentification_CREDIT_LENDING || contract.openingQty < Epsilon)
            continue;
        const QString key = keyOf(contract.securityCode, sizeof contract.securityCode, contract.marketCode);
        map[key] = map.value(key, 0.0).toDouble() + contract.openingQty;
    }
    return map;
}

SecurityFilterWidget::SecurityFilterWidget(QWidget *parent)
    : HVCommonDialog(QStringLiteral("融券组合"), true, parent)
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("SecurityFilterWidget"));
    form->setFixedSize(1000, 518);
    auto *vertical = new QVBoxLayout(form);
    vertical->setSpacing(0);
    vertical->setContentsMargins(0, 0, 0, 0);

    auto *frameOption = new QFrame(form);
    frameOption->setObjectName(QStringLiteral("frameOption"));
    frameOption->setFixedHeight(40);
    frameOption->setFrameShape(QFrame::StyledPanel);
    frameOption->setFrameShadow(QFrame::Raised);
    auto *options = new QHBoxLayout(frameOption);
    options->setSpacing(20);
    options->setContentsMargins(10, 0, 10, 0);
    auto *accountRow = new QHBoxLayout;
    accountRow->setSpacing(10);
    auto *accountLabel = new QLabel(QStringLiteral("资金账户"), frameOption);
    accountLabel->setObjectName(QStringLiteral("lab_account"));
    m_account = new QComboBox(frameOption);
    m_account->setObjectName(QStringLiteral("combo_account"));
    m_account->setFixedSize(140, 26);
    m_account->setView(new QListView(m_account));
    // Read once here, so an open dialog does not pick up accounts that the store learns of later.
    m_account->addItems(VexBusinessData::GetInstance()->GetCreditFundAccounts());
    accountRow->addWidget(accountLabel);
    accountRow->addWidget(m_account);
    auto *modeRow = new QHBoxLayout;
    modeRow->setSpacing(10);
    // The two radio buttons share frameOption as parent, which makes them exclusive: choosing one
    // clears the other.
    m_borrow = new QRadioButton(QStringLiteral("组合融券"), frameOption);
    m_borrow->setObjectName(QStringLiteral("radBtn_zhrq"));
    m_borrow->setChecked(true);
    m_return = new QRadioButton(QStringLiteral("组合还券"), frameOption);
    m_return->setObjectName(QStringLiteral("radBtn_zhhq"));
    auto *tip = new QLabel(frameOption);
    tip->setObjectName(QStringLiteral("labelTip"));
    tip->setFixedSize(14, 14);
    tip->setText(QStringLiteral("?"));
    tip->setAlignment(Qt::AlignCenter);
    tip->setToolTip(QStringLiteral("组合融券:依据账户融券额度生成组合\n组合还券:依据账户融券负债生成组合"));
    modeRow->addWidget(m_borrow);
    modeRow->addWidget(m_return);
    modeRow->addWidget(tip);
    auto *calculate = new QPushButton(QStringLiteral("组合计算"), frameOption);
    calculate->setObjectName(QStringLiteral("btn_calculate"));
    calculate->setFixedSize(86, 26);
    options->addLayout(accountRow);
    options->addLayout(modeRow);
    options->addStretch();
    options->addWidget(calculate);
    vertical->addWidget(frameOption);

    m_table = new HVTableView(form);
    m_table->setObjectName(QStringLiteral("tableViewFilter"));
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAlternatingRowColors(true);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setShowGrid(false);
    m_table->verticalHeader()->setHidden(true);
    m_table->setFocusPolicy(Qt::NoFocus);
    vertical->addWidget(m_table);

    auto *bottom = new QWidget(form);
    bottom->setObjectName(QStringLiteral("widget"));
    auto *buttons = new QHBoxLayout(bottom);
    buttons->setSpacing(20);
    buttons->setContentsMargins(10, 10, 10, 10);
    buttons->addStretch();
    m_commit = new QPushButton(QStringLiteral("确定"), bottom);
    m_commit->setObjectName(QStringLiteral("btnCommon1"));
    m_commit->setFixedSize(58, 26);
    m_commit->setCursor(Qt::PointingHandCursor);
    auto *cancel = new QPushButton(QStringLiteral("取消"), bottom);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setFixedSize(58, 26);
    cancel->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(m_commit);
    buttons->addWidget(cancel);
    vertical->addWidget(bottom);
    setContentWidget(form);

    // Parented to the dialog because the table takes ownership of neither its model nor its
    // delegate. The header below needs no parent, as setHorizontalHeader makes the table its
    // owner.
    m_pModel = new SecurityFilterModel(this);
    m_pDelegate = new SecurityFilterDelegate(this);
    m_table->setModel(m_pModel);
    m_table->setItemDelegate(m_pDelegate);
    m_pHeaderView = new HVHorizontalHeaderView(0, nullptr);
    m_pHeaderView->setDefaultAlignment(Qt::Alignment(129));
    m_pHeaderView->setColumnAlignment(1, 132);
    m_pHeaderView->setColumnAlignment(5, 130);
    m_pHeaderView->setStretchLastSection(true);
    m_table->setHorizontalHeader(m_pHeaderView);
    // Column widths are stored in the header, so they are set after it has been replaced and the
    // model has given it sections.
    m_table->setColumnWidth(0, 40);
    m_table->setColumnWidth(2, 140);

    connect(calculate, &QPushButton::clicked, this, &SecurityFilterWidget::onBtnCalculateClick);
    connect(cancel, &QPushButton::clicked, this, &SecurityFilterWidget::slotBtnCancelClicked);
    connect(m_commit, &QPushButton::clicked, this, &SecurityFilterWidget::slotBtnCommitClicked);
    // Header and model drive each other: a click on the header's box sets all rows, and ticks in
    // the rows set the header's box.
    connect(m_pHeaderView, &HVHorizontalHeaderView::globalCheckstateChanged, m_pModel,
        &SecurityFilterModel::slotGlobalCheckstateChanged);
    connect(m_pModel, &SecurityFilterModel::globalCheckstateChanged, m_pHeaderView,
        &HVHorizontalHeaderView::slotGlobalCheckstateChanged);
}

SecurityFilterWidget::~SecurityFilterWidget() = default;

void SecurityFilterWidget::onBtnCalculateClick()
{
    // Old rows and the header's tick go before the query, so when nothing is found the table stays
    // empty under the warning instead of showing another account's or mode's securities. The
    // header is reset by hand because clearing the model does not signal it.
    m_pHeaderView->slotGlobalCheckstateChanged(0);
    m_pModel->clearFilterData();
    VexBusinessData *store = VexBusinessData::GetInstance();
    const QString fundAccount = m_account->currentText();
    const QString tradeAccount = store->GetTradeAccountByFundAccount(fundAccount);
    QVariantMap map;
    QString empty;
    if (m_return->isChecked()) {
        QList<TSContractInfoField> contracts;
        store->GetKalSContractInfosByAccount(tradeAccount, fundAccount, contracts);
        map = returnQuantities(contracts);
        empty = QStringLiteral("融券负债合约信息查询结果空！");
    } else if (m_borrow->isChecked()) {
        QList<TSMarginSecuritiesLendingMinLimitInfoField> limits;
        store->GetKalCreditMarginLimitAmountsByAccount(tradeAccount, fundAccount, limits);
        map = borrowQuantities(limits);
        empty = QStringLiteral("融券清单查询结果空！");
    } else {
        return;
    }
    if (!map.isEmpty())
        m_pModel->setFilterData(map);
    else
        HVMessageBox::warnig(this, QStringLiteral("提示"), empty, 1, 0);
}

void SecurityFilterWidget::slotBtnCommitClicked()
{
    QVariantMap out;
    m_pModel->checkedFilterData(out);
    if (out.isEmpty()) {
        HVMessageBox::warnig(this, QStringLiteral("提示"), QStringLiteral("当前未选择标的！"), 1, 0);
        return;
    }
    // The data goes first, so a directly connected receiver has it before the handler of
    // signalClose can take the dialog down. With nothing ticked, neither signal is sent and the
    // dialog stays open.
    emit signalFilterData(out);
    emit signalClose();
}

void SecurityFilterWidget::slotBtnCancelClicked()
{
    emit signalClose();
}

// Asks to be closed through signalClose, as the cancel button does; hiding or deleting the dialog
// is left to the receiver, and no ticks are handed over.
bool SecurityFilterWidget::closeDialog()
{
    emit signalClose();
    return true;
}

void SecurityFilterWidget::keyPressEvent(QKeyEvent *event)
{
    // Returning here leaves the event accepted, so a key the focused button did not use is
    // swallowed instead of travelling on to the parent widget.
    if (m_commit->hasFocus())
        return;
    // Past the dialog's own handling: Escape does not reject and Enter does not accept.
    QWidget::keyPressEvent(event);
}

// Goes straight to QWidget, so show handling in the dialog base classes does not run.
void SecurityFilterWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
}

} // namespace algodesk

/*
 * Shows the algo tasks of one page with a filter bar on top, paints the cells, and turns clicks on
 * the row buttons into operation requests. Conditions flow from the bar through the page to the
 * model, whose worker reloads the rows; the delegate then draws each cell from the model's roles.
 * A click travels back as account, task number and option to the page, which reads the task from
 * the store and sends the request. Construction runs setupUi, placeBar and init in this order, as
 * each uses what the one before has set.
 */
#include "AlgoTaskDetailWidget.h"

#include "AlgoTaskDetailDataSet.h"
#include "AlgoTaskDetailFilter.h"
#include "AlgoTaskDetailModel.h"

#include <HVHorizontalHeaderView.h>
#include <HVTableView.h>
#include <RecordTextQt.h>
#include <SkinChangeInterface.h>
#include <TransationBackstage.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>
#include <VexComUtils.h>
#include <VexLoadingWidget.h>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstring>

namespace {

QColor skinColor(const char *key)
{
    return QColor(SkinChangeInterface::getInstance()->getSkinValue(QLatin1String(key)));
}

QRect leftHalf(const QRect &cell)
{
    return QRect(cell.topLeft(), QSize(cell.width() / 2, cell.height()));
}

// Takes the rounding remainder, so that both halves cover the cell without gap or overlap: a width
// of 81 splits into 40 and 41.
QRect rightHalf(const QRect &cell)
{
    return QRect(cell.x() + cell.width() / 2, cell.y(), cell.width() - cell.width() / 2, cell.height());
}

// A rectangle with round ends: two circles of its height and the band between their centres.
QPainterPath capsule(const QRectF &rect)
{
    QPainterPath path;
    // The circles overlap the band; with the default odd-even rule the overlaps would stay
    // unpainted.
    path.setFillRule(Qt::WindingFill);
    const qreal h = rect.height();
    path.addEllipse(QRectF(rect.left(), rect.top(), h, h));
    path.addEllipse(QRectF(rect.right() - h, rect.top(), h, h));
    // The lower bound of 0 avoids a negative width when the rectangle is narrower than it is high.
    path.addRect(QRectF(rect.left() + h / 2, rect.top(), std::max<qreal>(0, rect.width() - h), h));
    return path;
}

// Copies at most N - 1 bytes into a zeroed field, so the result always ends in a zero byte: a
// field of 16 keeps the first 15 bytes of a longer text. The size comes from the array type, so a
// plain pointer does not compile.
template <std::size_t N> void copyText(char (&field)[N], const QByteArray &text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.constData(), std::min<std::size_t>(N - 1, std::size_t(text.size())));
}

} // namespace

// ---- Delegate ---------------------------------------------------------------------------------------------------

AlgoTaskDetailDelegate::AlgoTaskDetailDelegate(int api, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_api(api)
{
}

// Has to mirror what paint draws for each state: one button over the whole cell for 0 and 1, two
// halves for 2, 19 and 20. The 0 for other states means no button, and editorEvent then emits
// nothing.
int AlgoTaskDetailDelegate::optionAt(int state, const QRect &cell, const QPoint &pos)
{
    const bool left = leftHalf(cell).contains(pos);
    switch (state) {
    case 0:
    case 1:
        return Start;
    case 2:
        return left ? Pause : Stop;
    case 19:
    case 20:
        return left ? Resume : Stop;
    default:
        return 0;
    }
}

// The values lose their fractions first and the division truncates, so 299 of 300 gives 99 and 100
// appears only once the full quantity is reached. An empty or negative range gives 0 instead of a
// division by zero. The result is not capped: 330 of 300 gives 110.
qint64 AlgoTaskDetailDelegate::progressPercent(const QVariantMap &progress)
{
    const qint64 min = qint64(progress.value(QStringLiteral("min")).toDouble());
    const qint64 max = qint64(progress.value(QStringLiteral("max")).toDouble());
    const qint64 value = qint64(progress.value(QStringLiteral("value")).toDouble());
    const qint64 range = max - min;
    return range > 0 ? value * 100 / range : 0;
}

void AlgoTaskDetailDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    // Paired with the restore at the end; pen, brush and antialiasing set below would otherwise
    // leak into the next cell.
    painter->save();
    painter->fillRect(option.rect, option.backgroundBrush);
    const QVariant background = index.data(Qt::BackgroundRole);
    if (background.isValid())
        painter->fillRect(option.rect, background.value<QColor>());
    const QRect cell = option.rect;

    if (index.column() == AlgoTaskDetailDataSet::ColOperate) {
        // Hovering wins over focus when both flags are set.
        const char *key = option.state & QStyle::State_MouseOver ? "tableTextBtn_hover"
            : option.state & QStyle::State_HasFocus              ? "tableTextBtn_pressed"
                                                                 : "tableTextBtn_normal";
        painter->setPen(skinColor(key));
        switch (index.data(Qt::UserRole).toInt()) {
        case 0:
        case 1:
            painter->drawText(cell, Qt::AlignCenter, QStringLiteral("启动"));
            break;
        case 2:
            painter->drawText(leftHalf(cell), Qt::AlignCenter, QStringLiteral("暂停"));
            painter->drawText(rightHalf(cell), Qt::AlignCenter, QStringLiteral("停止"));
            break;
        case 19:
        case 20:
            painter->drawText(leftHalf(cell), Qt::AlignCenter, QStringLiteral("启动"));
            painter->drawText(rightHalf(cell), Qt::AlignCenter, QStringLiteral("停止"));
            break;
        default:
            break;
        }
    } else if (index.column() == AlgoTaskDetailDataSet::ColProgress) {
        const qint64 percent = progressPercent(index.data(Qt::UserRole).toMap());
        // Only the bar is capped at 100; the text keeps the real percentage.
        const qint64 shown = std::min<qint64>(percent, 100);
        // A negative percentage, from a value below the minimum, draws the text without a bar.
        if (percent >= 0) {
            // A cell 160 wide gets a track 100 wide and 10 high, starting 10 from the left; the
            // rest is room for the percentage text.
            const QRectF track(cell.left() + 10, cell.top() + (cell.height() - 10) / 2, cell.width() - 60, 10);
            // The fill is the whole capsule moved left by the missing share and then cut with the
            // track. At 30 percent a track 100 wide is moved by 70, which leaves 30 visible and
            // keeps the right end round.
            const QRectF fill = track.translated(-track.width() * double(100 - shown) / 100.0, 0);
            painter->setPen(Qt::NoPen);
            painter->setRenderHint(QPainter::Antialiasing, true);
            const QPainterPath trackShape = capsule(track);
            painter->setBrush(skinColor("progressBackgroundColor"));
            painter->drawPath(trackShape);
            painter->setBrush(skinColor("progressBackgroundColor1"));
            painter->drawPath(trackShape.intersected(capsule(fill)));
            painter->setBrush(Qt::NoBrush);
        }
        const QRect text(cell.right() - 50, cell.top() + (cell.height() - 20) / 2, 40, 20);
        painter->setPen(skinColor(percent >= 100 ? "tableTextBlue" : "basicFontColor"));
        painter->drawText(text, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1%").arg(percent));
    } else {
        painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
        painter->drawText(cell.adjusted(9, 0, -9, 0), index.data(Qt::TextAlignmentRole).toInt() | Qt::TextWordWrap,
            index.data(Qt::DisplayRole).toString());
    }

    painter->setPen(skinColor("delegateLineColor"));
    // The last column gets no line on its right.
    if (index.column() < index.model()->columnCount() - 1)
        painter->drawLine(cell.topRight(), cell.bottomRight());
    painter->drawLine(cell.bottomLeft(), cell.bottomRight());
    painter->restore();
}

bool AlgoTaskDetailDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // Acts on the release of a button over the operate column, measured against the cell rectangle
    // that paint also divides. The event still goes on to the base class, so its usual handling is
    // kept.
    if (event->type() == QEvent::MouseButtonRelease && index.column() == AlgoTaskDetailDataSet::ColOperate) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const int choice = optionAt(index.data(Qt::UserRole).toInt(), option.rect, mouse->pos());
        if (choice != 0)
            emit optionClicked(
                index.data(Qt::UserRole + 1).toString(), index.data(Qt::UserRole + 2).toString(), choice);
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// ---- Page -------------------------------------------------------------------------------------------------------

AlgoTaskDetailWidget::AlgoTaskDetailWidget(const QString &name, int api, AbstractFilterBar *bar, QWidget *parent)
    : QWidget(parent)
    , filter(new AlgoTaskDetailFilter(api))
    , bar(bar)
    , m_ownsFilter(true)
{
    // The order is fixed: placeBar needs the top bar made by setupUi, and init needs the table as
    // well as the api that placeBar takes from the filter.
    setupUi();
    placeBar();
    init(name);
}

AlgoTaskDetailWidget::AlgoTaskDetailWidget(const QString &name, int api, QWidget *parent)
    : QWidget(parent)
    , filter(new AlgoTaskDetailFilter(api))
    , bar(new AlgoTaskDetailFilterBar(api, nullptr))
    , m_ownsFilter(true)
{
    setupUi();
    placeBar();
    init(name);
}

AlgoTaskDetailWidget::AlgoTaskDetailWidget(
    const QString &name, AbstractFilter *filter, AbstractFilterBar *bar, QWidget *parent)
    : QWidget(parent)
    , filter(filter)
    , bar(bar)
{
    // The filter comes from the caller and is not claimed through m_ownsFilter. It has to outlive
    // this page, because the model's worker keeps using it until the model is deleted.
    setupUi();
    placeBar();
    init(name);
}

AlgoTaskDetailWidget::AlgoTaskDetailWidget(const QString &name, AbstractFilter *filter, QWidget *parent)
    : QWidget(parent)
    , filter(filter)
    , bar(new AlgoTaskDetailFilterBar(filter->api(), nullptr))
{
    setupUi();
    placeBar();
    init(name);
}

AlgoTaskDetailWidget::~AlgoTaskDetailWidget()
{
    // The model's worker uses the filter: it stops first.
    m_table->setModel(nullptr);
    // Model and delegate were created without a parent, so no other object deletes them; the table
    // has let go of the model just above.
    delete model;
    delete delegate;
    if (m_ownsFilter)
        delete filter;
}

void AlgoTaskDetailWidget::setupUi()
{
    DetailView::DetailForm form;
    form.setup(this, QStringLiteral("AlgoTaskDetailWidget"), QSize(561, 277), {});
    m_table = form.table;
    m_topBar = form.topBar;
    m_table->setFocusPolicy(Qt::NoFocus);
    // This view keeps the table default of wrapping long texts.
    m_table->setWordWrap(true);
}

void AlgoTaskDetailWidget::placeBar()
{
    // Read from the filter, so that all constructors agree on the value, including those that get
    // no api.
    api = filter->api();
    // Inserting the bar also makes it a child of the widget that holds the layout, which then owns
    // it.
    m_topBar->insertWidget(0, bar);
    connect(bar, &AbstractFilterBar::filterConditionsChanged, this, &AlgoTaskDetailWidget::slotFilterConditionsChanged);
}

void AlgoTaskDetailWidget::init(const QString &pageName)
{
    name = pageName;
    model = new AlgoTaskDetailModel(filter);
    m_table->setModel(model);
    delegate = new AlgoTaskDetailDelegate(api);
    loadingOverlay = new VexLoadingWidget(this);
    loadingOverlay->hide();
    loadingOverlay->setGeometry(rect());
    // The bar announces no change while it is built, so its first conditions are fetched here.
    model->setFilterConditions(bar->filterConditions());

    auto *header = new HVHorizontalHeaderView(-1, nullptr);
    // Qt alignment flags in the same values as the cell alignments of the data set: left by
    // default, right for the quantity and amount columns. Column 1 is centred too, because the
    // delegate centres its button texts.
    header->setDefaultAlignment(Qt::Alignment(0x81));
    for (int column : { 0, 1 })
        header->setColumnAlignment(column, 0x84);
    for (int column : { 11, 12, 14 })
        header->setColumnAlignment(column, 0x82);
    DetailView::styleTable(m_table, header, delegate);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    connect(header, &HVHorizontalHeaderView::columnClicked, this, &AlgoTaskDetailWidget::slotHeaderSectionClicked);
    if (api == 1 || api == 2)
        m_table->setColumnHidden(AlgoTaskDetailDataSet::ColAccountKind, true);
    // For an api outside 0 to 3 the model has no columns and the loop does nothing; the second
    // bound keeps columnWidth from returning -1.
    for (int column = 0; column < model->columnCount() && column <= AlgoTaskDetailDataSet::ColRemark; ++column)
        m_table->setColumnWidth(column, AlgoTaskDetailDataSet::columnWidth(column));

    connect(model, &AlgoTaskDetailModel::beginLoad, this, &AlgoTaskDetailWidget::slotBeginLoad);
    connect(model, &AlgoTaskDetailModel::endLoad, this, &AlgoTaskDetailWidget::slotEndLoad);
    connect(delegate, &AlgoTaskDetailDelegate::optionClicked, this, &AlgoTaskDetailWidget::slotOptionClicked);
    // Requested after the connections above, so that the load signals that follow reach this page.
    model->slotUpdateData(0);
}

bool AlgoTaskDetailWidget::setColumnVisible(int column, bool visible)
{
    // Rejects a column the model does not have and leaves the table as it is.
    if (column < 0 || column >= model->columnCount())
        return false;
    m_table->setColumnHidden(column, !visible);
    return true;
}

void AlgoTaskDetailWidget::resizeEvent(QResizeEvent *event)
{
    // The overlay is not created until init, and a resize may come before that.
    if (loadingOverlay)
        loadingOverlay->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void AlgoTaskDetailWidget::slotFilterConditionsChanged()
{
    model->setFilterConditions(bar->filterConditions());
}

void AlgoTaskDetailWidget::slotBeginLoad() { }

void AlgoTaskDetailWidget::slotEndLoad()
{
    loadingOverlay->hide();
}

void AlgoTaskDetailWidget::slotHeaderSectionClicked(int column)
{
    DetailView::sortByHeader(m_table->horizontalHeader(), model, model->isSortableColumn(column), column);
}

// Builds the request from the task as the store holds it now, not from the painted row. Nothing is
// sent when the task is no longer found.
void AlgoTaskDetailWidget::slotOptionClicked(QString fundAccount, QString algoTaskId, int option)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    TSAlgoTaskEntityField task {};
    if (!store->GetKalAlgTaskByTaskNo(fundAccount, fundAccount, algoTaskId, task))
        return;
    TSAlgoOperateFiled request;
    // Fields that are not set below, such as the asset property of an account that is neither kind
    // 0 nor kind 7, go out as zero bytes.
    std::memset(&request, 0, sizeof request);
    TSCommonRequestParamsField &common = request.requestParams;
    const QByteArray account = RecordText::toByteArray(task.fundAccount);
    const int kind = int(store->GetFundAccountType(QString::fromUtf8(account)));
    if (kind == 7)
        copyText(common.assetProp, "7");
    else if (kind == 0)
        copyText(common.assetProp, "0");
    // The account number serves as customer id too, cut to 15 bytes: an account of 18 bytes loses
    // its last three there but stays whole in the field below.
    copyText(common.custId, account.left(15));
    copyText(common.fundAccount, account.left(63));
    const TSTradingUserInfoField &user = store->GetLoginAccount();
    copyText(common.traderName, RecordText::toByteArray(user.UserName));
    const QList<TSStockAccountField> stockAccounts
        = store->GetStockAccounts(QString::fromUtf8(account), int(task.marketCode));
    // The first stock account for the task's market is used; without one the field stays empty.
    if (!stockAccounts.isEmpty()) {
        const TSStockAccountField &first = stockAccounts.first();
        copyText(common.stockAcc, RecordText::toByteArray(first.StockAccount));
    }
    request.marketCode = task.marketCode;
    request.algoTaskNo = task.algoTaskNo;
    // The delegate's option number is passed on without translation, so its values have to equal
    // those of the operate type.
    request.operateType = TSAlgoOperateTypeEnum(option);
    request.entrustPrice = task.entrustPrice;
    request.entrustQuantity = task.entrustQuantity;
    request.timeStart = task.timeStart;
    request.timeEnd = task.timeEnd;
    // Copies the whole buffer by the size of the target, so the task's field must be at least that
    // large; the last byte is then forced to zero in case the text fills it.
    std::memcpy(request.strategyParam, task.strategyParam, sizeof request.strategyParam);
    request.strategyParam[sizeof request.strategyParam - 1] = '\0';
    // A new client sequence number is drawn for each request, so two clicks on the same task carry
    // different order numbers.
    const QString sequence = QString::number(VexComUtils::GetInstance()->GetClientSeqID());
    copyText(request.kalOrderNo, sequence.toUtf8());
    TransationBackstage::GetInstance()->sendAlgoOperation(request, name, this);
}

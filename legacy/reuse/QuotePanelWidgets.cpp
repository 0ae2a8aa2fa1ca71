/*
 * Builds the quote panel from rows of labels, title blocks and tables. A label is addressed by an
 * integer key, which is also the index of its first text in quoteCaptions; each row holds one
 * range of keys, and the title widgets pass a call on to the row for that key. A MarketTableView
 * creates the model for its kind, and its setters act only when their own model exists.
 * buildQuotePanel puts the parts together, names them, applies the style sheet to the host and
 * returns the parts for later updates.
 */
#include "QuotePanelWidgets.h"

#include "QuotePanelObjectNames.h"

#include <QDebug>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

MarketDataLayout::MarketDataLayout(const QMap<int, QString> &captions)
{
    int column = 0;
    // QMap iterates in ascending key order, so the keys decide the columns: a row for keys 4 to 6
    // puts key 4 in column 0. The labels get their parent widget once the layout is installed in
    // one.
    for (auto it = captions.constBegin(); it != captions.constEnd(); ++it) {
        auto *label = new QLabel(it.value());
        label->setObjectName(QUOTE_QUOTES_LABEL);
        label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        label->setAlignment(Qt::AlignCenter);
        addWidget(label, 0, column++);
        labels.insert(it.key(), label);
    }
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

QString MarketDataLayout::labelText(int key) const
{
    // An unknown key yields a null pointer, not a new entry, and the result is then an empty
    // string. A label with a blank caption gives the same, so the setters' return value is the way
    // to tell whether a key exists.
    QLabel *label = labels.value(key);
    return label ? label->text() : QString();
}

bool MarketDataLayout::setLabelText(int key, const QString &text)
{
    QLabel *label = labels.value(key);
    if (label)
        label->setText(text);
    // The result says that the key exists, not that the text changed.
    return label;
}

bool MarketDataLayout::setLabelStyleSheet(int key, const QString &styleSheet)
{
    QLabel *label = labels.value(key);
    // Setting a sheet repolishes the label even when nothing changed; quotes rewrite the same colour often.
    if (label && label->styleSheet() != styleSheet)
        label->setStyleSheet(styleSheet);
    return label;
}

bool MarketDataLayout::setLabelObjectName(int key, const QString &name)
{
    QLabel *label = labels.value(key);
    if (label)
        label->setObjectName(name);
    return label;
}

bool MarketDataLayout::setFusionToolTip(const QString &toolTip)
{
    // Key 3 is the label that buildQuotePanel names QUOTE_SECURITY_FUSION_LABEL. A row built
    // without that key returns false.
    QLabel *label = labels.value(3);
    if (label)
        label->setToolTip(toolTip);
    return label;
}

QuotesTitle::QuotesTitle(
    const QMap<int, QString> &securityCaptions, const QMap<int, QString> &priceCaptions, QWidget *parent)
    : QWidget(parent)
    , securityRow(new MarketDataLayout(securityCaptions))
    , priceRow(new MarketDataLayout(priceCaptions))
{
    auto *box = new QVBoxLayout(this);
    // This stretch and the one after the rows share the spare height, which keeps the rows centred
    // in the fixed 52 px.
    box->addStretch();
    box->addLayout(securityRow);
    box->addLayout(priceRow);
    box->addStretch();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setFixedHeight(52);
}

QString QuotesTitle::labelText(int key) const
{
    // The key is used twice: row() picks the layout with it, and the layout then finds its label.
    return row(key)->labelText(key);
}

bool QuotesTitle::setLabelText(int key, const QString &text)
{
    return row(key)->setLabelText(key, text);
}

bool QuotesTitle::setLabelStyleSheet(int key, const QString &styleSheet)
{
    return row(key)->setLabelStyleSheet(key, styleSheet);
}

bool QuotesTitle::setLabelObjectName(int key, const QString &name)
{
    return row(key)->setLabelObjectName(key, name);
}

bool QuotesTitle::setFusionToolTip(const QString &toolTip)
{
    // No key is passed, so the call goes straight to the security row, which buildQuotePanel gives
    // keys 0 to 3.
    return securityRow->setFusionToolTip(toolTip);
}

QuotesOneByoneTitle::QuotesOneByoneTitle(const QMap<int, QString> &closeOpenCaptions,
    const QMap<int, QString> &limitCaptions, const QMap<int, QString> &highLowCaptions, QWidget *parent)
    : QFrame(parent)
    , closeOpenRow(new MarketDataLayout(closeOpenCaptions))
    , limitRow(new MarketDataLayout(limitCaptions))
    , highLowRow(new MarketDataLayout(highLowCaptions))
{
    auto *box = new QVBoxLayout(this);
    box->addStretch();
    box->addLayout(closeOpenRow);
    box->addLayout(limitRow);
    box->addLayout(highLowRow);
    box->addStretch();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setFixedHeight(89);
}

QString QuotesOneByoneTitle::labelText(int key) const
{
    return row(key)->labelText(key);
}

bool QuotesOneByoneTitle::setLabelText(int key, const QString &text)
{
    return row(key)->setLabelText(key, text);
}

bool QuotesOneByoneTitle::setLabelStyleSheet(int key, const QString &styleSheet)
{
    return row(key)->setLabelStyleSheet(key, styleSheet);
}

MarketTableView::MarketTableView(const int &kind)
{
    // Kind 1 is the ask table, 2 the bid table and 3 the trades; any other value leaves the view
    // without a model. Neither setModel nor setItemDelegateForColumn takes ownership, so the view
    // is passed as parent to have them deleted with it.
    if (kind == 1) {
        sellModel = new CommonSellModel(this);
        setModel(sellModel);
        setItemDelegateForColumn(0, new CommonSellDelegate(this));
    } else if (kind == 2) {
        purchaseModel = new CommonPurchaseModel(this);
        setModel(purchaseModel);
        setItemDelegateForColumn(0, new CommonPurchaseDelegate(this));
    } else if (kind == 3) {
        bargainModel = new CommonBargainModel(this);
        setModel(bargainModel);
    }
    if (kind == 3) {
        horizontalHeader()->setMinimumSectionSize(50);
        verticalHeader()->setDefaultSectionSize(25);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        setFrameShadow(QFrame::Raised);
    } else {
        verticalHeader()->setMinimumSectionSize(18);
        verticalHeader()->setDefaultSectionSize(18);
        // Stretching divides the height among the ten depth rows, with 18 px as the least: a 300
        // px viewport gives 30 px each. The trade table keeps rows of 25 px instead, as its number
        // of rows varies.
        verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    }
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setShowGrid(false);
    setMouseTracking(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // This only hides the bar; a trade list longer than the view can still be scrolled with the
    // wheel.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
}

MarketTableView::~MarketTableView() = default;

void MarketTableView::setSellLevels(const StructArray<SSellEntry> &levels, double preClosePrice, int securityType)
{
    if (sellModel)
        sellModel->setLevels(levels, preClosePrice, securityType);
}

void MarketTableView::setPurchaseLevels(const StructArray<SBuyEntry> &levels, double preClosePrice, int securityType)
{
    if (purchaseModel)
        purchaseModel->setLevels(levels, preClosePrice, securityType);
}

void MarketTableView::setTicks(double preClosePrice, const QList<VexSecurityTransaction> &ticks, int securityType)
{
    if (bargainModel)
        bargainModel->setTicks(preClosePrice, ticks, securityType);
}

namespace legacy {

QMap<int, QString> quoteCaptions(int firstKey, int lastKey)
{
    // The position in this list is the key, so inserting a text in the middle shifts every later
    // key and the ranges that buildQuotePanel asks for.
    static const QStringList texts { QString(), QStringLiteral("--"), QStringLiteral("--"), QString(),
        QStringLiteral("-.--"), QStringLiteral("--:--"), QStringLiteral("-.--%"), QStringLiteral("最新"),
        QStringLiteral("-.--"), QStringLiteral("--:--"), QStringLiteral("昨收价"), QStringLiteral("--:--"),
        QStringLiteral("开盘价"), QStringLiteral("--:--"), QStringLiteral("涨停价"), QStringLiteral("--:--"),
        QStringLiteral("跌停价"), QStringLiteral("--:--"), QStringLiteral("最高价"), QStringLiteral("--:--"),
        QStringLiteral("最低价"), QStringLiteral("--:--"), QStringLiteral("时间"), QStringLiteral("价格"),
        QStringLiteral("数量") };
    QMap<int, QString> out;
    // The range is inclusive and cut to the list: 7 to 9 gives three captions, 20 to 30 stops at
    // 24, and a last key below the first gives an empty map.
    for (int key = std::max(firstKey, 0); key <= lastKey && key < texts.size(); ++key)
        out.insert(key, texts.at(key));
    return out;
}

QuotePanelParts buildQuotePanel(QWidget *host, int subType)
{
    QuotePanelParts parts;
    // Qt refuses a second layout on a widget, so the host must come without one and be used for a
    // single call.
    auto *hostBox = new QHBoxLayout(host);
    hostBox->setContentsMargins(0, 0, 0, 0);
    hostBox->addStretch();
    hostBox->setSpacing(8);

    auto *snapshot = new QWidget;
    auto *snapshotBox = new QVBoxLayout(snapshot);
    snapshotBox->setContentsMargins(0, 0, 0, 0);
    snapshotBox->addStretch();
    snapshotBox->setSpacing(0);
    parts.title = new QuotesTitle(quoteCaptions(0, 3), quoteCaptions(4, 6));
    parts.sellTable = new MarketTableView(1);
    parts.latestRow = new MarketDataLayout(quoteCaptions(7, 9));
    parts.purchaseTable = new MarketTableView(2);
    snapshotBox->addWidget(parts.title, 4);
    // The ask and bid tables get the same factor, so they share the height evenly around the
    // latest-price row.
    snapshotBox->addWidget(parts.sellTable, 18);
    snapshotBox->addLayout(parts.latestRow, 1);
    snapshotBox->addWidget(parts.purchaseTable, 18);
    hostBox->addWidget(snapshot);

    // This pointer also records whether the trade column exists. For a subType other than 2 it
    // stays null, and tickTitle, tradeHeading and tradeTable are not assigned here.
    QWidget *tickColumn = nullptr;
    if (subType == 2) {
        tickColumn = new QWidget;
        auto *tickBox = new QVBoxLayout(tickColumn);
        tickBox->setContentsMargins(0, 0, 0, 0);
        tickBox->addStretch();
        tickBox->setSpacing(0);
        parts.tickTitle = new QuotesOneByoneTitle(quoteCaptions(10, 13), quoteCaptions(14, 17), quoteCaptions(18, 21));
        parts.tradeHeading = new MarketDataLayout(quoteCaptions(22, 24));
        parts.tradeTable = new MarketTableView(3);
        tickBox->addWidget(parts.tickTitle, 4);
        tickBox->addLayout(parts.tradeHeading, 0);
        tickBox->addWidget(parts.tradeTable, 18);
        // The width is shared 1 to 2 until the caps are reached; both columns with the 8 px
        // between them take at most 448 px.
        snapshot->setMaximumWidth(180);
        tickColumn->setMaximumWidth(260);
        hostBox->addWidget(tickColumn);
        hostBox->setStretchFactor(snapshot, 1);
        hostBox->setStretchFactor(tickColumn, 2);
    }

    // The names are set before the style sheet, because Qt does not re-evaluate name selectors
    // when an object name changes on a widget already styled.
    snapshot->setObjectName(QUOTE_SNAPSHOT_WIDGET);
    parts.sellTable->setObjectName(QUOTE_SELL_TABLE);
    parts.purchaseTable->setObjectName(QUOTE_PURCHASE_TABLE);
    // These three replace the common label name from MarketDataLayout; key 0 keeps it.
    parts.title->setLabelObjectName(1, QUOTE_SECURITY_NAME_LABEL);
    parts.title->setLabelObjectName(2, QUOTE_SECURITY_CODE_LABEL);
    parts.title->setLabelObjectName(3, QUOTE_SECURITY_FUSION_LABEL);
    if (tickColumn) {
        parts.tickTitle->setObjectName(QUOTE_ONE_BY_ONE_TITLE_WIDGET);
        parts.tradeTable->setObjectName(QUOTE_BARGAIN_TABLE);
        tickColumn->setObjectName(QUOTE_ONE_BY_ONE_WIDGET);
    }
    // A sheet that cannot be opened is only logged: the panel is still returned, working but
    // without this styling.
    QFile sheet(QStringLiteral(":/new/prefix1/qss/quotesCommon_blue.qss"));
    if (sheet.open(QIODevice::ReadOnly | QIODevice::Text))
        host->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    else
        qDebug() << "open qss file failed!";
    return parts;
}

} // namespace legacy

/*
 * Shows the quotes of one security as a card: price panel, sell and buy book, and two fold-out
 * panels for the first-level order queues and the ticks. A code chosen in the input field reaches
 * SlotSecurityIdChangeed, which switches securityKey, empties the snapshot and sends new
 * subscriptions. updateQuote and updateTicks then copy records from the shared store into the
 * snapshot, and the refresh methods draw from there. plainQuoteMode, read once at construction,
 * decides which store calls, data level and subscriptions are used. The rest handles geometry:
 * panel widths, dragging, border resizing, and docking again on a double click.
 */
#include "SingleStockShow.h"

#include "BookCellDelegate.h"
#include "CardBorderZone.h"

#include <ClientConfig.h>
#include <QuoteApiRecords.h>
#include <RecordText.h>
#include <RecordTextQt.h>
#include <SecurityTool.h>
#include <SecurityTools.h>
#include <SkinChangeInterface.h>
#include <TransationBackstage.h>
#include <VexBusinessData.h>
#include <VexQuoteLogic.h>

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegExpValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <cstring>
#include <exception>
#include <memory>

namespace {

// Hands the widget back so that creating and naming fit in one expression. The name matters: slots
// are connected by it.
template <typename T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Without a text of its own a label starts with the placeholder, which stands until a value is
// written.
QLabel *label(QWidget *parent, const char *name, const QString &text = QStringLiteral("--:--"))
{
    return named(new QLabel(text, parent), name);
}

// A negative spacing means the style's default is kept; 0 is a real value and is applied.
QHBoxLayout *rowLayout(QWidget *host, int left, int top, int right, int bottom, int spacing = -1)
{
    auto *layout = new QHBoxLayout(host);
    layout->setContentsMargins(left, top, right, bottom);
    if (spacing >= 0)
        layout->setSpacing(spacing);
    return layout;
}

QTableWidget *table(QWidget *parent, const char *name)
{
    return named(new QTableWidget(parent), name);
}

} // namespace

// Builds a column of title bar and scroll area. Inside the scroll area one frame holds quote
// panel, queue panel and tick table side by side. Members are plain pointers to widgets owned by
// their Qt parents.
void SingleStockShowForm::setupUi(QWidget *card)
{
    card->resize(821, 857);
    // The selector is the class name, so the border is drawn on the card and not on its children.
    card->setStyleSheet(QStringLiteral("SingleStockShow{border: 1px solid #44446D;}"));
    card->setWindowTitle(QStringLiteral("Form"));
    verticalLayout_2 = named(new QVBoxLayout(card), "verticalLayout_2");
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);

    widget_title = named(new QWidget(card), "widget_title");
    widget_title->setFixedHeight(30);
    auto *titleRow = rowLayout(widget_title, 10, 0, 5, 0, 10);
    label_2 = label(widget_title, "label_2", QString());
    label_2->setFixedSize(12, 12);
    label_13 = label(widget_title, "label_13", QString());
    label_13->setFixedSize(12, 12);
    label_title = label(widget_title, "label_title", QStringLiteral("多股同列"));
    label_title->setAlignment(Qt::AlignCenter);
    label_title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    pushButton_close = named(new QPushButton(widget_title), "pushButton_close");
    pushButton_close->setMinimumSize(26, 26);
    pushButton_close->setMaximumWidth(26);
    pushButton_close->setCursor(Qt::PointingHandCursor);
    pushButton_close->setLayoutDirection(Qt::RightToLeft);
    titleRow->addWidget(label_2);
    titleRow->addWidget(label_13);
    titleRow->addStretch();
    titleRow->addWidget(label_title);
    titleRow->addStretch();
    titleRow->addWidget(pushButton_close);
    verticalLayout_2->addWidget(widget_title);

    scrollArea = named(new QScrollArea(card), "scrollArea");
    scrollArea->setMinimumWidth(300);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The contents follow the size of the scroll area but never shrink below their minimum. What
    // does not fit is cut off while both scroll bars are off; a border resize switches them on.
    scrollArea->setWidgetResizable(true);
    scrollArea->setFrameShape(QFrame::NoFrame);
    // Created without a parent; setWidget below takes ownership.
    scrollAreaContents = named(new QWidget(), "scrollAreaContents");
    auto *contentsGrid = named(new QGridLayout(scrollAreaContents), "gridLayout_6");
    contentsGrid->setContentsMargins(0, 0, 0, 0);
    frame_singleShowAll = named(new QFrame(scrollAreaContents), "frame_singleShowAll");
    frame_singleShowAll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    frame_singleShowAll->setMinimumSize(310, 825);
    contentsGrid->addWidget(frame_singleShowAll, 0, 0);
    // The contents' layout has to be in place before setWidget is called, otherwise the contents
    // would not show.
    scrollArea->setWidget(scrollAreaContents);
    verticalLayout_2->addWidget(scrollArea);

    auto *panels = named(new QHBoxLayout(frame_singleShowAll), "horizontalLayout_6");
    panels->setSpacing(0);
    panels->setContentsMargins(0, 0, 0, 0);

    widget_commonQuote = named(new QWidget(frame_singleShowAll), "widget_commonQuote");
    widget_commonQuote->setMinimumSize(310, 825);
    widget_commonQuote->setMaximumWidth(310);
    auto *quoteColumn = named(new QVBoxLayout(widget_commonQuote), "verticalLayout");
    quoteColumn->setSpacing(0);
    quoteColumn->setContentsMargins(0, 0, 0, 0);

    widget_one = named(new QWidget(widget_commonQuote), "widget_one");
    widget_one->setFixedHeight(30);
    auto *codeRow = rowLayout(widget_one, 10, 0, 10, 0);
    label_1 = label(widget_one, "label_1", QStringLiteral("代码"));
    label_1->setMaximumWidth(30);
    lineEdit_zqdm = named(new QLineEdit(widget_one), "lineEdit_zqdm");
    lineEdit_zqdm->setFixedSize(160, 26);
    codeRow->addWidget(label_1);
    codeRow->addWidget(lineEdit_zqdm);
    codeRow->addStretch();

    // Creates one half of the book and stores frame and table through the references. Both halves
    // get the same size policies, minimum size and stretch, so neither is favoured when the column
    // shares out its height.
    const auto bookFrame = [&](QFrame *&frame, QTableWidget *&book, const char *frameName, const char *tableName) {
        frame = named(new QFrame(widget_commonQuote), frameName);
        frame->setFrameShape(QFrame::StyledPanel);
        frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        auto *holder = new QVBoxLayout(frame);
        holder->setContentsMargins(0, 0, 0, 0);
        book = table(frame, tableName);
        book->setMinimumSize(270, 300);
        QSizePolicy policy = book->sizePolicy();
        policy.setVerticalStretch(1);
        book->setSizePolicy(policy);
        holder->addWidget(book);
    };
    bookFrame(frameSell, tableWidget_sell, "frameSell", "tableWidget_sell");

    widget_two = named(new QWidget(widget_commonQuote), "widget_two");
    widget_two->setFixedHeight(30);
    auto *lastRow = named(rowLayout(widget_two, 10, 0, 10, 0), "horizontalLayout_7");
    label_new = label(widget_two, "label_new", QStringLiteral("最新"));
    label_new->setFixedWidth(50);
    label_newestData = label(widget_two, "label_newestData");
    label_newestData->setFixedWidth(60);
    label_raiseMoney = label(widget_two, "label_raiseMoney");
    label_raiseMoney->setFixedWidth(60);
    label_raiseMoney->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label_raisePercent = label(widget_two, "label_raisePercent");
    label_raisePercent->setMinimumWidth(60);
    label_raisePercent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QLabel *l : { label_new, label_newestData, label_raiseMoney, label_raisePercent })
        lastRow->addWidget(l);
    // The row's three figures change on every quote. A label whose size is not fixed in both directions lays its
    // row out again on each new text, so they get the sizes the row gives them anyway: its height, and for the
    // percentage what the 310 pixels of the column leave beside the margins, the other labels and the spacings.
    label_newestData->setFixedHeight(30);
    label_raiseMoney->setFixedHeight(30);
    // Four labels leave three gaps. With a spacing of 6 this gives 310 - 20 - 50 - 120 - 18 = 102
    // pixels. A change to the column width, the margins or a neighbour's width must be repeated
    // here.
    label_raisePercent->setFixedSize(310 - 10 - 10 - 50 - 60 - 60 - 3 * lastRow->spacing(), 30);

    bookFrame(frameBuy, tableWidget_buy, "frameBuy", "tableWidget_buy");

    widget_three = named(new QWidget(widget_commonQuote), "widget_three");
    auto *bands = named(new QGridLayout(widget_three), "gridLayout");
    bands->setContentsMargins(10, 5, 10, 5);
    // Adds one row with two caption and value pairs in columns 0 to 3. The captions are not kept
    // because their text stays the same; the values are handed out through the references.
    const auto band = [&](int row, const QString &leftCaption, QLabel *&leftValue, const char *leftName,
                          const QString &rightCaption, QLabel *&rightValue, const char *rightName) {
        QLabel *captionL = new QLabel(leftCaption, widget_three);
        QLabel *captionR = new QLabel(rightCaption, widget_three);
        captionL->setMinimumWidth(35);
        captionR->setMinimumWidth(35);
        leftValue = label(widget_three, leftName);
        rightValue = label(widget_three, rightName);
        leftValue->setMinimumWidth(60);
        rightValue->setMinimumWidth(60);
        bands->addWidget(captionL, row, 0);
        bands->addWidget(leftValue, row, 1);
        bands->addWidget(captionR, row, 2);
        bands->addWidget(rightValue, row, 3);
    };
    band(0, QStringLiteral("涨停"), label_limitUp, "label_limitUp", QStringLiteral("跌停"), label_limitDown,
        "label_limitDown");
    band(1, QStringLiteral("涨10%"), label_limitUp10, "label_limitUp10", QStringLiteral("跌10%"), label_limitDown10,
        "label_limitDown10");
    band(2, QStringLiteral("涨20%"), label_limitUp20, "label_limitUp20", QStringLiteral("跌20%"), label_limitDown20,
        "label_limitDown20");
    band(3, QStringLiteral("涨30%"), label_limitUp30, "label_limitUp30", QStringLiteral("跌30%"), label_limitDown30,
        "label_limitDown30");
    band(4, QStringLiteral("最高"), label_max, "label_max", QStringLiteral("最低"), label_min, "label_min");
    band(5, QStringLiteral("今开"), label_todayBegin, "label_todayBegin", QStringLiteral("昨收"), label_lastDayEnd,
        "label_lastDayEnd");
    toolButton_showEntrustInfo = named(new QToolButton(widget_three), "toolButton_showEntrustInfo");
    toolButton_showEntrustInfo->setFixedWidth(21);
    toolButton_showZhuBi = named(new QToolButton(widget_three), "toolButton_showZhuBi");
    toolButton_showZhuBi->setFixedWidth(21);
    toolButton_showZhuBi->setIconSize(QSize(15, 15));
    toolButton_showZhuBi->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Column 4 is not used by the bands, so the two panel buttons sit at the right end of rows 4
    // and 5.
    bands->addWidget(toolButton_showEntrustInfo, 4, 4);
    bands->addWidget(toolButton_showZhuBi, 5, 4);

    for (QWidget *w :
        { static_cast<QWidget *>(widget_one), static_cast<QWidget *>(frameSell), static_cast<QWidget *>(widget_two),
            static_cast<QWidget *>(frameBuy), static_cast<QWidget *>(widget_three) })
        quoteColumn->addWidget(w);

    widget_entrustInfo = named(new QWidget(frame_singleShowAll), "widget_entrustInfo");
    widget_entrustInfo->setMinimumWidth(250);
    widget_entrustInfo->setMaximumWidth(260);
    auto *queueColumn = named(new QVBoxLayout(widget_entrustInfo), "verticalLayout_4");
    queueColumn->setContentsMargins(1, 0, 0, 0);
    queueColumn->setSpacing(0);
    // Header and frame helpers append to the column themselves, so the order of the calls below is
    // the order on screen: sell queue on top, buy queue beneath, as in the book beside it.
    const auto queueHeader = [&](QWidget *&header, const char *headerName, QLabel *&caption, const char *captionName,
                                 const QString &captionText, QLabel *&total, const char *totalName, QLabel *&count,
                                 const char *countName, QLabel *&average, const char *averageName) {
        header = named(new QWidget(widget_entrustInfo), headerName);
        header->setFixedHeight(30);
        auto *row = rowLayout(header, 10, 0, 10, 0);
        caption = label(header, captionName, captionText);
        total = label(header, totalName, QString());
        count = label(header, countName, QString());
        average = label(header, averageName, QString());
        for (QLabel *l : { caption, total, count, average })
            row->addWidget(l);
        queueColumn->addWidget(header);
    };
    const auto queueFrame = [&](QFrame *&frame, const char *frameName, QTableWidget *&list, const char *listName) {
        frame = named(new QFrame(widget_entrustInfo), frameName);
        auto *holder = new QVBoxLayout(frame);
        holder->setContentsMargins(0, 0, 0, 0);
        list = table(frame, listName);
        holder->addWidget(list);
        queueColumn->addWidget(frame);
    };
    queueHeader(widget_sellOneAll, "widget_sellOneAll", labelSell, "labelSell", QStringLiteral("委卖"), label_mcydss,
        "label_mcydss", label_mcydbs, "label_mcydbs", label_mcydmbss, "label_mcydmbss");
    queueFrame(frameSellOne, "frameSellOne", tableWidget_sellOneList, "tableWidget_sellOneList");
    tableWidget_sellOneList->setMinimumSize(240, 300);
    queueHeader(widget_buyOneAll, "widget_buyOneAll", labelBuy, "labelBuy", QStringLiteral("委买"), label_mrydss,
        "label_mrydss", label_mrydbs, "label_mrydbs", label_mrydmbss, "label_mrydmbss");
    queueFrame(frameBuyOne, "frameBuyOne", tableWidget_buyOneList, "tableWidget_buyOneList");
    tableWidget_buyOneList->setMinimumWidth(240);
    // The sell list is given a fixed height when the panel opens, so the buy list is the one that
    // may grow.
    QSizePolicy grow(QSizePolicy::Expanding, QSizePolicy::Expanding);
    grow.setVerticalStretch(1);
    tableWidget_buyOneList->setSizePolicy(grow);

    tableWidget_tick = table(frame_singleShowAll, "tableWidget_tick");
    tableWidget_tick->setMinimumWidth(245);
    tableWidget_tick->setMaximumWidth(250);
    tableWidget_tick->setShowGrid(false);

    // The quote panel has no stretch and is fixed at 310 pixels. Spare width goes to the two side
    // panels up to their maximum widths.
    panels->addWidget(widget_commonQuote);
    panels->addWidget(widget_entrustInfo, 1);
    panels->addWidget(tableWidget_tick, 1);
}

// Lists the labels that hold figures, without the captions. The constructor gives their look to
// exactly these, so a new value label has to be added here too.
QList<QLabel *> SingleStockShowForm::valueLabels() const
{
    return { label_newestData, label_raiseMoney, label_raisePercent, label_limitUp, label_limitDown, label_limitUp10,
        label_limitDown10, label_limitUp20, label_limitDown20, label_limitUp30, label_limitDown30, label_max, label_min,
        label_todayBegin, label_lastDayEnd, label_mcydss, label_mcydbs, label_mcydmbss, label_mrydss, label_mrydbs,
        label_mrydmbss };
}

// The order of the steps matters: widgets first, then slots by name, window flags, looks, tables,
// look-up and event filters, and the snapshot last.
SingleStockShow::SingleStockShow(int id, QWidget *parent)
    : QWidget(parent)
    , cardId(id)
{
    setObjectName(QStringLiteral("SingleStockShow"));
    ui.setupUi(this);
    // Matches slots such as on_pushButton_close_clicked to children by object name, so it has to
    // follow setupUi.
    QMetaObject::connectSlotsByName(this);

    const QString folder = SkinChangeInterface::skinFolder(SkinChangeInterface::getInstance()->skinKind);
    ui.pushButton_close->setIcon(QIcon(QStringLiteral(":/resource/image/%1/close.png").arg(folder)));
    ui.pushButton_close->setIconSize(QSize(10, 10));

    // The flags make the card a window of its own that is still owned by its parent. Changing the
    // parent hides a widget, so the card has to be shown afterwards.
    setParent(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    // The quote panel is held at 310 by equal minimum and maximum widths, so a new card is 315
    // wide.
    resize(ui.widget_commonQuote->width() + 5, 865);

    levelNumerals = QStringList { QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
        QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六"), QStringLiteral("七"), QStringLiteral("八"),
        QStringLiteral("九"), QStringLiteral("十") };

    for (QToolButton *button : { ui.toolButton_showEntrustInfo, ui.toolButton_showZhuBi }) {
        button->setProperty("status", QStringLiteral("hide"));
        repolish(button);
    }
    for (QLabel *value : ui.valueLabels()) {
        // All value labels share one object name from here on. A search by the names given in
        // setupUi no longer finds them; use the pointers in ui.
        value->setObjectName(QStringLiteral("HvQuoteLabel"));
        showValueType(value, "normal");
    }

    // A missing or non-numeric setting reads as 0 and so selects the plain mode. Any other number
    // selects the Plus quotes. A later change of the setting reaches only cards created after it.
    plainQuoteMode
        = QSettings(ClientConfig::filePath(), QSettings::IniFormat).value(QStringLiteral("Login/quote")).toInt() == 0;

    // Both side panels start folded, which agrees with the "hide" status given to their buttons
    // above.
    ui.tableWidget_tick->hide();
    ui.widget_entrustInfo->hide();
    QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    policy.setVerticalStretch(1);
    setSizePolicy(policy);

    cells = new BookCellDelegate(this);
    initTables();

    securityTool = new SecurityTool(this);
    // Connected before the input field is attached, so no choice made through the look-up can be
    // missed.
    connect(securityTool, &SecurityTool::securityChanged, this, &SingleStockShow::SlotSecurityIdChangeed);
    TransationBackstage::GetInstance()->securityTools()->setLineEditForSecurityCode(ui.lineEdit_zqdm, securityTool);
    // The look-up installs its own validator that lets letters through; the code field takes digits only, so its
    // own validator goes on after the look-up is attached.
    ui.lineEdit_zqdm->setValidator(
        new QRegExpValidator(QRegExp(QStringLiteral("[0-9]+$"), Qt::CaseSensitive), ui.lineEdit_zqdm));

    // Filtered on the table and on its viewport, since a scroll area's mouse input goes to the
    // viewport while focus stays with the table.
    for (QTableWidget *t : { ui.tableWidget_buy, ui.tableWidget_sell, ui.tableWidget_buyOneList,
             ui.tableWidget_sellOneList, ui.tableWidget_tick }) {
        t->installEventFilter(this);
        t->viewport()->installEventFilter(this);
        t->setAttribute(Qt::WA_InputMethodEnabled, false);
    }
    ui.lineEdit_zqdm->installEventFilter(this);
    ui.lineEdit_zqdm->setAttribute(Qt::WA_InputMethodEnabled, false);
    ui.toolButton_showEntrustInfo->installEventFilter(this);
    ui.toolButton_showZhuBi->installEventFilter(this);

    // Must stay the last step: changeEvent takes a null snapshot as the sign that the card is
    // still being built.
    snapshot = new CardQuoteSnapshot();
}

SingleStockShow::~SingleStockShow()
{
    // The snapshot is not part of the widget tree, so it is freed here; the tables and labels go
    // with their parents.
    delete snapshot;
}

// A style sheet rule that depends on a dynamic property such as "status" is not evaluated again
// when the property changes. Removing and reapplying the style forces it.
void SingleStockShow::repolish(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

// Takes a key of the form "code.market". Text without a dot is no complete key: only the title
// falls back to the default, while the security, its subscriptions and its figures stay as they
// are.
void SingleStockShow::SlotSecurityIdChangeed(QString id)
{
    if (!id.contains(QLatin1Char('.'))) {
        ui.label_title->setText(QStringLiteral("多股同列"));
        return;
    }
    SecurityTools *lookUp = TransationBackstage::GetInstance()->securityTools();
    // The look-up is inactive just while the code is written into its own field. For "600000.101"
    // the field shows "600000".
    lookUp->setLineEditForSecurityCodeActive(ui.lineEdit_zqdm, false);
    ui.lineEdit_zqdm->setText(id.section(QLatin1Char('.'), 0, 0));
    lookUp->setLineEditForSecurityCodeActive(ui.lineEdit_zqdm, true);
    // Choosing the same security again only rewrites the field; nothing is subscribed or reset.
    if (id == securityKey)
        return;

    TSMdcSecurityInfoField info {};
    // The result 1 means the security is known. Otherwise securityKey keeps its value and the call
    // at the end redraws that security.
    if (VexBusinessData::GetInstance()->GetSecurityInfoByID(id, info) == 1) {
        ui.label_title->setText(RecordText::toQString(info.StockName));
        // Has to run while securityKey still names the previous security, because subscribeQuote
        // builds its request from that member. On a fresh card the key is empty and nothing is
        // sent.
        if (!plainQuoteMode)
            subscribeQuote(8, 2);
        const QString old = securityKey;
        securityKey = id;
        securityType = info.SecurityType;
        // Type 2, the stocks, is shown with two decimals; funds (3) and bonds (4) use three.
        priceDecimals = securityType == 2 ? 2 : 3;
        const QStringList parts = id.split(QLatin1Char('.'));
        // The market is the number after the dot, 101 for "600000.101". It is set only when the
        // key has exactly two parts.
        if (parts.size() == 2)
            market = parts.at(1).toInt();
        // Emptied and redrawn in full, so that no figure of the previous security remains under
        // the new title while the first quote is awaited.
        snapshot->reset();
        refreshPricePanel();
        refreshBidTable();
        refreshAskTable();
        refreshBidQueue();
        refreshAskQueue();
        refreshTickTable();
        if (plainQuoteMode) {
            subscribeQuote(3, 1);
        } else {
            subscribeQuote(8, 1);
            subscribeQuote(2, 1);
        }
        // Emitted after the members and subscriptions have been switched, so a listener that looks
        // at the card finds the new security. The old key is empty on the first choice.
        emit sig_securityIdChanged(cardId, old, securityKey);
    }
    // Draws at once what the store already holds instead of waiting for the next push.
    updateQuote(securityKey);
}

// Sends one request for the card's current security. It does nothing while no security is chosen
// or when the store does not know it. Both numbers are passed through unchanged.
void SingleStockShow::subscribeQuote(int dataFilter, int subscribeType)
{
    if (securityKey.isEmpty())
        return;
    TSMdcSecurityInfoField info {};
    VexBusinessData *store = VexBusinessData::GetInstance();
    if (store->GetSecurityInfoByID(securityKey, info) != 1)
        return;
    SMDSubscribeReq request;
    std::memset(&request, 0, sizeof request);
    // The request only borrows this one-element array; it is freed when the method returns.
    auto item = std::make_unique<SMDSecurityItem[]>(1);
    std::memset(item.get(), 0, sizeof(SMDSecurityItem));
    RecordText::fill(item[0].security_id, info.StockCode, RecordText::length(info.StockCode));
    item[0].security_source = int(info.MarketCode);
    item[0].dataFilter = dataFilter;
    request.count = 1;
    request.items = item.get();
    const TSTradingUserInfoField &user = store->GetLoginAccount();
    RecordText::fill(request.userName, user.UserName, RecordText::length(user.UserName));
    request.subscribeType = subscribeType;
    // Before the quote session has its transport the client refuses with an exception; a card is only a view of
    // quotes, so it shows what the store has and the client stays up.
    try {
        // Only failures derived from std::exception are caught and logged; the caller is not told
        // that nothing was sent.
        VexQuoteLogic::GetInstance()->sendSubReq(request);
    } catch (const std::exception &error) {
        qWarning("quote card %d: subscription of %s not sent: %s", cardId, qPrintable(securityKey), error.what());
    }
}

// Called with the key of a changed quote; keys other than the card's own are ignored. The matching
// record is read from the store, copied into the snapshot and then drawn.
void SingleStockShow::updateQuote(QString key)
{
    if (key != securityKey)
        return;
    applySkin();
    VexBusinessData *store = VexBusinessData::GetInstance();
    // A record is taken only at the level that belongs to the mode, 2 for plain and 3 for Plus
    // quotes. With any other level, or when nothing is found, the snapshot keeps its earlier
    // figures and those are drawn again.
    const int level = plainQuoteMode ? 2 : 3;
    // Each type has its own record, store call and fill method; only bonds also need the market. A
    // type outside 2 to 4 fills nothing.
    switch (securityType) {
    case 2: {
        const int found
            = plainQuoteMode ? store->GetStockQuote(key, stockQuote) : store->GetStockQuotePlus(key, stockQuote);
        if (found == 1 && stockQuote.DataLevel == level)
            snapshot->fillFromStockQuote(stockQuote);
        break;
    }
    case 3: {
        const int found
            = plainQuoteMode ? store->GetFundQuote(key, fundQuote) : store->GetFundQuotePlus(key, fundQuote);
        if (found == 1 && fundQuote.DataLevel == level)
            snapshot->fillFromFundQuote(fundQuote);
        break;
    }
    case 4: {
        const int found
            = plainQuoteMode ? store->GetBondQuote(key, bondQuote) : store->GetBondQuotePlus(key, bondQuote);
        if (found == 1 && bondQuote.DataLevel == level)
            snapshot->fillFromBondQuote(bondQuote, market);
        break;
    }
    default:
        break;
    }
    refreshPricePanel();
    refreshBidTable();
    refreshAskTable();
    // The queues are drawn when their panel opens; while it is closed they would only be laid out for nobody.
    if (entrustInfoShown) {
        refreshBidQueue();
        refreshAskQueue();
    }
}

// The key passed in is not used: the ticks read are those of the card's own security.
void SingleStockShow::updateTicks(QString key)
{
    Q_UNUSED(key)
    VexSecurityTransaction records[30] {};
    // At most 30 records fit. A returned count of 45 would be cut to 30, so the snapshot never
    // reads past the array. With a count of 0 or less the ticks already in the snapshot are kept
    // and drawn again.
    const int count = VexBusinessData::GetInstance()->GetSecurityTransaction(securityKey, records, 30);
    if (count > 0)
        snapshot->setTicks(records, qMin(count, 30));
    refreshTickTable();
}

void SingleStockShow::on_pushButton_close_clicked()
{
    // Goes out before the signal, while the card and its securityKey still exist.
    if (!plainQuoteMode)
        subscribeQuote(8, 2);
    // The board releases the card once this handler has returned; nothing of the card is touched after the signal.
    emit sig_closeUi(securityKey, cardId);
}

// Adds up the open panels by their flags, not by their visibility, so it also works while the card
// itself is hidden. With both side panels at their minimum widths the sum is 310 + 245 + 250 =
// 805.
int SingleStockShow::shownWidth() const
{
    int width = ui.widget_commonQuote->width();
    if (tickShown)
        width += ui.tableWidget_tick->width();
    if (entrustInfoShown)
        width += ui.widget_entrustInfo->width();
    return width;
}

// Fits the card to its open panels; call it after a panel flag has changed. A floating card is
// resized at its present height, while a docked one is pinned by equal minimum and maximum widths
// so that its surrounding layout cannot stretch it.
void SingleStockShow::applyWidthRule()
{
    const int width = shownWidth();
    ui.frame_singleShowAll->setMinimumWidth(width);
    if (floating) {
        resize(width, height());
    } else {
        setMinimumWidth(width);
        setMaximumWidth(width);
    }
}

void SingleStockShow::on_toolButton_showEntrustInfo_clicked(bool)
{
    if (entrustInfoShown) {
        ui.widget_entrustInfo->hide();
        ui.toolButton_showEntrustInfo->setProperty("status", QStringLiteral("hide"));
    } else {
        // Headers and sell list take the heights of their neighbours in the quote panel, so that
        // both columns line up row by row.
        ui.widget_sellOneAll->setFixedHeight(ui.widget_one->height());
        ui.tableWidget_sellOneList->setFixedHeight(ui.tableWidget_sell->height());
        ui.widget_buyOneAll->setFixedHeight(ui.widget_two->height());
        // updateQuote skips the queues while the panel is closed, so they are brought up to date
        // before it appears.
        refreshBidQueue();
        refreshAskQueue();
        ui.widget_entrustInfo->show();
        ui.toolButton_showEntrustInfo->setProperty("status", QStringLiteral("show"));
    }
    repolish(ui.toolButton_showEntrustInfo);
    // The flag has to flip before applyWidthRule, which reads it through shownWidth.
    entrustInfoShown = !entrustInfoShown;
    applyWidthRule();
}

// Needs no refresh before showing, because updateTicks redraws the tick table even while it is
// hidden.
void SingleStockShow::on_toolButton_showZhuBi_clicked(bool)
{
    if (tickShown) {
        ui.tableWidget_tick->hide();
        ui.toolButton_showZhuBi->setProperty("status", QStringLiteral("hide"));
    } else {
        ui.tableWidget_tick->show();
        ui.toolButton_showZhuBi->setProperty("status", QStringLiteral("show"));
    }
    repolish(ui.toolButton_showZhuBi);
    tickShown = !tickShown;
    applyWidthRule();
}

void SingleStockShow::mousePressEvent(QMouseEvent *event)
{
    // A frameless floating card has no window frame to grab: its 4-pixel border band hands the press to the
    // window system's own resize.
    if (isWindow() && floating) {
        const Qt::Edges edges = cardBorderEdges(event->pos(), frameGeometry().size());
        if (edges) {
            // A resize can make the card smaller than its contents, so the scroll bars are allowed
            // from now on; a double click turns them off again.
            ui.scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            ui.scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            // On success the window system runs the resize and pressed stays unset, so no drag
            // begins. When it refuses, the press is treated as the start of a drag.
            if (windowHandle() && windowHandle()->startSystemResize(edges)) {
                event->accept();
                return;
            }
        }
    }
    pressed = true;
    // Distance from the card's position to the mouse. A press at (500, 300) on a card at (400,
    // 250) stores (100, 50); the mouse at (520, 310) then gives the target (420, 260). For a
    // docked card pos() is relative to its parent, and that shift cancels out in the same way.
    dragOffset = event->globalPos() - pos();
    QWidget::mousePressEvent(event);
}

void SingleStockShow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        pressed = false;
    QWidget::mouseReleaseEvent(event);
}

void SingleStockShow::mouseMoveEvent(QMouseEvent *event)
{
    // Testing the buttons as well ends the drag when the release went to another widget and
    // pressed is still set.
    if (pressed && event->buttons() != Qt::NoButton) {
        const QPoint target = event->globalPos() - dragOffset;
        if (target.manhattanLength() > QApplication::startDragDistance()) {
            move(target);
            // Taken again from the position really reached, so the drag continues correctly when
            // the window was placed elsewhere than asked.
            dragOffset = event->globalPos() - pos();
            // Set before the signal, so a listener already sees the card as floating. From here on
            // the border band and the resize branch of applyWidthRule apply.
            floating = true;
            emit sigWindowMove(cardId);
        }
    } else if (isWindow() && floating) {
        // Runs only when no drag is under way, and only for a floating card that is a window.
        showBorderCursor(this, cardBorderEdges(event->pos(), frameGeometry().size()));
    }
    QWidget::mouseMoveEvent(event);
}

// Docks the card again, but only when the left button alone is held.
void SingleStockShow::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->buttons() == Qt::LeftButton) {
        // Cleared first: listeners of the signal see a docked card, and the base handler at the
        // end, which calls mousePressEvent, does not start a border resize.
        floating = false;
        unsetCursor();
        emit sigDoubleClick(cardId);
        // The same 5 extra pixels as in the constructor: 315 with both side panels closed.
        const int width = shownWidth() + 5;
        setMinimumWidth(width);
        setMaximumWidth(width);
        ui.scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        ui.scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    QWidget::mouseDoubleClickEvent(event);
}

// Style changes can arrive while the constructor is still running; the test of snapshot keeps
// applySkin away from a half-built card.
void SingleStockShow::changeEvent(QEvent *event)
{
    // A new skin comes with a new application style sheet, which every widget hears of at once.
    if (event->type() == QEvent::StyleChange && snapshot)
        applySkin();
    QWidget::changeEvent(event);
}

// Only observes: the base class returns false, so each event still reaches its widget.
bool SingleStockShow::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched || !event)
        return false;
    if (event->type() == QEvent::FocusOut) {
        // A table that loses the focus drops its current cell, so no highlight is left behind in a
        // table that is no longer in use. Viewports are watched too but match none of these
        // pointers.
        for (QTableWidget *t : { ui.tableWidget_buy, ui.tableWidget_sell, ui.tableWidget_buyOneList,
                 ui.tableWidget_sellOneList, ui.tableWidget_tick }) {
            if (watched == t)
                t->setCurrentItem(nullptr);
        }
    } else if (event->type() == QEvent::Resize && watched == ui.tableWidget_sell) {
        // Keeps the sell queue as high as the sell book when the card is resized, also while the
        // queue panel is closed.
        ui.tableWidget_sellOneList->setFixedHeight(ui.tableWidget_sell->height());
    }
    return QWidget::eventFilter(watched, event);
}

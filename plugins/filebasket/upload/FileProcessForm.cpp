/*
 * Lets the user run the file-order pipeline from a settings page and shows per-file and
 * per-account statistics of what it did. A start click checks and saves the settings, sets up the
 * pipeline once, and lets the senders go only after the day's orders are read and the journal is
 * recovered; later clicks pause scanning or hand over changed settings. Order and cancel replies
 * are appended to two mutex-guarded lists, which a one-second timer empties into the store and the
 * table models, while a three-second timer reloads both tables in full. Algo answers take an extra
 * path: they also write their result row at once. Whether the page counts as running is read from
 * the start button's caption, so caption and state change together.
 */
#include "FileProcessForm.h"

#include "CancelResult.h"
#include "DetailInfoDelegate.h"
#include "DetailInfoDialog.h"
#include "FileOrderPipeline.h"
#include "FileOrderVocabulary.h"
#include "FileStatisticStore.h"
#include "KeyLineEdit.h"
#include "OrderResult.h"
#include "StatisticsModels.h"

#include <AnswerFieldsQt.h>
#include <ClientConfig.h>
#include <HVCommonDelegate.h>
#include <HVHorizontalHeaderView.h>
#include <HVMessageBox.h>
#include <HVTableView.h>
#include <KalDataInit.h>
#include <MessageIdentifiers.h>
#include <RecordTextQt.h>
#include <SettingsGroupName.h>
#include <TradeApiConvert.h>
#include <VexBusinessData.h>

#include <QCheckBox>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace filebasket {

namespace {

// The caption names what the next click will do, so the stop text means the page is running.
// isRunning() compares the button against this very string.
const QString kRunning = QStringLiteral("停止");
const QString kStopped = QStringLiteral("启动");
const QString kLocked = QStringLiteral("启动后不可重新配置，请先停止!");
// %1 takes kMinInterval, but the upper limit is spelled out in the text as five minutes: a change
// of kMaxInterval (300000 ms) needs the text changed too.
const QString kBadInterval = QStringLiteral("时间间隔不低于%1毫秒且不大于5分钟!");
constexpr unsigned int kMinInterval = 10;
constexpr unsigned int kMaxInterval = 300000;
// Handed to the pipeline in key mode, where the interval field is neither read nor checked.
constexpr int kKeyModeInterval = 300;
// Takes effect at the first start only, since init() is not called again once it has succeeded.
constexpr int kSendThreads = 3;

// Text that is no unsigned number ("abc", "-5", or a value too large for the type) gives 0. That
// lies below kMinInterval, so the callers' range check turns it down without a separate flag.
unsigned int intervalOf(const QString &text)
{
    bool ok = false;
    const unsigned int value = text.toUInt(&ok);
    return ok ? value : 0;
}

QString loginUser()
{
    return QString::fromUtf8(VexBusinessData::GetInstance()->GetLoginAccount().UserName);
}

// The login user is part of what names the section, and it is asked for at each read and write
// rather than kept.
QString uploadGroup()
{
    return settingsGroupName(CFG_GROUP_FILE_UPLOAD + QLatin1Char('_'), loginUser());
}

// Canonical paths resolve links and "..", so two spellings of one directory compare equal. A path
// that does not exist has an empty canonical path; without the check for that, two missing
// directories would count as the same.
bool sameDirectory(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// The button is created without a parent; it gets one when the layout it is added to belongs to a
// widget.
QPushButton *smallButton(const QString &text, const char *name)
{
    auto *button = new QPushButton(text);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(58, 26);
    return button;
}

} // namespace

FileProcessForm::FileProcessForm(QWidget *parent)
    : FileProcessForm(parent, Parts())
{
}

// The order of the steps matters: loadConfig() needs the widgets, the shortcut needs the hot key
// text that loadConfig() has set, and setUpTables() needs both models.
FileProcessForm::FileProcessForm(QWidget *parent, const Parts &parts)
    : QWidget(parent)
    , m_parts(parts)
    , m_warn([this](const QString &text) { HVMessageBox::warnig(this, QStringLiteral("提示"), text, 1, 0); })
{
    // Each part can be passed in alone; one left null falls back to the shared instance. The form
    // deletes none of them.
    if (!m_parts.pipeline)
        m_parts.pipeline = FileOrderPipeline::getInstance();
    if (!m_parts.store)
        m_parts.store = FileStatisticStore::GetInstance();
    if (!m_parts.orderResults)
        m_parts.orderResults = OrderResult::getInstance();
    if (!m_parts.cancelResults)
        m_parts.cancelResults = CancelResult::getInstance();

    buildWidgets();
    // Without a range the validator merely keeps the text an integer. The limits are checked when
    // editing ends and again at start.
    m_interval->setValidator(new QIntValidator(this));
    m_requestDir->setReadOnly(true);
    m_replyDir->setReadOnly(true);
    // These four are locked by eventFilter() while running. The directory fields need no lock,
    // being read-only: they change through the browse buttons, which check for themselves.
    for (QWidget *w : { static_cast<QWidget *>(m_interval), static_cast<QWidget *>(m_hotKey),
             static_cast<QWidget *>(m_autoDownloadBox), static_cast<QWidget *>(m_autoStartBox) })
        w->installEventFilter(this);
    loadConfig();

    connect(m_requestDir, &QLineEdit::textChanged, this, &FileProcessForm::onParaChanged);
    connect(m_replyDir, &QLineEdit::textChanged, this, &FileProcessForm::onParaChanged);
    connect(m_hotKey, &QLineEdit::textChanged, this, &FileProcessForm::onParaChanged);
    connect(m_interval, &QLineEdit::textChanged, this, &FileProcessForm::onParaChanged);
    // pressed comes before the selection changes, so onParaChanged() can still tell which mode was
    // chosen.
    connect(m_timeRadio, &QRadioButton::pressed, this, &FileProcessForm::onParaChanged);
    connect(m_keyRadio, &QRadioButton::pressed, this, &FileProcessForm::onParaChanged);
    connect(m_interval, &QLineEdit::editingFinished, this, &FileProcessForm::on_refreshTimeEdittingFinished);
    connect(m_start, &QPushButton::clicked, this, &FileProcessForm::on_pushButton_start_clicked);
    connect(m_requestBrowse, &QPushButton::clicked, this, &FileProcessForm::on_pushButton_requestBillBrowser_clicked);
    connect(m_replyBrowse, &QPushButton::clicked, this, &FileProcessForm::on_pushButton_replyBillBrowser_clicked);
    connect(m_requestOrder, &QPushButton::clicked, this, &FileProcessForm::on_pushButton_requestOrder_clicked);
    // clicked, unlike toggled, is not emitted by setChecked(), so boxes set from code do not run
    // these slots.
    connect(m_autoStartBox, &QCheckBox::clicked, this, &FileProcessForm::on_checkBox_autoStart_clicked);
    connect(m_autoDownloadBox, &QCheckBox::clicked, this, &FileProcessForm::on_checkBox_clicked);

    m_shortcut = new QShortcut(this);
    // Holding the key down counts as one press and asks for one scan pass, not a series of them.
    m_shortcut->setAutoRepeat(false);
    m_shortcut->setKey(QKeySequence(m_hotKey->text(), QKeySequence::NativeText));
    connect(m_shortcut, &QShortcut::activated, this, &FileProcessForm::on_shortCut_refresh);

    // Replies arrive on the bus thread; they are only queued here and counted by the timer.
    m_parts.orderResults->setReplyListener([this](const QVariantMap &reply) { on_orderReply(reply); });
    m_parts.cancelResults->setReplyListener([this](const QVariantMap &reply) { on_cancelOrderReply(reply); });

    m_fileModel = new ProcessResultModel(this);
    m_accountModel = new BillStatisticsModel(this);
    setUpTables();
    // Fills the tables now; the first tick of the timer comes three seconds later.
    onRefreshDir();
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setInterval(3000);
    connect(m_refreshTimer, &QTimer::timeout, this, &FileProcessForm::onRefreshDir);
    m_refreshTimer->start();

    m_statisticsTimer = new QTimer(this);
    m_statisticsTimer->setInterval(1000);
    connect(m_statisticsTimer, &QTimer::timeout, this, &FileProcessForm::onRefreshStatistics);
    m_statisticsTimer->start();
}

// The listeners hold a pointer to this form, so they are taken out before it goes. The pipeline is
// stopped only when this form has initialised it; a stop click merely pauses it, which makes this
// the place where its threads are ended and waited for.
FileProcessForm::~FileProcessForm()
{
    m_parts.orderResults->setReplyListener({});
    m_parts.cancelResults->setReplyListener({});
    if (m_started)
        m_parts.pipeline->stopAll();
}

// Only creates and lays out; signals are connected by the constructor. The values set here, timed
// mode and F8, are defaults that loadConfig() may replace.
void FileProcessForm::buildWidgets()
{
    setObjectName(QStringLiteral("FileProcessForm"));
    resize(1201, 635);

    auto *top = new QFrame(this);
    top->setObjectName(QStringLiteral("frameTopDir"));
    top->setFixedHeight(46);
    auto *topLayout = new QHBoxLayout(top);
    // The edit and the button come in as references to pointers, so the call fills the form's
    // members. The label is reached later only by its object name.
    auto dirRow = [&](const char *labelName, const QString &labelText, const char *editName, const char *buttonName,
                      QLineEdit *&edit, QPushButton *&button) {
        auto *label = new QLabel(labelText);
        label->setObjectName(QLatin1String(labelName));
        edit = new QLineEdit;
        edit->setObjectName(QLatin1String(editName));
        edit->setFixedSize(400, 26);
        button = smallButton(QStringLiteral("浏览"), buttonName);
        topLayout->addWidget(label);
        topLayout->addWidget(edit);
        topLayout->addWidget(button);
        topLayout->addSpacing(24);
    };
    dirRow("label_1", QStringLiteral("报单目录"), "lineEdit_requestBillDir", "pushButton_requestBillBrowser",
        m_requestDir, m_requestBrowse);
    dirRow("label_2", QStringLiteral("回报目录"), "lineEdit_replyBillDir", "pushButton_replyBillBrowser", m_replyDir,
        m_replyBrowse);
    topLayout->addStretch();

    auto *bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("frameBottomOption"));
    auto *bottomLayout = new QHBoxLayout(bottom);
    auto *modeLabel = new QLabel(QStringLiteral("报单方式"));
    modeLabel->setObjectName(QStringLiteral("label_3"));
    auto *grid = new QGridLayout;
    m_timeRadio = new QRadioButton(QStringLiteral("固定时间间隔"));
    m_timeRadio->setObjectName(QStringLiteral("radioButton_timeInterval"));
    // Both radio buttons end up under the same parent through the grid, and Qt then keeps them
    // exclusive: selecting one clears the other. onParaChanged() relies on that.
    m_timeRadio->setChecked(true);
    m_interval = new QLineEdit;
    m_interval->setObjectName(QStringLiteral("lineEdit_refreshInterval"));
    m_interval->setFixedSize(58, 26);
    auto *ms = new QLabel(QStringLiteral("ms"));
    ms->setObjectName(QStringLiteral("label_4"));
    m_keyRadio = new QRadioButton(QStringLiteral("按键"));
    m_keyRadio->setObjectName(QStringLiteral("radioButton_shortCutKey"));
    m_requestOrder = smallButton(QStringLiteral("报单"), "pushButton_requestOrder");
    auto *keyLabel = new QLabel(QStringLiteral("自定义快捷键"));
    keyLabel->setObjectName(QStringLiteral("label_5"));
    m_hotKey = new KeyLineEdit;
    m_hotKey->setObjectName(QStringLiteral("lineEdit_shortCut"));
    m_hotKey->setText(QStringLiteral("F8"));
    m_hotKey->setFixedSize(58, 26);
    grid->addWidget(m_timeRadio, 0, 0);
    grid->addWidget(m_interval, 0, 1);
    grid->addWidget(ms, 0, 2);
    grid->addWidget(m_keyRadio, 1, 0);
    grid->addWidget(m_requestOrder, 1, 1);
    grid->addWidget(keyLabel, 1, 2);
    grid->addWidget(m_hotKey, 1, 3);
    auto *line = new QLabel;
    line->setObjectName(QStringLiteral("frameLine"));
    line->setFixedSize(1, 62);
    // This first caption is also the first state: the form begins as not running.
    m_start = smallButton(kStopped, "btnCommon1");
    m_autoStartBox = new QCheckBox(QStringLiteral("自动启动"));
    m_autoStartBox->setObjectName(QStringLiteral("checkBox_autoStart"));
    m_autoDownloadBox = new QCheckBox(QStringLiteral("同步启动下载"));
    m_autoDownloadBox->setObjectName(QStringLiteral("checkBox"));
    auto *boxes = new QVBoxLayout;
    boxes->addWidget(m_autoStartBox);
    boxes->addWidget(m_autoDownloadBox);
    bottomLayout->addWidget(modeLabel);
    bottomLayout->addLayout(grid);
    bottomLayout->addSpacing(16);
    bottomLayout->addWidget(line);
    bottomLayout->addSpacing(16);
    bottomLayout->addWidget(m_start);
    bottomLayout->addLayout(boxes);
    bottomLayout->addStretch();

    auto *title = new QFrame(this);
    title->setObjectName(QStringLiteral("frameTitle"));
    title->setFixedHeight(30);
    auto *titleLayout = new QHBoxLayout(title);
    auto *titleLabel = new QLabel(QStringLiteral("文件处理结果"));
    titleLabel->setObjectName(QStringLiteral("label_processResult"));
    titleLayout->addWidget(titleLabel);
    titleLayout->addStretch();

    m_fileTable = new HVTableView;
    m_fileTable->setObjectName(QStringLiteral("tableViewFiles"));
    m_accountTable = new HVTableView;
    m_accountTable->setObjectName(QStringLiteral("tableViewRecords"));
    auto *files = new QFrame;
    files->setObjectName(QStringLiteral("frameContent"));
    auto *filesLayout = new QVBoxLayout(files);
    filesLayout->setContentsMargins(0, 0, 0, 0);
    filesLayout->setSpacing(0);
    filesLayout->addWidget(title);
    filesLayout->addWidget(m_fileTable);
    auto *records = new QFrame;
    records->setObjectName(QStringLiteral("frameContentRecords"));
    auto *recordsLayout = new QVBoxLayout(records);
    recordsLayout->setContentsMargins(0, 0, 0, 0);
    recordsLayout->addWidget(m_accountTable);
    auto *splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(files);
    splitter->addWidget(records);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(top);
    layout->addWidget(bottom);
    // The stretch factor gives the tables the height that the two option bars leave over.
    layout->addWidget(splitter, 1);
}

// Expects both models to exist already and must run once, as it creates headers and delegates.
void FileProcessForm::setUpTables()
{
    auto *fileHeader = new HVHorizontalHeaderView(-1, nullptr);
    fileHeader->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_fileTable->setHorizontalHeader(fileHeader);
    auto *accountHeader = new HVHorizontalHeaderView(true, -1, nullptr);
    accountHeader->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_accountTable->setHorizontalHeader(accountHeader);
    m_accountTable->setItemDelegate(new HVCommonDelegate(-1, m_accountTable));
    for (QTableView *table : { m_fileTable, m_accountTable }) {
        table->setContextMenuPolicy(Qt::CustomContextMenu);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionMode(QAbstractItemView::NoSelection);
        table->setAlternatingRowColors(true);
        table->setShowGrid(false);
        table->horizontalHeader()->setVisible(true);
        table->horizontalHeader()->setStretchLastSection(true);
        table->verticalHeader()->setVisible(false);
    }
    // The models go in before the widths below: a header has no sections to resize until its model
    // supplies the columns.
    m_fileTable->setModel(m_fileModel);
    m_detailDelegate = new DetailInfoDelegate(this);
    m_fileTable->setItemDelegate(m_detailDelegate);
    // Without tracking, the view gets mouse moves only while a button is held down.
    m_fileTable->setMouseTracking(true);
    connect(m_detailDelegate, &DetailInfoDelegate::signalOnItemClicked, this, &FileProcessForm::slotOnItemClicked);
    m_accountTable->setModel(m_accountModel);
    // The loop bound repeats the number of entries, so both change together. The last width gives
    // way to the stretched last section.
    const int fileWidths[] = { 48, 330, 120, 120, 124, 230, 230, 144, 144, 144 };
    for (int c = 0; c < 10; ++c)
        m_fileTable->setColumnWidth(c, fileWidths[c]);
    const int accountWidths[] = { 48, 157, 156, 157, 190, 190, 190, 210, 210 };
    for (int c = 0; c < 9; ++c)
        m_accountTable->setColumnWidth(c, accountWidths[c]);
}

// Both tables show the store's whole state at most one reload old; the statistics refresh merges touched rows
// in between.
void FileProcessForm::onRefreshDir()
{
    // No directory is read here: both lists come from the store, and setRows() gets them whole.
    QList<FileStatistic> files;
    m_parts.store->AllFileStatistics(files);
    m_fileModel->setRows(files);
    QList<AccountStatisticRow> accounts;
    m_parts.store->AllAccountStatistics(accounts);
    m_accountModel->setRows(accounts);
}

// The dialog gets the file's lines as they stand at the click, each completed with what the
// business data knows of its order. A click that carries no file name does nothing.
void FileProcessForm::slotOnItemClicked(const QString &fileName)
{
    if (fileName.isEmpty())
        return;
    QList<DetailInfo> records;
    m_parts.store->DetailsOf(fileName, records);
    for (DetailInfo &record : records)
        fillDetailRecord(record);
    if (m_detailDialog) {
        // Closed this way the old dialog reports nothing; the new one takes its place.
        m_detailDialog->close();
        // The form is the parent of the dialog and would otherwise keep each closed one until it
        // is destroyed itself.
        m_detailDialog->deleteLater();
    }
    m_detailDialog = new DetailInfoDialog(records, this);
    connect(m_detailDialog, &DetailInfoDialog::signalWidgetClosed, this, &FileProcessForm::slotOnWidgetClosed);
    m_detailDialog->show();
}

// Forgets the dialog the user has closed, so that the next click on a file does not close it a
// second time.
void FileProcessForm::slotOnWidgetClosed()
{
    m_detailDialog = nullptr;
}

// Completes a line from the order it concerns. An order line looks up its own entrust number; a
// cancel line, known by a non-empty origEntrustNo, looks up the order it was to cancel. With
// origEntrustNo "123" and entrustNo "456", order 123 is the one read.
void FileProcessForm::fillDetailRecord(DetailInfo &record)
{
    auto *data = VexBusinessData::GetInstance();
    const QString tradeAccount = data->GetTradeAccountByFundAccount(record.fundAccount);
    const bool cancel = !record.origEntrustNo.isEmpty();
    TSEntrustEntityField order {};
    const QString &entrustNo = cancel ? record.origEntrustNo : record.entrustNo;
    // rowKind 1 is looked up among the ordinary orders, any other value among the credit orders.
    const int found = record.rowKind == 1
        ? data->GetKalOrderByOrderID(tradeAccount, record.fundAccount, entrustNo, order)
        : data->GetKalCreditOrderByOrderID(tradeAccount, record.fundAccount, entrustNo, order);
    // 0 means no such order was found; the record then keeps what the store had put in it.
    if (found == 0)
        return;
    const auto priceType = [](TSOrderTypeEnum type) {
        if (type == 2)
            return QStringLiteral("限价");
        return type == 0 ? QStringLiteral("非法类型") : QStringLiteral("市价");
    };
    // A cancel line keeps its own error and shows it as the remark too, while security, price,
    // quantity and side come from the order to be cancelled.
    if (cancel) {
        record.remark = record.errorText;
        record.priceTypeText = priceType(order.orderType);
        record.marketText = order.marketCode == 101 ? QStringLiteral("上交所") : QStringLiteral("深交所");
        record.securityCode = RecordText::toQString(order.securityCode);
        record.orderQty = order.entrustQuantity;
        record.orderPrice = order.entrustPrice;
        record.sideText = TradeApiConvert::convertTSSideEnumToString(order.side);
    } else {
        // For an order line the order's reject reason replaces the stored error. The remark copies
        // the new text, so it is set after it.
        record.errorCode = order.rejectReasonCode;
        record.errorText = RecordText::toQString(order.ordRejReason);
        record.priceTypeText = priceType(order.orderType);
        record.remark = record.errorText;
    }
    // For both kinds these describe the order that was looked up: a cancel line shows the state
    // and fills of the order it aimed at, not of the cancel request.
    record.statusText = TradeApiConvert::convertTSOrderStatusEnumToString(order.ordStatus);
    record.dealQty = order.cumQty;
    record.dealPrice = order.dealPrice;
    record.entrustTime = qint64(order.InsertTime);
}

// Takes the place of the message box. An empty function silences the warnings, as warn() checks
// before it calls.
void FileProcessForm::setWarningHandler(std::function<void(const QString &)> handler)
{
    m_warn = std::move(handler);
}

void FileProcessForm::warn(const QString &text)
{
    if (m_warn)
        m_warn(text);
}

// True from a successful start click until the stop click. It does not say that the senders are
// running: they may still be waiting for the day's orders.
bool FileProcessForm::isRunning() const
{
    return m_start->text() == kRunning;
}

// One variable serves all the keys, which works because getFromConfig() overwrites it even when
// the key is missing. Loading starts nothing; it only sets fields, boxes and flags.
void FileProcessForm::loadConfig()
{
    QString value;
    getFromConfig(CFG_REQUEST_DIR, value);
    // A saved directory that has since disappeared is dropped, which leaves the field empty, and
    // the next start then asks for one.
    if (!value.isEmpty() && QFileInfo::exists(value))
        m_requestDir->setText(value);
    getFromConfig(CFG_REPLY_DIR, value);
    if (!value.isEmpty() && QFileInfo::exists(value))
        m_replyDir->setText(value);
    getFromConfig(CFG_REFRESH_TIME, value);
    bool numeric = false;
    value.toUInt(&numeric);
    // A missing interval becomes 100 ms. Saved text that is no number leaves the field empty; a
    // number outside the limits, such as 5, is shown and turned down at start.
    if (value.isEmpty())
        m_interval->setText(QStringLiteral("100"));
    else if (numeric)
        m_interval->setText(value);
    getFromConfig(CFG_SHORTCUT_KEY, value);
    m_hotKey->setText(value.isEmpty() ? QStringLiteral("F8") : value);
    getFromConfig(CFG_REFRESH_MODE, value);
    if (value == QLatin1String("1")) {
        m_timeRadio->setChecked(true);
    } else if (value == QLatin1String("2")) {
        m_keyRadio->setChecked(true);
    }
    getFromConfig(CFG_AUTO_START, value);
    // Auto start includes the download, so its box is ticked and locked. Both keys are written
    // back, so a stored download value of "0" cannot contradict it.
    if (value == QLatin1String("1")) {
        m_autoStartBox->setChecked(true);
        m_autoStart = true;
        m_autoDownloadBox->setChecked(true);
        m_autoDownloadBox->setEnabled(false);
        m_autoDownload = true;
        saveToConfig(CFG_AUTO_DOWNLOAD, QStringLiteral("1"));
        saveToConfig(CFG_AUTO_START, QStringLiteral("1"));
    } else {
        getFromConfig(CFG_AUTO_DOWNLOAD, value);
        if (value == QLatin1String("1")) {
            m_autoDownload = true;
            m_autoDownloadBox->setChecked(true);
        }
    }
}

// A missing key yields an empty string, never the caller's previous value.
void FileProcessForm::getFromConfig(const QString &key, QString &value) const
{
    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    const QString group = uploadGroup();
    settings.beginGroup(group);
    value = settings.value(key).toString();
    settings.endGroup();
    qDebug().noquote() << group << key << value;
}

void FileProcessForm::saveToConfig(const QString &key, const QString &value) const
{
    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    const QString group = uploadGroup();
    settings.beginGroup(group);
    settings.setValue(key, value);
    settings.endGroup();
    qDebug().noquote() << group << key << value;
}

// Called from a start click whose settings have passed their checks. The two boxes are saved by
// their own slots. The mode is stored as "1" for timed and "2" for key, the numbers the pipeline
// uses as well.
void FileProcessForm::saveConfig() const
{
    saveToConfig(CFG_REQUEST_DIR, m_requestDir->text());
    saveToConfig(CFG_REPLY_DIR, m_replyDir->text());
    saveToConfig(CFG_REFRESH_TIME, m_interval->text());
    saveToConfig(CFG_SHORTCUT_KEY, m_hotKey->text());
    saveToConfig(CFG_REFRESH_MODE, m_timeRadio->isChecked() ? QStringLiteral("1") : QStringLiteral("2"));
}

// Acts as a toggle: stops when running, otherwise checks everything before it touches the
// pipeline, so a refused start leaves caption and pipeline as they were.
void FileProcessForm::on_pushButton_start_clicked()
{
    // A hot key entered since the last click takes effect here; editing the field alone does not
    // change the shortcut.
    m_shortcut->setKey(QKeySequence(m_hotKey->text(), QKeySequence::NativeText));
    FileOrderPipeline *pipeline = m_parts.pipeline;

    // Stopping needs nothing of the settings: a directory that vanished meanwhile must not keep the pipeline going.
    if (isRunning()) {
        // Only scanning is paused. The senders stay alive, which is why a later start need not
        // create or start them again.
        m_start->setText(kStopped);
        pipeline->setPaused(true);
        emit signalAutoDownloaIsChecked(false);
        return;
    }

    const QString requestDir = m_requestDir->text();
    const QString replyDir = m_replyDir->text();
    if (requestDir.isEmpty() || !QFileInfo::exists(requestDir)) {
        warn(QStringLiteral("报单目录出错!"));
        return;
    }
    if (replyDir.isEmpty() || !QFileInfo::exists(replyDir)) {
        warn(QStringLiteral("回报目录出错!"));
        return;
    }
    // Key mode is assumed, and the timed branch below overrides both values after its checks.
    int mode = 2;
    int interval = kKeyModeInterval;
    if (m_timeRadio->isChecked()) {
        if (m_interval->text().isEmpty()) {
            warn(QStringLiteral("扫描时间为空!"));
            return;
        }
        const unsigned int value = intervalOf(m_interval->text());
        // Both limits are allowed: 10 and 300000 pass, 9 and 300001 do not. Text that is no number
        // arrives here as 0 and fails as well.
        if (value < kMinInterval || value > kMaxInterval) {
            warn(kBadInterval.arg(kMinInterval));
            return;
        }
        mode = 1;
        interval = int(value);
    }

    // Saved ahead of the steps that can still fail, so the user's entries survive a failed
    // initialisation.
    saveConfig();
    // An existing sourcefiles directory is taken as it is. mkdir() makes one level only, which is
    // enough since the request directory was checked above.
    const QString sourceFiles = QDir(requestDir).absoluteFilePath(QStringLiteral("sourcefiles"));
    if (!QFileInfo::exists(sourceFiles) && !QDir().mkdir(sourceFiles)) {
        qDebug().noquote() << sourceFiles + QStringLiteral("创建失败");
        warn(QStringLiteral("初始化失败!"));
        return;
    }

    // init() creates the senders, so it may succeed only once; later starts hand the new settings
    // to the objects already there.
    if (m_started) {
        pipeline->setRequestDir(requestDir);
        pipeline->setInterval(interval);
        pipeline->openReplyFiles(replyDir);
        pipeline->setMode(mode);
    } else {
        // On failure m_started stays false and the caption is unchanged, so the next click tries
        // init() again.
        if (!pipeline->init(requestDir, interval, replyDir, kSendThreads, mode)) {
            warn(QStringLiteral("初始化失败!"));
            return;
        }
        m_started = true;
        // May return with the senders still waiting for the day's orders; the page switches to
        // running all the same.
        recoverThenSend();
    }

    m_start->setText(kRunning);
    // Timed mode scans from now on. Key mode stays paused until the button or the hot key asks for
    // a pass, and each request gives one.
    pipeline->setPaused(mode == 2);
    if (m_autoDownload)
        emit signalAutoDownloaIsChecked(true);

    // The download page writes its files into its own directory; when that is the request directory, every
    // scan finds them and logs them as wrongly named request files.
    QString downloadDir;
    {
        // Here the key is written with its section before the slash, which QSettings reads the
        // same way as beginGroup() would.
        QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
        downloadDir = settings
                          .value(settingsGroupName(CFG_GROUP_FILE_DOWNLOAD + QLatin1Char('_'), loginUser())
                              + QLatin1Char('/') + CFG_DOWNLOAD_DIR)
                          .toString();
    }
    // Only a warning: the pipeline has been started by now and goes on.
    if (!downloadDir.isEmpty() && sameDirectory(downloadDir, requestDir))
        warn(QStringLiteral("报单目录与下载目录相同，下载的文件将在每次扫描时被记为文件名错误!"));
}

// Called by the first start and then again by each finished day read, until all of them are in;
// that last call does the work.
void FileProcessForm::recoverThenSend()
{
    // Each account's day read that ends queues a call: those queued before the one that recovered still come, and
    // the recovery and the start of the senders happen once a start.
    if (m_recovered)
        return;
    // The recovery looks journalled requests up among the day's orders: before the last page of them is in, an
    // order the gateway holds would be taken for one it lacks.
    KalDataInit *dayReader = KalDataInit::GetInstance();
    // Connected before allDaysRead() is asked: a read ending between the two would otherwise go
    // unnoticed and the senders might never start. The kept handle prevents a second connection
    // when the wait takes several calls. Being queued, the call runs in this form's thread.
    if (!m_dayReadWait)
        m_dayReadWait = connect(
            dayReader, &KalDataInit::dayReadFinished, this, &FileProcessForm::recoverThenSend, Qt::QueuedConnection);
    if (!dayReader->allDaysRead()) {
        qInfo().noquote() << QStringLiteral("文件委托：等待当日委托全部查回后补写结果并开始发送");
        return;
    }
    disconnect(m_dayReadWait);
    m_dayReadWait = {};
    m_recovered = true;
    FileOrderPipeline *pipeline = m_parts.pipeline;
    // Requests of today's journal that never got their result row get it now, before anything is sent, so a
    // restart after a crash sends nothing twice.
    const FileOrderPipeline::Recovery recovered = pipeline->recover();
    qDebug() << "FileProcessForm recovered" << recovered.orders.rows << "order rows and" << recovered.cancels.rows
             << "cancel rows";
    pipeline->startAll();
}

void FileProcessForm::on_pushButton_requestBillBrowser_clicked()
{
    if (isRunning()) {
        warn(QStringLiteral("启动后不可更改配置!"));
        return;
    }
    // A cancelled dialog returns an empty string, and the current directory stays.
    const QString dir = QFileDialog::getExistingDirectory(nullptr, QString(), QString(), QFileDialog::ShowDirsOnly);
    if (!dir.isEmpty())
        m_requestDir->setText(dir);
}

// The new directory reaches the pipeline at the next start, which opens the result files there.
void FileProcessForm::on_pushButton_replyBillBrowser_clicked()
{
    if (isRunning()) {
        warn(QStringLiteral("启动后不可更改配置!"));
        return;
    }
    const QString dir = QFileDialog::getExistingDirectory(nullptr, QString(), QString(), QFileDialog::ShowDirsOnly);
    if (!dir.isEmpty())
        m_replyDir->setText(dir);
}

// Asks for one scan pass in key mode. The mode is checked first, so in timed mode the user is told
// to change it whether or not the page is running.
void FileProcessForm::on_pushButton_requestOrder_clicked()
{
    if (!m_keyRadio->isChecked()) {
        warn(QStringLiteral("请选择按键报单并重新启动!"));
        return;
    }
    if (!isRunning()) {
        warn(QStringLiteral("请先启动!"));
        return;
    }
    m_parts.pipeline->setPaused(false);
}

// Does the same as the button but without warnings: a key pressed in timed mode or while stopped
// is simply ignored.
void FileProcessForm::on_shortCut_refresh()
{
    if (m_keyRadio->isChecked() && isRunning())
        m_parts.pipeline->setPaused(false);
}

// A key reported from outside has two meanings. While stopped it becomes the new hot key, in force
// from the next start click; while running it triggers a pass if it is the current one.
void FileProcessForm::on_HotKeyDown(const QString &key)
{
    if (key.isEmpty())
        return;
    if (!isRunning()) {
        m_hotKey->setText(key);
        return;
    }
    // The comparison is against the portable spelling, such as "F8". Emitting the shortcut's own
    // signal takes the same path as a press Qt caught itself.
    if (m_shortcut->key().toString(QKeySequence::PortableText) == key)
        emit m_shortcut->activated();
}

// While running it warns about a changed setting. A changed text is left as it is, but a pressed
// mode button is set back.
void FileProcessForm::onParaChanged()
{
    if (!isRunning())
        return;
    QObject *from = sender();
    if (from == m_timeRadio || from == m_keyRadio) {
        auto *pressed = static_cast<QRadioButton *>(from);
        // Pressing the mode already in use changes nothing and needs no warning.
        if (pressed->isChecked())
            return;
        // The press would select it on release: keep the chosen mode.
        QRadioButton *chosen = pressed == m_timeRadio ? m_keyRadio : m_timeRadio;
        // Runs from the event loop, not inside the press. Example: in timed mode the key button is
        // pressed, so the timed one is checked again, which clears the other. The button is the
        // timer's context, so the call is dropped if the button is gone.
        QTimer::singleShot(0, chosen, [chosen] { chosen->setChecked(true); });
    }
    warn(kLocked);
}

// Warns but neither corrects the text nor blocks anything; the start click repeats the check and
// refuses.
void FileProcessForm::on_refreshTimeEdittingFinished()
{
    const unsigned int value = intervalOf(m_interval->text());
    if (value < kMinInterval || value > kMaxInterval)
        warn(kBadInterval.arg(kMinInterval));
}

// Ticking forces the download on and stores that here, since setChecked() does not run the
// download box's slot. Unticking only unlocks the download box, which stays ticked.
void FileProcessForm::on_checkBox_autoStart_clicked(bool checked)
{
    m_autoStart = checked;
    if (checked) {
        m_autoDownloadBox->setChecked(true);
        m_autoDownload = true;
        m_autoDownloadBox->setEnabled(false);
        saveToConfig(CFG_AUTO_DOWNLOAD, m_autoDownloadBox->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    } else {
        m_autoDownloadBox->setEnabled(true);
    }
    saveToConfig(CFG_AUTO_START, checked ? QStringLiteral("1") : QStringLiteral("0"));
}

void FileProcessForm::on_checkBox_clicked(bool checked)
{
    // Read by the next start click, which then asks for the download as well.
    m_autoDownload = checked;
    saveToConfig(CFG_AUTO_DOWNLOAD, checked ? QStringLiteral("1") : QStringLiteral("0"));
}

// While running, a mouse press on a guarded field is swallowed, so it never gets the caret or
// changes its tick. Focus goes to the start button, where the lock can be lifted.
bool FileProcessForm::eventFilter(QObject *watched, QEvent *event)
{
    const bool guarded
        = watched == m_interval || watched == m_hotKey || watched == m_autoDownloadBox || watched == m_autoStartBox;
    if (guarded && event->type() == QEvent::MouseButtonPress && isRunning()) {
        warn(kLocked);
        m_start->setFocusPolicy(Qt::StrongFocus);
        m_start->setFocus(Qt::MouseFocusReason);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void FileProcessForm::on_orderReply(const QVariantMap &reply)
{
    qDebug() << "FileProcessForm::on_orderReply";
    // Nothing but the list is touched under this lock, since the caller is the bus thread; widgets
    // and store wait for the timer.
    QMutexLocker lock(&m_orderReplyMutex);
    m_pendingOrderReplies.append(reply);
}

// Kept apart from the order replies because the refresh turns them into details with the cancel
// flag set.
void FileProcessForm::on_cancelOrderReply(const QVariantMap &reply)
{
    QMutexLocker lock(&m_cancelReplyMutex);
    m_pendingCancelReplies.append(reply);
}

// Besides writing its row, the answer joins the order replies, so the next statistics tick
// refreshes its file and account. The lock ends before algoReply(), whose store and file work
// would otherwise hold up the bus thread.
void FileProcessForm::slotAlgoTaskReply(const QVariantMap &data)
{
    qDebug() << "FileProcessForm::algoTaskReply";
    {
        QMutexLocker lock(&m_orderReplyMutex);
        m_pendingOrderReplies.append(data);
    }
    algoReply(data, false);
}

void FileProcessForm::slotAlgoOperateReply(const QVariantMap &data)
{
    qDebug() << "FileProcessForm::algoOperateReply";
    {
        QMutexLocker lock(&m_orderReplyMutex);
        m_pendingOrderReplies.append(data);
    }
    // true marks an operation on an existing task: it picks the command kind, the row type and the
    // way the task is looked up.
    algoReply(data, true);
}

// An algo reply carries its outcome under the error code (0 = success) and no result code: a non-zero error code
// is a failed task or command.
void FileProcessForm::algoReply(const QVariantMap &data, bool operation)
{
    // Read as they mean, as the order replies are: a gateway may pad them.
    const QString orderNo = AnswerFields::trimmedText(data.value(KEY_ORDER_NO, QStringLiteral("0")).toString());
    // To the line that sent it, by its request's own sequence id; by the task client number where the answer
    // does not carry it (lines of several files may share a number). An answer whose sequence id is no line
    // waiting (another's, or one answered already) writes no row.
    const int kind = operation ? FileKindAlgoCmd : FileKindAlgoCreate;
    QString fileName;
    // Finds the waiting line and takes it, so the same answer arriving twice finds none the second
    // time. The returned key goes on to the row and to the count.
    const QString key = m_parts.store->TakeAlgoLine(
        kind, orderNo, AnswerFields::trimmedText(data.value(KEY_CLIENT_SEQ_ID).toString()), &fileName);
    if (fileName.isEmpty())
        return;
    VexBusinessData *business = VexBusinessData::GetInstance();
    // The row and the account's type take the account as it means; the task is filed as the answers named it.
    const QString answeredAccount = data.value(KEY_FUND_ACCOUNT).toString();
    const QString fundAccount = AnswerFields::trimmedText(answeredAccount);
    // An answer without an error code reads as 0 and so counts as a success.
    const int errorCode = data.value(KEY_ERROR_CODE, 0).toInt();

    OrderResultRecord record;
    record.fileName = fileName;
    record.type = operation ? ResultTypeAlgoCmd : ResultTypeAlgoCreate;
    // Parsed as unsigned because generated numbers lie above 2^63; a signed parse would fail on
    // them and give 0.
    record.clientOrderId = orderNo.toULongLong();
    record.custId = data.value(KEY_CUST_ID).toString();
    record.errorCode = errorCode;
    record.errorInfo = data.value(KEY_ERROR_MESSAGE).toString();
    record.fundAccount = fundAccount;

    const QString tradeAccount = business->GetTradeAccountByFundAccount(fundAccount);
    TSAlgoTaskEntityField task {};
    // Tries the account as the answer spelled it, then the trimmed one if that differs: "1001 "
    // first, then "1001". The task starts zero-filled, so names stay empty and the status 0 when
    // neither holds it.
    const auto findTask = [&](const QString &taskNo) {
        if (!business->GetKalAlgTaskByTaskNo(tradeAccount, answeredAccount, taskNo, task)
            && answeredAccount != fundAccount)
            business->GetKalAlgTaskByTaskNo(tradeAccount, fundAccount, taskNo, task);
    };
    // An operation names a task that existed before it, so the algo name is looked up even if the
    // command failed.
    if (operation) {
        record.origTaskNo = data.value(KEY_ALGO_TASK_NO).toString().toULongLong();
        findTask(QString::number(record.origTaskNo));
        record.algoName = RecordText::toQString(task.strategyName);
    } else {
        record.orderId = AnswerFields::trimmedText(data.value(KEY_ALGO_TASK_NO).toString());
        record.assetProp = QString::number(int(business->GetFundAccountType(fundAccount)));
        // Only a created task can be looked up; a failed creation leaves algo name, task name and
        // status at their defaults.
        if (errorCode == 0) {
            findTask(record.orderId);
            record.algoName = RecordText::toQString(task.strategyName);
            record.taskName = RecordText::toQString(task.algoTaskName);
            record.status = int(task.taskStatus);
        }
    }
    // The row is recorded as written before the answer is counted, as the replies' rows are.
    m_parts.orderResults->Write(record, key);
    m_parts.store->AlgoProcessed(errorCode, fundAccount, key, fileName, kind);
}

// Turns the replies gathered since the last tick into finished details and refreshed rows. Idle
// ticks end early, without logging or touching the tables.
void FileProcessForm::onRefreshStatistics()
{
    int orders = 0;
    int cancels = 0;
    {
        QMutexLocker lock(&m_orderReplyMutex);
        orders = m_pendingOrderReplies.size();
    }
    {
        QMutexLocker lock(&m_cancelReplyMutex);
        cancels = m_pendingCancelReplies.size();
    }
    if (orders == 0 && cancels == 0)
        return;
    qDebug().noquote() << QStringLiteral(
        "FileProcessForm refresh statistic data: OrderReply.size() is %1; CancelOrderReply.size() is %2")
                              .arg(orders)
                              .arg(cancels);
    {
        // The lists are taken over under the lock and worked on outside it, so an arriving reply
        // waits only for the move. Replies that came in after the sizes were read are taken too,
        // so the logged numbers may be lower.
        QMutexLocker lock(&m_orderReplyMutex);
        m_orderRepliesInWork = std::move(m_pendingOrderReplies);
        // A moved-from list is valid but not promised to be empty; replies left in it would be
        // processed again at the next tick.
        m_pendingOrderReplies.clear();
    }
    {
        QMutexLocker lock(&m_cancelReplyMutex);
        m_cancelRepliesInWork = std::move(m_pendingCancelReplies);
        m_pendingCancelReplies.clear();
    }
    ++m_refreshCount;
    // The lines and accounts as they were counted: a gateway may pad the answer's texts.
    const auto accountOf
        = [](const QVariantMap &reply) { return AnswerFields::trimmedText(reply.value(KEY_FUND_ACCOUNT).toString()); };
    const auto idOf
        = [](const QVariantMap &reply) { return AnswerFields::trimmedText(reply.value(KEY_CLIENT_SEQ_ID).toString()); };
    // Accounts are a set, so three replies of one account refresh its row once. The ids are a
    // list, one entry per reply, and several of them may lead to the same file.
    QSet<QString> touchedAccounts;
    QStringList touchedIds;
    for (const QVariantMap &reply : qAsConst(m_orderRepliesInWork)) {
        touchedAccounts.insert(accountOf(reply));
        touchedIds.append(idOf(reply));
        // The details of the whole batch are finished first; the statistics are read afterwards,
        // in the loops below.
        m_parts.store->FinishDetail(FileStatisticStore::detailKey(accountOf(reply), idOf(reply)),
            FileStatisticStore::replyDetail(reply, false));
    }
    for (const QVariantMap &reply : qAsConst(m_cancelRepliesInWork)) {
        touchedAccounts.insert(accountOf(reply));
        touchedIds.append(idOf(reply));
        m_parts.store->FinishDetail(
            FileStatisticStore::detailKey(accountOf(reply), idOf(reply)), FileStatisticStore::replyDetail(reply, true));
    }

    QList<FileStatistic> files;
    for (const QString &id : qAsConst(touchedIds)) {
        FileStatistic stat;
        // An id without statistics, or with an empty file name, is logged and skipped; the rest of
        // the batch goes on.
        if (!m_parts.store->GetFileStatistic(id, stat))
            qDebug() << "FileProcessForm::onRefreshStatistics GetFileStatistic failed!";
        else if (stat.fileName.isEmpty())
            qDebug() << "[ERROR]file_name is empty";
        else
            files.append(stat);
    }
    m_fileModel->updateRows(files);
    QList<AccountStatisticRow> accounts;
    for (const QString &fundAccount : qAsConst(touchedAccounts)) {
        AccountStatisticRow row;
        if (m_parts.store->GetAccountStatistic(fundAccount, row))
            accounts.append(row);
        else
            qDebug() << "FileProcessForm::onRefreshStatistics GetAccountStatistic failed!";
    }
    // Gets only the accounts touched in this tick; the others keep their rows until the next full
    // reload.
    m_accountModel->updateRows(accounts);
}

} // namespace filebasket

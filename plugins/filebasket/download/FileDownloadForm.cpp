/*
 * Builds the page on which the user picks a directory, an interval and the kinds of file per fund
 * account, and starts or stops the download. Start turns the button states into AccountOptions and
 * signals them to the service; stop sends the same accounts with every flag false. The service
 * answers with minute counts for the chart and write times for the table. Buttons are numbered 6 *
 * account position + kind, and that index ties together the widgets, their states, the saved
 * settings and the options sent. Whether a download runs is read from the text of the start
 * button.
 */
#include "FileDownloadForm.h"

#include "FileDownloadService.h"

#include <ClientConfig.h>
#include <HVCommonDelegate.h>
#include <HVHorizontalHeaderView.h>
#include <HVMessageBox.h>
#include <HVTableView.h>
#include <SettingsGroupName.h>
#include <SkinChangeInterface.h>
#include <VexBusinessData.h>

#include <qcustomplot.h>

#include <QCheckBox>
#include <QComboBox>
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
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace filebasket {

namespace {

// The button names what a click will do, so this text is shown while the download runs. isRunning
// compares against it, so it must differ from kStopped.
const QString kRunning = QStringLiteral("停止");
const QString kStopped = QStringLiteral("启动");
const QString kLocked = QStringLiteral("启动后不可切换配置!");
const QString kBadInterval = QStringLiteral("时间间隔不低于10毫秒且不大于5分钟!");
// Indexed by kind, 0 to 5. The same numbers are saved under user_option and drive the switch in
// on_pushButton_start_clicked, so a new order would give saved choices another meaning.
const char *const kOptionTexts[] = { "资金", "持仓", "委托", "成交", "合约明细", "融券额度" };
// The function id a user must hold for the algo controls to stay visible.
constexpr int kAlgoFuncId = 260;

QString skin(const char *key)
{
    return SkinChangeInterface::getInstance()->getSkinValue(QLatin1String(key));
}

// Unreadable text gives 0, which lies outside the permitted range, so bad text and a too small
// number end in the same warning.
unsigned int intervalOf(const QString &text)
{
    bool ok = false;
    const unsigned int value = text.toUInt(&ok);
    return ok ? value : 0;
}

// Milliseconds with both ends included: 10 and 300000 (5 minutes) pass, 9 does not.
bool intervalInRange(unsigned int value)
{
    return value >= 10 && value <= 300000;
}

} // namespace

// The order matters. The fields are filled before their change signals are connected, the service
// is set before the accounts are asked from it, and the buttons exist before the saved options are
// laid over them.
FileDownloadForm::FileDownloadForm(QWidget *parent, FileDownloadService *service)
    : QWidget(parent)
    , m_warn([this](const QString &text) { HVMessageBox::warnig(this, QStringLiteral("提示"), text, 1, 0); })
{
    buildWidgets();
    // Keeps letters out but sets no useful range; intervalInRange checks that later.
    auto *validator = new QIntValidator(this);
    m_refresh->setValidator(validator);
    m_refresh->installEventFilter(this);
    m_dir->setReadOnly(true);
    m_accountBox->setView(new QListView(m_accountBox));
    // Queued calls look up argument types by name, so the same type is registered under both
    // spellings.
    qRegisterMetaType<AccountOptions>("QMap<QString, FundAccountOptionData>");
    qRegisterMetaType<AccountOptions>("filebasket::AccountOptions");

    const QString algo = getFromConfig(QStringLiteral("algo_status_download"));
    if (algo == QLatin1String("true"))
        m_algo->setChecked(true);
    else if (algo.isEmpty() || algo == QLatin1String("false"))
        m_algo->setChecked(false);
    const QString dir = getFromConfig(QStringLiteral("download_dir"));
    // A saved directory that has vanished is not shown; the field stays empty and start then asks
    // for one.
    if (!dir.isEmpty() && QFileInfo::exists(dir))
        m_dir->setText(dir);
    const QString refresh = getFromConfig(QStringLiteral("refresh_time"));
    bool numeric = false;
    // Only whether it is a number matters here. A saved value outside the range is still shown,
    // and start refuses it.
    refresh.toUInt(&numeric);
    if (!refresh.isEmpty() && numeric)
        m_refresh->setText(refresh);

    m_service = service ? service : FileDownloadService::GetInstance();
    initFundAccountOptions();
    // accountKindOfButton counts these, so they are needed before the buttons get their look
    // below.
    m_ordinaryAccounts = VexBusinessData::GetInstance()->GetFundAccounts();
    // The day's journals are read back by the service on its own threads before its first write, so a long
    // journal never stalls this page.

    auto *header = new HVHorizontalHeaderView(true, -1, nullptr);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_table->setHorizontalHeader(header);
    m_table->setItemDelegate(new HVCommonDelegate(-1, m_table));
    m_table->setShowGrid(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setColumnWidth(0, 90);
    for (int c = 1; c <= 5; ++c)
        m_table->setColumnWidth(c, 100);
    // Every button first gets its unselected look, then loadUserOptions switches on the saved
    // ones. Slots without a button are passed over inside the call.
    for (unsigned int i = 0; i < m_optionCount; ++i)
        setUserOptionButtonState(i, false, accountKindOfButton(int(i) + 1));
    loadUserOptions();
    initCountChart();

    m_serviceThread = std::make_unique<DownloadServiceThread>(m_service);

    connect(m_refresh, &QLineEdit::editingFinished, this, &FileDownloadForm::on_refreshTimeEdittingFinished);
    connect(m_dir, &QLineEdit::textChanged, this, &FileDownloadForm::onParaChanged);
    connect(m_refresh, &QLineEdit::textChanged, this, &FileDownloadForm::onParaChanged);
    connect(m_accountBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        [this](int index) { onComboBox_fundAccountCurrentIndexChanged(m_accountBox->itemText(index)); });
    connect(this, &FileDownloadForm::signalOrderStatusUpdated, m_service, &FileDownloadService::onOrderStatusUpdated);
    connect(this, &FileDownloadForm::signalExecutionUpdated, m_service, &FileDownloadService::onExecutionUpdated);
    connect(this, &FileDownloadForm::signalFundUpdated, m_service, &FileDownloadService::onFundUpdated);
    connect(this, &FileDownloadForm::signalPositionUpdated, m_service, &FileDownloadService::onPositionUpdated);
    connect(this, &FileDownloadForm::signalAlgoTaskUpdated, m_service, &FileDownloadService::onAlgoStatusUpdate);
    connect(this, &FileDownloadForm::signalContractUpdate, m_service, &FileDownloadService::onContractUpdate);
    connect(this, &FileDownloadForm::signalQuotaUpdate, m_service, &FileDownloadService::onQuotaUpdate);
    connect(
        this, &FileDownloadForm::signalAccountOptionChanged, m_service, &FileDownloadService::onAccountOptionChanged);
    connect(m_service, &FileDownloadService::signalOrderNumData, this, &FileDownloadForm::onOrderNumData);
    connect(m_service, &FileDownloadService::signalDealNumData, this, &FileDownloadForm::onDealNumData);
    connect(m_service, &FileDownloadService::signalAccountTimeInfo, this, &FileDownloadForm::onAccountTimeInfoRefreshed);

    QList<TSFuncField> funcs;
    VexBusinessData::GetInstance()->GetUserFuncs(funcs);
    // Without the right the controls are hidden, and that hidden state is tested later: start then
    // ignores the algo box and the time label is no longer updated.
    const bool algoRight
        = std::any_of(funcs.cbegin(), funcs.cend(), [](const TSFuncField &f) { return f.FuncId == kAlgoFuncId; });
    if (!algoRight) {
        m_algo->hide();
        m_algoStatusLabel->hide();
        m_algoTimeRow->hide();
        m_algoTime->hide();
    }
    m_table->setProperty("hasAlgoRight", algoRight);
    // A style sheet rule that depends on a property is not applied again by itself when the
    // property changes; removing and applying the style does that.
    m_table->style()->unpolish(m_table);
    m_table->style()->polish(m_table);
}

FileDownloadForm::~FileDownloadForm()
{
    // The service lives on: it is given back to this thread, then its worker is quit and joined.
    disconnect(m_service, nullptr, this, nullptr);
    // Comes after the disconnect, so results emitted while the worker ends no longer reach this
    // page.
    m_serviceThread.reset();
}

void FileDownloadForm::setWarningHandler(std::function<void(const QString &)> handler)
{
    // Replaces the message box set by the constructor. An empty handler silences the warnings,
    // because warn tests it before the call.
    m_warn = std::move(handler);
}

void FileDownloadForm::warn(const QString &text)
{
    if (m_warn)
        m_warn(text);
}

bool FileDownloadForm::isRunning() const
{
    // No separate flag exists, so changing the button text is what changes the state.
    return m_start->text() == kRunning;
}

// Creates the fixed widgets and connects their clicks. The rows of account buttons are added later
// by initFundAccountOptions, which needs m_optionContent from here.
void FileDownloadForm::buildWidgets()
{
    setObjectName(QStringLiteral("FileDownloadForm"));
    setWindowTitle(QStringLiteral("Form"));
    resize(1159, 767);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrollArea"));
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto *contents = new QWidget(scroll);
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    scroll->setWidget(contents);
    auto *column = new QVBoxLayout(contents);
    column->setSpacing(5);
    column->setContentsMargins(10, 10, 10, 10);

    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    column->addLayout(top);
    auto *left = new QVBoxLayout;
    left->setSpacing(10);
    top->addLayout(left);

    auto *frameOption = new QFrame(contents);
    frameOption->setObjectName(QStringLiteral("frameCommon"));
    frameOption->setFrameShape(QFrame::StyledPanel);
    frameOption->setFrameShadow(QFrame::Raised);
    frameOption->setMaximumSize(910, 112);
    auto *grid = new QGridLayout(frameOption);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setSpacing(10);
    auto *dirLabel = new QLabel(QStringLiteral("数据下载目录"), frameOption);
    dirLabel->setObjectName(QStringLiteral("label_2"));
    grid->addWidget(dirLabel, 0, 0);
    m_dir = new QLineEdit(frameOption);
    m_dir->setObjectName(QStringLiteral("lineEdit_downloadDir"));
    m_dir->setFixedSize(400, 26);
    grid->addWidget(m_dir, 0, 1);
    m_browse = new QPushButton(QStringLiteral("浏览"), frameOption);
    m_browse->setObjectName(QStringLiteral("pushButton_browse"));
    m_browse->setFixedSize(58, 26);
    grid->addWidget(m_browse, 0, 2);
    auto *refreshLabel = new QLabel(QStringLiteral("数据更新间隔"), frameOption);
    refreshLabel->setObjectName(QStringLiteral("label_3"));
    grid->addWidget(refreshLabel, 1, 0);
    auto *refreshRow = new QHBoxLayout;
    m_refresh = new QLineEdit(frameOption);
    m_refresh->setObjectName(QStringLiteral("lineEdit_refreshTime"));
    m_refresh->setFixedSize(58, 26);
    refreshRow->addWidget(m_refresh);
    auto *ms = new QLabel(QStringLiteral("ms"), frameOption);
    ms->setObjectName(QStringLiteral("label_4"));
    refreshRow->addWidget(ms);
    refreshRow->addStretch();
    grid->addLayout(refreshRow, 1, 1);
    m_start = new QPushButton(kStopped, frameOption);
    m_start->setObjectName(QStringLiteral("pushButton_start"));
    m_start->setFixedSize(58, 26);
    grid->addWidget(m_start, 1, 2);
    left->addWidget(frameOption);

    m_algo = new QCheckBox(QStringLiteral("算法状态下载"), contents);
    m_algo->setObjectName(QStringLiteral("checkBox_algoStatus"));
    left->addWidget(m_algo);

    auto *optionScroll = new QScrollArea(contents);
    optionScroll->setObjectName(QStringLiteral("scrollArea_option"));
    optionScroll->setFixedSize(910, 402);
    optionScroll->setWidgetResizable(true);
    m_optionContent = new QWidget(optionScroll);
    m_optionContent->setObjectName(QStringLiteral("widget_OptionContent"));
    optionScroll->setWidget(m_optionContent);
    left->addWidget(optionScroll);
    left->addStretch();

    auto *frameRecords = new QFrame(contents);
    frameRecords->setObjectName(QStringLiteral("frameCommon"));
    // Several frames share one object name; this property tells them apart.
    frameRecords->setProperty("designName", QStringLiteral("frameRecords"));
    frameRecords->setFrameShape(QFrame::StyledPanel);
    frameRecords->setFrameShadow(QFrame::Raised);
    auto *records = new QVBoxLayout(frameRecords);
    m_table = new HVTableView(frameRecords);
    m_table->setObjectName(QStringLiteral("tableView_FD"));
    m_table->setAlternatingRowColors(true);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->verticalHeader()->hide();
    records->addWidget(m_table);
    m_algoTimeRow = new QWidget(frameRecords);
    m_algoTimeRow->setObjectName(QStringLiteral("widget_algoTime"));
    auto *algoRow = new QHBoxLayout(m_algoTimeRow);
    algoRow->setContentsMargins(10, 10, 10, 10);
    m_algoStatusLabel = new QLabel(QStringLiteral("算法状态更新"), m_algoTimeRow);
    m_algoStatusLabel->setObjectName(QStringLiteral("label_algoStatus"));
    algoRow->addWidget(m_algoStatusLabel);
    m_algoTime = new QLabel(QStringLiteral("00:00:00:000"), m_algoTimeRow);
    m_algoTime->setObjectName(QStringLiteral("label_algoTime"));
    algoRow->addWidget(m_algoTime);
    algoRow->addStretch();
    records->addWidget(m_algoTimeRow);
    top->addWidget(frameRecords, 1);

    auto *framePlot = new QFrame(contents);
    framePlot->setObjectName(QStringLiteral("frameCommon"));
    framePlot->setProperty("designName", QStringLiteral("framePlot"));
    framePlot->setFrameShape(QFrame::StyledPanel);
    framePlot->setFrameShadow(QFrame::Raised);
    framePlot->setMinimumHeight(280);
    auto *plot = new QVBoxLayout(framePlot);
    auto *legend = new QHBoxLayout;
    auto *accountLabel = new QLabel(QStringLiteral("资金账户"), framePlot);
    accountLabel->setObjectName(QStringLiteral("label"));
    legend->addWidget(accountLabel);
    m_accountBox = new QComboBox(framePlot);
    m_accountBox->setObjectName(QStringLiteral("comboBox_fundAccount"));
    m_accountBox->setFixedSize(140, 26);
    legend->addWidget(m_accountBox);
    legend->addSpacing(20);
    const auto sample = [&](const char *name, const char *color, const char *textName, const char *text) {
        auto *swatch = new QLabel(framePlot);
        swatch->setObjectName(QLatin1String(name));
        swatch->setFixedSize(20, 2);
        swatch->setStyleSheet(QStringLiteral("background-color:%1;").arg(QLatin1String(color)));
        legend->addWidget(swatch);
        auto *label = new QLabel(QString::fromUtf8(text), framePlot);
        label->setObjectName(QLatin1String(textName));
        legend->addWidget(label);
    };
    // These two colours must equal the pens initCountChart gives to graph 0 and graph 1, or the
    // legend points at the wrong line.
    sample("label_colorExample_entrust", "#E68E50", "label_5", "委托");
    sample("label_colorExample_deal", "#508EE6", "label_6", "成交");
    legend->addStretch();
    plot->addLayout(legend);
    m_chart = new QCustomPlot(framePlot);
    m_chart->setObjectName(QStringLiteral("widget_BarChart"));
    plot->addWidget(m_chart, 1);
    column->addWidget(framePlot, 1);

    connect(m_browse, &QPushButton::clicked, this, &FileDownloadForm::on_pushButton_browse_clicked);
    connect(m_start, &QPushButton::clicked, this, &FileDownloadForm::on_pushButton_start_clicked);
    connect(m_algo, &QCheckBox::clicked, this, &FileDownloadForm::on_checkBox_algoStatus_clicked);
    // The skin's style sheets address these by the names below.
    m_browse->setObjectName(QStringLiteral("btnCommon"));
    m_start->setObjectName(QStringLiteral("btnCommon1"));
}

// Fixes the position of every account in m_accounts. Button indexes are computed from it, so the
// list must keep its order while the page lives.
void FileDownloadForm::initFundAccountOptions()
{
    m_accounts = m_service->getAccountList();
    m_model = new FundAccountModel(this);
    m_rows.clear();
    for (const QString &account : m_accounts) {
        m_accountBox->addItem(account);
        AccountTimeRow row;
        row.fundAccount = account;
        row.fundTime = row.positionTime = row.orderTime = row.executionTime = QTime(0, 0);
        m_rows.append(row);
    }
    // Without accounts the table gets no model here; onAccountTimeInfoRefreshed attaches it with
    // the first report.
    if (!m_accounts.isEmpty()) {
        m_accountBox->setCurrentIndex(0);
        m_chartAccount = m_accountBox->currentText();
        m_model->setAccountTimeRows(m_rows);
        m_table->setModel(m_model);
    }
    // Six slots are reserved per account even where fewer buttons are built, so dividing by 6
    // gives the account and the remainder gives the kind: index 10 is account 1, kind 4.
    m_optionCount = 6 * unsigned(m_accounts.size());
    auto *layout = new QVBoxLayout(m_optionContent);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    VexBusinessData *store = VexBusinessData::GetInstance();
    for (int p = 0; p < m_accounts.size(); ++p) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(20);
        auto *label = new QLabel(m_accounts.at(p), m_optionContent);
        label->setObjectName(QStringLiteral("FileDownloadForm_labelFundAccount"));
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        row->addWidget(label);
        auto *buttons = new QHBoxLayout;
        buttons->setContentsMargins(0, 0, 0, 0);
        buttons->setSpacing(10);
        // Credit accounts get kinds 0 to 5, others 0 to 3. The unused slots 4 and 5 have no entry
        // in the button or state map.
        const int last = store->GetFundAccountType(m_accounts.at(p)) == TSFundAccountType_CREDIT ? 5 : 3;
        for (int k = 0; k <= last; ++k) {
            const int index = 6 * p + k;
            auto *button = new QPushButton(m_optionContent);
            // onUserOptionBtnClicked reads the index back out of this name, so the prefix and the
            // number must stay.
            button->setObjectName(QStringLiteral("button_%1").arg(index));
            button->setFixedSize(124, 40);
            button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            connect(button, &QPushButton::clicked, this, &FileDownloadForm::onUserOptionBtnClicked);
            buttons->addWidget(button);
            m_optionButtons.insert(index, button);
            m_optionStates.insert(index, false);
        }
        buttons->addStretch();
        row->addLayout(buttons);
        layout->addLayout(row);
    }
    layout->addStretch();
}

// Takes the button's position counted from 1, that is its index plus 1. Returns 0 for an ordinary
// account, 1 for one after the ordinary ones and 2 for a negative position.
int FileDownloadForm::accountKindOfButton(int position) const
{
    if (position < 0)
        return 2;
    const int ordinary = m_ordinaryAccounts.size();
    if (ordinary < 1)
        return 1;
    // Adding 5 rounds up, so positions 1 to 6 give account 1 and 7 to 12 give account 2. With two
    // ordinary accounts, position 13 gives 3 and so kind 1. This holds only while m_accounts lists
    // the ordinary accounts first.
    return (position + 5) / 6 <= ordinary ? 0 : 1;
}

// Changes the look of a button and nothing else; the choice itself is in m_optionStates, which
// callers set beside this call.
void FileDownloadForm::setUserOptionButtonState(unsigned int index, bool selected, int kind)
{
    if (index >= m_optionCount) {
        qDebug() << "out of range!";
        return;
    }
    QPushButton *button = m_optionButtons.value(int(index));
    if (!button)
        return;
    const unsigned int k = index % 6;
    // Contract and quota buttons belong to kind 1; for other kinds they are left untouched.
    if ((k == 4 || k == 5) && kind != 1)
        return;
    QString key;
    if (kind == 0)
        key = selected ? QStringLiteral("m_mapUserOptionButton_bSelected_noCredit")
                       : QStringLiteral("m_mapUserOptionButton_nSelected_noCredit");
    else if (kind == 1)
        key = selected ? QStringLiteral("m_mapUserOptionButton_bSelected_Credit")
                       : QStringLiteral("m_mapUserOptionButton_nSelected_Credit");
    // Kind 2 leaves the key empty, and the button then keeps the style it has.
    if (!key.isEmpty())
        button->setStyleSheet(SkinChangeInterface::getInstance()->getSkinValue(key));
    button->setText(QString::fromUtf8(kOptionTexts[k]));
    button->setProperty("selectedOption", selected);
}

void FileDownloadForm::onUserOptionBtnClicked()
{
    // Tested before anything changes, so a click during a download leaves both state and look
    // alone.
    if (isRunning()) {
        warn(kLocked);
        return;
    }
    // sender is null when the slot is called directly; the empty name is then refused below.
    const QString name = sender() ? sender()->objectName() : QString();
    if (!name.startsWith(QLatin1String("button_")))
        return;
    bool ok = false;
    // 7 is the length of "button_", so "button_10" gives 10.
    const int index = name.mid(7).toInt(&ok);
    if (!ok || index < 0 || unsigned(index) >= m_optionCount)
        return;
    // The service does not hear of this change yet; it is saved and sent at the next start.
    const bool selected = !m_optionStates.value(index, false);
    m_optionStates[index] = selected;
    setUserOptionButtonState(unsigned(index), selected, accountKindOfButton(index + 1));
}

// Reads back what saveUserOptions wrote, such as "1001:0/2;1002:3": kinds 0 and 2 for account
// 1001, kind 3 for 1002. It only switches options on, so the states must have been set to false
// before.
void FileDownloadForm::loadUserOptions()
{
    const QStringList entries = getFromConfig(QStringLiteral("user_option")).split(QLatin1Char(';'));
    for (int p = 0; p < m_accounts.size(); ++p) {
        for (const QString &entry : entries) {
            // The account is the whole text before the colon: accounts of any length round-trip.
            const int colon = entry.indexOf(QLatin1Char(':'));
            if (colon < 0 || entry.left(colon) != m_accounts.at(p))
                continue;
            for (const QString &part : entry.mid(colon + 1).split(QLatin1Char('/'))) {
                if (part.isEmpty())
                    continue;
                bool ok = false;
                unsigned int k = part.toUInt(&ok);
                if (!ok)
                    k = 0;
                const int index = 6 * p + int(k);
                // A kind above 5 would land in the next account's slots: kind 7 of account 0 is
                // index 7, which is account 1, kind 1. A saved kind 4 or 5 is also dropped when
                // the account has no such button.
                if (k > 5 || !m_optionButtons.contains(index))
                    continue;
                m_optionStates[index] = true;
                setUserOptionButtonState(unsigned(index), true, accountKindOfButton(index + 1));
            }
        }
    }
}

void FileDownloadForm::saveUserOptions()
{
    QStringList entries;
    VexBusinessData *store = VexBusinessData::GetInstance();
    for (int p = 0; p < m_accounts.size(); ++p) {
        const int last = store->GetFundAccountType(m_accounts.at(p)) == TSFundAccountType_CREDIT ? 5 : 3;
        QStringList selected;
        for (int k = 0; k <= last; ++k) {
            if (m_optionStates.value(6 * p + k, false))
                selected.append(QString::number(k));
        }
        // An account with nothing selected is saved as "1001:"; the loader skips the empty part
        // after the colon.
        entries.append(m_accounts.at(p) + QLatin1Char(':') + selected.join(QLatin1Char('/')));
    }
    saveToConfig(QStringLiteral("user_option"), entries.join(QLatin1Char(';')));
}

// Tells the service to write nothing more, with an all-false entry per account. m_optionStates is
// left alone, so the buttons keep their choice for the next start. Several buttons of one account
// simply set the same entry again.
void FileDownloadForm::clearAccountOptions()
{
    AccountOptions options;
    for (auto it = m_optionStates.constBegin(); it != m_optionStates.constEnd(); ++it)
        options.insert(m_accounts.value(it.key() / 6), FundAccountOptionData());
    emit signalAccountOptionChanged(options);
}

void FileDownloadForm::on_pushButton_browse_clicked()
{
    if (isRunning()) {
        warn(kLocked);
        return;
    }
    const QString dir = QFileDialog::getExistingDirectory(nullptr, QString(), QString(), QFileDialog::ShowDirsOnly);
    // A cancelled dialog returns an empty text, and the former directory stays.
    if (!dir.isEmpty())
        m_dir->setText(dir);
}

void FileDownloadForm::slotAutoDownloadIsChecked(bool isChecked)
{
    if (isChecked) {
        // A download already running is left as it is and not marked as started from here.
        if (!isRunning()) {
            on_pushButton_start_clicked();
            m_autoStarted = true;
        }
        return;
    }
    // Ends only a run that this slot began; one the user started by hand before goes on.
    if (isRunning() && m_autoStarted)
        on_pushButton_start_clicked();
    m_autoStarted = false;
}

// One slot for both directions: the button text decides whether the click stops or starts. The
// start checks run before the text changes, so a refused start leaves the page stopped.
void FileDownloadForm::on_pushButton_start_clicked()
{
    const bool running = isRunning();
    if (!running && m_start->text() != kStopped) {
        qDebug() << "pushButton_start text error";
        return;
    }
    if (running) {
        // Stopping needs no directory or interval: a vanished directory must never keep a download running.
        m_start->setText(kStopped);
        clearAccountOptions();
        return;
    }
    if (m_dir->text().isEmpty()) {
        warn(QStringLiteral("请选择下载目录!"));
        return;
    }
    // Saved before the remaining checks, so the algo choice is kept even when the start is refused
    // below.
    saveToConfig(QStringLiteral("algo_status_download"),
        m_algo->isChecked() ? QStringLiteral("true") : QStringLiteral("false"));
    // isHidden is true only after an explicit hide, so this also works while the page itself is
    // not on screen; isVisible would be false then.
    const bool algoFlag = !m_algo->isHidden() && m_algo->isChecked();
    const bool anySelected
        = std::any_of(m_optionStates.cbegin(), m_optionStates.cend(), [](bool selected) { return selected; });
    // The algo box alone is enough to start, with no account button selected.
    if (!anySelected && !algoFlag) {
        warn(QStringLiteral("请配置需下载的账号信息!"));
        return;
    }
    // Tested again at each start, because the directory may have been removed since it was chosen.
    if (!QFileInfo(m_dir->text()).isDir()) {
        warn(QStringLiteral("目录不存在!"));
        return;
    }
    const unsigned int interval = intervalOf(m_refresh->text());
    if (!intervalInRange(interval)) {
        warn(kBadInterval);
        return;
    }
    // From here on isRunning is true, and the page refuses changes.
    m_start->setText(kRunning);
    saveToConfig(QStringLiteral("download_dir"), m_dir->text());
    saveToConfig(QStringLiteral("refresh_time"), m_refresh->text());
    saveUserOptions();
    // Directory and interval are handed over before the options are signalled, so they are in
    // place when the service acts on those.
    m_service->setDownloadDir(m_dir->text());
    m_service->setOrderExcutionRefreshTime(interval);
    AccountOptions options;
    for (auto it = m_optionStates.constBegin(); it != m_optionStates.constEnd(); ++it) {
        // The first button of an account creates an all-false entry and the others fill in their
        // own flag. Index 8, for instance, is account 1, kind 2, and sets bOrder there.
        FundAccountOptionData &entry = options[m_accounts.value(it.key() / 6)];
        // The single algo box applies to every account, so each button of an account writes the
        // same value.
        entry.bAlgoStatus = algoFlag;
        switch (it.key() % 6) {
        case 0:
            entry.bFund = it.value();
            break;
        case 1:
            entry.bPosition = it.value();
            break;
        case 2:
            entry.bOrder = it.value();
            break;
        case 3:
            entry.bExecution = it.value();
            break;
        case 4:
            entry.bContract = it.value();
            break;
        default:
            entry.bQuota = it.value();
            break;
        }
    }
    emit signalAccountOptionChanged(options);
}

void FileDownloadForm::on_refreshTimeEdittingFinished()
{
    // Warns without correcting the text; start makes the same test and refuses to run with it.
    if (!intervalInRange(intervalOf(m_refresh->text())))
        warn(kBadInterval);
}

void FileDownloadForm::onParaChanged()
{
    // The new text stays in the field, but the service goes on with the values it was given at
    // start.
    if (isRunning())
        warn(kLocked);
}

void FileDownloadForm::on_checkBox_algoStatus_clicked()
{
    if (!isRunning())
        return;
    // clicked arrives after the box has already switched, so switching once more restores it.
    // setChecked does not emit clicked, so this slot is not entered again.
    m_algo->setChecked(!m_algo->isChecked());
    warn(kLocked);
}

bool FileDownloadForm::eventFilter(QObject *watched, QEvent *event)
{
    // Swallows the mouse press while running, so the interval field can't be entered with it, and
    // moves the focus to the button that stops the download.
    if (watched == m_refresh && event->type() == QEvent::MouseButtonPress && isRunning()) {
        warn(QStringLiteral("启动后不可重新配置，请先停止!"));
        m_start->setFocusPolicy(Qt::StrongFocus);
        m_start->setFocus(Qt::MouseFocusReason);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The group is built from the login name, so each user has own settings in the same file. A
// missing key gives an empty text, which the callers treat as not set.
QString FileDownloadForm::getFromConfig(const QString &key) const
{
    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    const QString group = settingsGroupName(QStringLiteral("file_download_"),
        QString::fromUtf8(VexBusinessData::GetInstance()->GetLoginAccount().UserName));
    settings.beginGroup(group);
    const QString value = settings.value(key).toString();
    settings.endGroup();
    qDebug().noquote() << group << key << value;
    return value;
}

void FileDownloadForm::saveToConfig(const QString &key, const QString &value) const
{
    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    // Must be the same group as in getFromConfig, or the value would not be found again.
    const QString group = settingsGroupName(QStringLiteral("file_download_"),
        QString::fromUtf8(VexBusinessData::GetInstance()->GetLoginAccount().UserName));
    settings.beginGroup(group);
    settings.setValue(key, value);
    settings.endGroup();
    qDebug().noquote() << group << key << value;
}

void FileDownloadForm::initCountChart()
{
    m_chart->setBackground(QBrush(QColor(skin("widget_BarChart"))));
    QSharedPointer<QCPAxisTickerText> ticker(new QCPAxisTickerText);
    const char *labels[] = { "", "9时", "9:30时", "10时", "10:30时", "11时", "11:30时", "12时", "12:30时", "13时",
        "13:30时", "14时", "14:30时", "15时" };
    // The axis counts minutes from 08:30 with a mark every half hour: 30 is 9:00, 60 is 9:30 and
    // 390 is 15:00. The loop bound has to match the number of labels.
    for (int i = 0; i < 14; ++i) {
        ticker->addTick(30 * i, QString::fromUtf8(labels[i]));
        qDebug() << "coorTicks:" << 30 * i;
    }
    m_chart->xAxis->setTicker(ticker);
    const QColor axis(skin("FileDownloadForm_zuobiao"));
    const QPen axisPen(axis, 1, Qt::SolidLine);
    QFont font(QStringLiteral("微软雅黑"));
    font.setPixelSize(14);
    font.setWeight(QFont::Normal);
    for (QCPAxis *a : { m_chart->xAxis, m_chart->yAxis }) {
        a->setSubTicks(false);
        a->setTickLength(0, 0);
        a->setBasePen(axisPen);
        a->grid()->setPen(axisPen);
        a->grid()->setVisible(true);
        a->setTickPen(QPen(axis));
        a->setTickLabelColor(QColor(skin("FileDownloadForm_zuobiaoxi")));
        a->setTickLabelFont(font);
        a->setTickLabelPadding(10);
    }
    m_chart->xAxis->setRange(0, 420);
    // The first graph added is number 0 and shows orders, the second is number 1 and shows
    // executions. The slots below use these fixed numbers.
    m_chart->addGraph();
    m_chart->graph(0)->setPen(QPen(QColor(QStringLiteral("#E68E50")), 2));
    m_chart->addGraph();
    m_chart->graph(1)->setPen(QPen(QColor(QStringLiteral("#508EE6")), 2));
    m_chart->graph(0)->rescaleAxes();
    // With true the axes may only grow, so fitting the second graph does not cut off the first.
    m_chart->graph(1)->rescaleAxes(true);
    // Set again because rescaling may have changed it; the empty chart is to show the whole day.
    m_chart->xAxis->setRange(0, 420);
    m_chart->setContentsMargins(10, 10, 10, 10);
}

// Draws one point per minute. Minutes missing from the map stay 0, so the line falls to the axis
// there instead of bridging the gap.
void FileDownloadForm::fillGraph(int graph, const QMap<int, int> &counts)
{
    QVector<double> x(420);
    QVector<double> y(420, 0.0);
    for (int i = 0; i < 420; ++i)
        x[i] = i;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        // Minutes outside the window, such as -10 for 08:20, would fall outside the vector and are
        // dropped.
        if (it.key() >= 0 && it.key() < 420)
            y[it.key()] = it.value();
    }
    // true tells the chart that the keys are already sorted, which holds because x rises by one at
    // each step.
    m_chart->graph(graph)->setData(x, y, true);
}

void FileDownloadForm::onOrderNumData(MinuteCounts mapData)
{
    // A report without the account on show leaves the curve as it is.
    if (!mapData.contains(m_chartAccount)) {
        qDebug().noquote() << Q_FUNC_INFO << "map order data error!";
        return;
    }
    fillGraph(0, mapData.value(m_chartAccount));
    m_chart->replot(QCustomPlot::rpRefreshHint);
    // Orders set the range afresh, then executions may only widen it, so the axes cover both.
    m_chart->graph(0)->rescaleAxes();
    m_chart->graph(1)->rescaleAxes(true);
}

void FileDownloadForm::onDealNumData(MinuteCounts mapData)
{
    if (!mapData.contains(m_chartAccount)) {
        qDebug().noquote() << Q_FUNC_INFO << "map order data error!";
        return;
    }
    // Executions go to graph 1; otherwise this works as onOrderNumData does.
    fillGraph(1, mapData.value(m_chartAccount));
    m_chart->replot(QCustomPlot::rpRefreshHint);
    m_chart->graph(0)->rescaleAxes();
    m_chart->graph(1)->rescaleAxes(true);
}

void FileDownloadForm::onComboBox_fundAccountCurrentIndexChanged(const QString &strAccount)
{
    m_chartAccount = strAccount;
    // Asks the service directly instead of waiting for its next signal, so the newly chosen
    // account is drawn at once.
    const QMap<int, int> orders = m_service->getOrderNumData(strAccount);
    const QMap<int, int> deals = m_service->getDealNumData(strAccount);
    fillGraph(0, orders);
    fillGraph(1, deals);
    m_chart->replot(QCustomPlot::rpRefreshHint);
    // An account without any counts leaves the axes as they were; otherwise they only grow.
    if (!orders.isEmpty() || !deals.isEmpty()) {
        m_chart->graph(0)->rescaleAxes(true);
        m_chart->graph(1)->rescaleAxes(true);
    }
}

// Moves the accounts of the report to the top of the table and takes over their new times.
void FileDownloadForm::onAccountTimeInfoRefreshed(AccountUpdateTimes times)
{
    if (times.isEmpty())
        return;
    // Runs backwards because each row is put in front: with rows B, A, C and a report for A and C,
    // C moves up first, then A, which gives A, C, B.
    for (auto it = times.constEnd(); it != times.constBegin();) {
        --it;
        AccountTimeRow row;
        bool found = false;
        for (int i = 0; i < m_rows.size(); ++i) {
            if (m_rows.at(i).fundAccount == it.key()) {
                row = m_rows.takeAt(i);
                found = true;
                break;
            }
        }
        // An account the table does not know is logged and gets a row of its own.
        if (!found) {
            qDebug().noquote() << Q_FUNC_INFO << "table time info refresh error!";
            row.fundAccount = it.key();
        }
        const AccountInfoUpdateTime &t = it.value();
        // A null time means the file was not written since the last report, so the time already
        // shown stays.
        if (t.fundTime.isValid())
            row.fundTime = t.fundTime;
        if (t.positionTime.isValid())
            row.positionTime = t.positionTime;
        if (t.orderTime.isValid())
            row.orderTime = t.orderTime;
        if (t.executionTime.isValid())
            row.executionTime = t.executionTime;
        if (t.contractTime.isValid())
            row.contractTime = t.contractTime;
        if (t.quotaTime.isValid())
            row.quotaTime = t.quotaTime;
        // One label serves all accounts, so the last valid time handled in this loop is the one
        // that remains.
        if (t.algoStatusTime.isValid() && !m_algoTime->isHidden())
            m_algoTime->setText(t.algoStatusTime.toString(QStringLiteral("hh:mm:ss:zzz")));
        m_rows.prepend(row);
    }
    m_model->setAccountTimeRows(m_rows);
    if (!m_table->model())
        m_table->setModel(m_model);
}

} // namespace filebasket

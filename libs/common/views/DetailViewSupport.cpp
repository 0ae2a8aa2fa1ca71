/*
 * Implements the shared machinery of the detail views: key and cell texts, CSV export, the
 * worker's task queue, the hub link and the page form. A hub signal passes through HubLink's gate
 * to a callback, and DetailTableModel's slots turn changes into tasks for DetailModelWorker. The
 * worker thread takes these tasks in order and hands them to the derived runTask. Two locks matter
 * here: the worker's mutex guards its queue and is free while a task runs, whereas the gate's
 * mutex is held throughout a callback.
 */
#include "DetailViewSupport.h"

#include <AbstractFilter.h>
#include <HVHorizontalHeaderView.h>
#include <HVTableView.h>
#include <SkinChangeInterface.h>
#include <TransationBackstage.h>
#include <VexBusinessData.h>
#include <VexCommonMetaTypes.h>

#include <QAbstractItemDelegate>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMutexLocker>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QTextStream>
#include <QThreadPool>
#include <QVBoxLayout>

namespace DetailView {

// Works from the right, with end marking where the unread part stops. With parts 3, "a|b|1|2"
// yields "2", then "1", and the rest "a|b" becomes the first field.
QStringList splitKey(const QString &key, int parts)
{
    QStringList out;
    int end = key.size();
    for (int i = 0; i < parts - 1; ++i) {
        const int bar = key.lastIndexOf(QLatin1Char('|'), end - 1);
        // When end is 0 the search above starts at -1, which Qt takes as the last character, so it
        // could find a bar already used. "|1" with parts 3 is rejected this way.
        if (bar < 0 || end == 0)
            return {};
        const QString field = key.mid(bar + 1, end - bar - 1);
        if (field.isEmpty())
            return {};
        out.prepend(field);
        end = bar;
    }
    out.prepend(key.left(end));
    return out;
}

// Zero padding makes text order equal time order: 93005123 becomes "093005123", which sorts before
// "101500000".
QString timeKey(qint32 hhmmssmmm)
{
    return QStringLiteral("%1").arg(hhmmssmmm, 9, 10, QLatin1Char('0'));
}

// The padding fixes the digit positions, so 93005123 reads "09:30:05"; the milliseconds are
// dropped.
QString timeText(qint32 hhmmssmmm)
{
    const QString padded = timeKey(hhmmssmmm);
    return padded.mid(0, 2) + QLatin1Char(':') + padded.mid(2, 2) + QLatin1Char(':') + padded.mid(4, 2);
}

// A NaN is shown as "0.000".
QString price3(double value)
{
    if (qIsNaN(value))
        value = 0;
    return QString::asprintf("%.3f", value);
}

QString fixed(double value, int decimals)
{
    if (qIsNaN(value))
        value = 0;
    return QString::number(value, 'f', decimals);
}

QColor skinColor(const char *key)
{
    return QColor(SkinChangeInterface::getInstance()->getSkinValue(QLatin1String(key)));
}

// The length is bounded by size, so a field filled to its last byte needs no terminator.
QString securityKey(const char *code, std::size_t size, int market)
{
    return QStringLiteral("%1.%2").arg(QString::fromUtf8(code, int(qstrnlen(code, size)))).arg(market);
}

// Lookups run from the most direct to the last resort, and name is written only on success, so the
// caller's text survives a false result.
bool securityName(const QString &code, int market, QString &name)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    TSMdcSecurityInfoField info {};
    QString key = QStringLiteral("%1.%2").arg(code).arg(market);
    if (store->GetSecurityInfoByID(key, info)) {
        name = utf8(info.StockName);
        return true;
    }
    const QString related = store->GetEtfBuyAndSellSecurityInfo(code);
    key = QStringLiteral("%1.%2").arg(related).arg(market);
    if (!related.isEmpty()) {
        // Clears whatever the failed first lookup may have left in the record.
        info = TSMdcSecurityInfoField {};
        if (store->GetSecurityInfoByID(key, info)) {
            name = utf8(info.StockName);
            return true;
        }
    }
    QCIssue issue {};
    if (store->GetIssueContantsBySymbol(key, issue)) {
        name = utf8(issue.Symbol);
        return true;
    }
    return false;
}

QString accountKindText(const QString &fundAccount)
{
    switch (int(VexBusinessData::GetInstance()->GetFundAccountType(fundAccount))) {
    case 0:
        return QStringLiteral("现货账户");
    case 7:
        return QStringLiteral("信用账户");
    default:
        return QStringLiteral("未知");
    }
}

// Both fields are overwritten on each call; a missing key reads as an empty string, which accepts
// everything.
void AccountCodeConditions::read(const QVariantMap &conditions)
{
    fundAccount = conditions.value(QStringLiteral("fundAccount")).toString();
    securityCode = conditions.value(QStringLiteral("securityCode")).toString();
}

bool AccountCodeConditions::accepts(const QString &account, const QString &code) const
{
    return (fundAccount.isEmpty() || fundAccount == account) && (securityCode.isEmpty() || code.contains(securityCode));
}

// The order of the steps matters: numbers leave first, then the apostrophe is added, then the
// quoting wraps the result. The text =a,"b" becomes '=a,"b" and finally "'=a,""b""".
QString csvField(const QString &text)
{
    // Tested before the sign check, so "-1.5" and "+3%" stay numbers and get no apostrophe.
    // "1,234" does not match and ends up quoted.
    static const QRegularExpression number(QStringLiteral("^[+-]?\\d+(\\.\\d+)?%?$"));
    if (number.match(text).hasMatch())
        return text;
    QString out = text;
    // The "--" of an empty figure is no formula.
    static const QRegularExpression dashes(QStringLiteral("^-+$"));
    if (!out.isEmpty() && !dashes.match(out).hasMatch()) {
        const QChar first = out.at(0);
        if (first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-')
            || first == QLatin1Char('@') || first == QLatin1Char('\t') || first == QLatin1Char('\r'))
            out.prepend(QLatin1Char('\''));
    }
    if (out.contains(QLatin1Char(',')) || out.contains(QLatin1Char('"')) || out.contains(QLatin1Char('\n'))
        || out.contains(QLatin1Char('\r'))) {
        // Inner quotes are doubled before the outer pair is added, otherwise the outer pair would
        // be doubled too.
        out.replace(QLatin1String("\""), QLatin1String("\"\""));
        out = QLatin1Char('"') + out + QLatin1Char('"');
    }
    return out;
}

// Builds the whole text in memory, then writes it in one go. With numberRows on, each line gains a
// leading number, so headers must already hold a title for that column.
bool writeExport(const QString &fileName, const QStringList &headers, int rows,
    const std::function<bool(int row, QStringList &texts)> &readRow, bool byteOrderMark, bool numberRows)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QStringList line;
    for (const QString &header : headers)
        line << csvField(header);
    QString out = line.join(QLatin1Char(',')) + QLatin1Char('\n');
    QStringList texts;
    for (int j = 0; j < rows; ++j) {
        texts.clear();
        // A skipped row still uses up its number: if row 1 of 3 is left out, the lines are
        // numbered 1 and 3.
        if (!readRow(j, texts))
            continue;
        line.clear();
        if (numberRows)
            line << QString::number(j + 1);
        for (const QString &text : qAsConst(texts))
            line << csvField(text);
        out += line.join(QLatin1Char(','));
        if (j != rows - 1)
            out += QLatin1Char('\n');
    }
    QTextStream stream(&file);
    // Codec and byte order mark must be set before the first output, because the mark is written
    // at the start of the stream.
    stream.setCodec("UTF-8");
    stream.setGenerateByteOrderMark(byteOrderMark);
    stream << out;
    stream.flush();
    // commit puts the new file in place. If the stream failed it is not called, and QSaveFile
    // discards the temporary data, leaving an existing file untouched.
    return stream.status() == QTextStream::Ok && file.commit();
}

// Returns without waiting for the work, which must therefore own or keep alive everything it uses.
void startElsewhere(std::function<void()> work)
{
    QThreadPool::globalInstance()->start(std::move(work));
}

QString defaultExportPath(const QString &prefix)
{
    // The three-argument form of arg replaces all markers in one pass, so a "%1" inside the path
    // or prefix is not expanded. The stamp resolves to seconds, so two calls within one second
    // propose the same name.
    return QStringLiteral("%1/%2_%3.csv")
        .arg(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), prefix,
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss")));
}

// ---- Worker -----------------------------------------------------------------------------------------------------

DetailModelWorker::DetailModelWorker(AbstractFilter *filter, int firstDelayMsec)
    : filter(filter)
    , firstDelayMsec(firstDelayMsec)
{
}

// By now the derived part is gone and runTask with it, which is why derived classes must stop the
// thread earlier. This call then finds it finished and returns.
DetailModelWorker::~DetailModelWorker()
{
    stop();
}

void DetailModelWorker::stop()
{
    {
        // The lock ends before wait(), because run() needs the mutex again after its task; holding
        // it here would deadlock. Tasks still queued are dropped. Never call stop() from the
        // worker thread itself.
        QMutexLocker locker(&mutex);
        running = false;
        wake.wakeAll();
    }
    wait();
}

// taskTypes and taskParams are parallel lists, so both change together under the lock. A replacing
// task goes to the back: Reload, 7 plus a new Reload becomes 7, Reload. A task already running has
// left the queue and is not affected.
void DetailModelWorker::addTask(int type, QVariantMap params)
{
    QMutexLocker locker(&mutex);
    if (type == Reload || type == Conditions || type == Sort) {
        // Walking backwards keeps the indexes still to be visited valid after a removal.
        for (int i = taskTypes.size() - 1; i >= 0; --i) {
            if (taskTypes.at(i) == type) {
                taskTypes.removeAt(i);
                taskParams.removeAt(i);
            }
        }
    }
    taskTypes.append(type);
    taskParams.append(params);
    wake.wakeAll();
}

// Also cancels the start delay. The wake makes a sleeping loop work out its due time again with
// the new values.
void DetailModelWorker::setPaceInterval(int msec)
{
    QMutexLocker locker(&mutex);
    paceMsec = msec;
    firstDelayMsec = 0;
    wake.wakeAll();
}

// Counts waiting tasks only, not the one being run.
int DetailModelWorker::pendingTasks()
{
    QMutexLocker locker(&mutex);
    return taskTypes.size();
}

void DetailModelWorker::run()
{
    QMutexLocker locker(&mutex);
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    // Pretends a task started one interval ago, so the first one waits only for firstDelayMsec.
    qint64 lastStart = started - paceMsec;
    while (running) {
        if (taskTypes.isEmpty()) {
            wake.wait(&mutex);
            continue;
        }
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // With a pace of 200 and the last start at 1000, a task queued at 1050 waits 150 ms, until
        // 1200.
        const qint64 due = std::max(lastStart + paceMsec, started + firstDelayMsec);
        // The second test covers a system clock set back: a time before lastStart runs the task at
        // once instead of waiting for the clock to catch up.
        if (now < due && now >= lastStart) {
            wake.wait(&mutex, static_cast<unsigned long>(due - now));
            // The wait can end early through a new task, a new pace or stop(), so the loop checks
            // everything again.
            continue;
        }
        lastStart = now;
        const int type = taskTypes.takeFirst();
        const QVariantMap params = taskParams.takeFirst();
        // Running unlocked lets addTask and stop() take the mutex during a long task. type and
        // params are local copies, so queue changes cannot touch them.
        locker.unlock();
        runTask(type, params);
        locker.relock();
    }
}

// ---- Model ------------------------------------------------------------------------------------------------------

void DetailTableModel::setFilterConditions(QVariantMap conditions)
{
    // The map is nested under the key "conditions", where runTask has to look for it. tasks must
    // have been set by the derived model before this call.
    tasks->addTask(DetailModelWorker::Conditions, { { QStringLiteral("conditions"), QVariant(conditions) } });
    emit beginLoad();
}

// beginLoad is emitted for every call, even when the queue folds several reloads into one, so
// listeners must not count on one task per signal.
void DetailTableModel::slotSourceDataChanged()
{
    tasks->addTask(DetailModelWorker::Reload, {});
    emit beginLoad();
}

// The type is ignored: any update reloads the source data.
void DetailTableModel::slotUpdateData(int)
{
    slotSourceDataChanged();
}

// ---- Hub link ---------------------------------------------------------------------------------------------------

struct HubLink::Gate
{
    QMutex mutex;
    // Null once close() has run.
    std::function<void()> callback;
    // Used outside the mutex by connectSignal and close(), so those two must be called from the
    // same thread.
    QList<QMetaObject::Connection> connections;
};

HubLink::HubLink(std::function<void()> callback)
    : m_gate(std::make_shared<Gate>())
{
    m_gate->callback = std::move(callback);
}

HubLink::~HubLink()
{
    close();
}

// Kind 3 makes two connections, so either signal triggers the callback. Any kind outside 0 to 3
// connects nothing.
void HubLink::connectByKind(TransationBackstage *hub, int api, Signal ordinary, Signal oms, Signal credit)
{
    if (api == 0 && ordinary)
        connectSignal(hub, ordinary);
    if ((api == 1 || api == 3) && oms)
        connectSignal(hub, oms);
    if ((api == 2 || api == 3) && credit)
        connectSignal(hub, credit);
}

void HubLink::connectSignal(TransationBackstage *hub, Signal signal)
{
    // The lambda holds its own reference to the gate, so a call still under way finds a valid
    // mutex even after the HubLink is gone.
    std::shared_ptr<Gate> gate = m_gate;
    m_gate->connections << QObject::connect(
        hub, signal, hub,
        [gate] {
            QMutexLocker locker(&gate->mutex);
            if (gate->callback)
                gate->callback();
        },
        Qt::DirectConnection);
}

// Disconnecting stops new calls, and taking the mutex waits for a running one. Clearing the
// callback covers a call that had started but not yet reached the lock. The callback must not call
// close() itself, since the mutex is not recursive.
void HubLink::close()
{
    for (const QMetaObject::Connection &connection : qAsConst(m_gate->connections))
        QObject::disconnect(connection);
    m_gate->connections.clear();
    QMutexLocker locker(&m_gate->mutex);
    m_gate->callback = nullptr;
}

// ---- Form -------------------------------------------------------------------------------------------------------

void DetailForm::setup(
    QWidget *owner, const QString &objectName, const QSize &size, const QList<QPair<QString, QString>> &buttonList)
{
    // A name the owner already has is kept, so style rules or lookups that depend on it still
    // work.
    if (owner->objectName().isEmpty())
        owner->setObjectName(objectName);
    owner->resize(size);
    owner->setContextMenuPolicy(Qt::NoContextMenu);
    owner->setWindowTitle(QStringLiteral("Form"));
    auto *layout = new QVBoxLayout(owner);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *scroll = new QScrollArea(owner);
    scroll->setObjectName(QStringLiteral("scrollArea"));
    // Minimum and maximum height are equal, which fixes the strip at 46 pixels: a 26-pixel button
    // plus margins of 10 above and below.
    scroll->setMinimumSize(0, 46);
    scroll->setMaximumSize(16777215, 46);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto *contents = new QWidget();
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    contents->setGeometry(0, 0, size.width() - 2, 46);
    auto *contentsLayout = new QHBoxLayout(contents);
    contentsLayout->setObjectName(QStringLiteral("horizontalLayout"));
    contentsLayout->setContentsMargins(0, 0, 0, 0);
    auto *strip = new QWidget(contents);
    strip->setObjectName(QStringLiteral("widget"));
    strip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    strip->setContextMenuPolicy(Qt::NoContextMenu);
    topBar = new QHBoxLayout(strip);
    topBar->setObjectName(QStringLiteral("HLayoutTopBar"));
    topBar->setSpacing(20);
    topBar->setContentsMargins(10, 10, 10, 10);
    // The expanding spacer pushes the buttons to the right and gives way to whatever is inserted
    // before it.
    topBar->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    for (const auto &spec : buttonList) {
        auto *button = new QPushButton(spec.second, strip);
        button->setObjectName(spec.first);
        button->setFixedSize(58, 26);
        button->setContextMenuPolicy(Qt::NoContextMenu);
        topBar->addWidget(button);
        // Kept in the order of buttonList, so a page can address its buttons by index.
        buttons << button;
    }
    contentsLayout->addWidget(strip);
    // The scroll area takes ownership of contents, which was created without a parent.
    scroll->setWidget(contents);
    layout->addWidget(scroll);

    table = new HVTableView(owner);
    table->setObjectName(QStringLiteral("tableViewTransation"));
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    table->setWordWrap(false);
    layout->addWidget(table);
}

// The view adopts the header as its child but does not own the delegate, so whoever created the
// delegate must delete it.
void styleTable(HVTableView *table, HVHorizontalHeaderView *header, QAbstractItemDelegate *delegate)
{
    table->setItemDelegate(delegate);
    table->setHorizontalHeader(header);
    header->setSortIndicatorShown(false);
    header->setStretchLastSection(true);
    table->verticalHeader()->hide();
    table->setShowGrid(false);
    table->setAlternatingRowColors(true);
}

void setColumnWidths(HVTableView *table, const QVector<int> &widths)
{
    // Without a model there are no columns and nothing is set, so the model has to be in place
    // first. Five widths on a three-column model set three.
    const int columns = table->model() ? table->model()->columnCount() : 0;
    for (int column = 0; column < columns && column < widths.size(); ++column)
        table->setColumnWidth(column, widths.at(column));
}

// An unsortable column leaves the rows in their present order, because the model is not called.
void sortByHeader(QHeaderView *header, QAbstractItemModel *model, bool sortable, int column)
{
    if (!sortable) {
        header->setSortIndicatorShown(false);
        return;
    }
    header->setSortIndicatorShown(true);
    // The order is used as the header reports it; nothing here flips it between clicks.
    const Qt::SortOrder order = header->sortIndicatorOrder();
    header->setSortIndicator(column, order);
    model->sort(column, order);
}

// The count appears only in the success text and is ignored on failure.
QPair<QString, QString> exportResultText(bool success, int count)
{
    if (success)
        return { QStringLiteral("导出成功！"), QStringLiteral("已导出%1条数据！").arg(count) };
    return { QStringLiteral("导出失败！"), QStringLiteral("无法生成文件！") };
}

} // namespace DetailView

AccountCodeFilter::AccountCodeFilter(int api, QObject *parent)
    : AbstractFilter(api, parent)
{
    // The stored records travel to the filter in QVariants.
    VexCommon::registerMetaTypes();
}

// Replaces both conditions together; the two getters below report the new values, with an empty
// text meaning no restriction.
void AccountCodeFilter::setFilterConditions(const QVariantMap &conditions)
{
    accepted.read(conditions);
}

QString AccountCodeFilter::currentFundAccount() const
{
    return accepted.fundAccount;
}

QString AccountCodeFilter::currentSecurityCode() const
{
    return accepted.securityCode;
}

#pragma once

// Pieces the order, execution and position views share: the paced task worker of their models, the guarded
// link from the hub's change signals, the one parser of row keys, cell texts and colours, the CSV field rule
// and the page form with its top bar.

#include "VexCommonGlobal.h"

#include <AbstractFilter.h>
#include <TradeRecords.h>

#include <RecordTextQt.h>

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariantMap>
#include <QVector>
#include <QWaitCondition>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>

class AbstractFilter;
class HVHorizontalHeaderView;
class HVTableView;
class QAbstractItemDelegate;
class QAbstractItemModel;
class QHBoxLayout;
class QHeaderView;
class QPushButton;
class QWidget;
class TransationBackstage;

namespace DetailView {

// Text of a zero-terminated character array of a gateway record.
template <std::size_t N> QString utf8(const char (&field)[N])
{
    return RecordText::toQString(field);
}
template <std::size_t N> QString latin1(const char (&field)[N])
{
    return RecordText::toLatin1String(field);
}
// Copies at most `limit` bytes (and never more than the field holds, less its terminator), zero-filling the rest.
template <std::size_t N> void setText(char (&field)[N], const QByteArray &text, std::size_t limit = N - 1)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.constData(), std::min({ limit, N - 1, std::size_t(text.size()) }));
}

// Splits a row key into `parts` fields at "|", taking the fields from the right: the first field (the sort
// prefix) keeps any "|" of its own and may be empty (a product name that holds "|" or no product name at all),
// the others must not be empty. An empty list when the key has too few fields.
QStringList splitKey(const QString &key, int parts);

// "hh:mm:ss" of a time of day written as the decimal number HHMMSSmmm.
QString timeText(qint32 hhmmssmmm);
// The decimal time padded to nine characters, the sort prefix of the time keys.
QString timeKey(qint32 hhmmssmmm);
QString price3(double value);
QString fixed(double value, int decimals);
QColor skinColor(const char *key);
// "code.market" in decimal, the key of security information, quotes and positions.
QString securityKey(const char *code, std::size_t size, int market);
// The security name through the security information, the ETF buy/sell pair, then the issue constants;
// false when none of them knows the security.
bool securityName(const QString &code, int market, QString &name);
// "现货账户", "信用账户" or "未知" by the account's kind in the store.
QString accountKindText(const QString &fundAccount);

// The conditions every detail filter has: "fundAccount" (exact, empty for all) and "securityCode" (a part of the
// code, empty for all).
struct AccountCodeConditions
{
    QString fundAccount;
    QString securityCode;

    void read(const QVariantMap &conditions);
    bool accepts(const QString &account, const QString &code) const;
};

// One CSV field: a number (sign, digits, decimals, an optional "%") is written as it stands; a text that a
// spreadsheet would take for a formula ("=", "+", "-", "@", tab or carriage return first) gets a leading "'";
// a run of dashes (the "--" of an empty figure) stays as it is; a field holding a separator, a quote or a line break is
// quoted, with its quotes doubled.
VEXCOMMON_EXPORT QString csvField(const QString &text);

// Writes the export of a view through a save file, so that the file is replaced whole or not at all: a line of
// `headers`, then for each row j < `rows` (in view order) a line of its number j + 1 (unless `numberRows` is
// false, for a page whose texts carry their own row number) and the texts `readRow` fills in; a row it returns
// false for is left out. UTF-8, with a byte order mark when asked; false when the file cannot be written.
VEXCOMMON_EXPORT bool writeExport(const QString &fileName, const QStringList &headers, int rows,
    const std::function<bool(int row, QStringList &texts)> &readRow, bool byteOrderMark, bool numberRows = true);

// The paced task queue of a detail model's worker. A newer reload, conditions or sort task replaces a waiting
// one of the same type; other types are never dropped. At most one task starts per pacing interval, so bursts
// of change signals cost one reload. The queue stays open while a task runs: the GUI and the hub never wait for
// a reload or an export.
class VEXCOMMON_EXPORT DetailModelWorker : public QThread
{
    Q_OBJECT

public:
    enum { Reload = 1, Conditions = 2, Sort = 3 };

    // `firstDelayMsec`: no task starts earlier than this after start().
    explicit DetailModelWorker(AbstractFilter *filter, int firstDelayMsec = 0);
    ~DetailModelWorker() override;

    void addTask(int type, QVariantMap params);
    void setPaceInterval(int msec);
    int pendingTasks();
    // Clears the loop flag, wakes the loop and waits until the running task has finished. Derived workers call
    // it in their destructors, before their own members go.
    void stop();

protected:
    void run() override;
    virtual void runTask(int type, const QVariantMap &params) = 0;

    AbstractFilter *filter;

private:
    QList<int> taskTypes;
    QList<QVariantMap> taskParams;
    QMutex mutex;
    QWaitCondition wake;
    bool running = true;
    int paceMsec = 200;
    int firstDelayMsec;
};

// What the detail models share: the load and export signals, and the tasks that new conditions and changed hub
// data queue on the worker (a derived model sets `tasks` once its worker exists).
class VEXCOMMON_EXPORT DetailTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    void setFilterConditions(QVariantMap conditions);

signals:
    void beginLoad();
    void endLoad();
    void recordResult(bool success, int count);

public slots:
    void slotSourceDataChanged();
    void slotUpdateData(int type);

protected:
    using QAbstractTableModel::QAbstractTableModel;

    DetailModelWorker *tasks = nullptr;
};

// Direct connections from the hub's change signals (emitted on the hub's update threads) to a model. The
// callback runs under a gate that close() shuts, waiting for a call under way: after close() the hub reaches
// nothing of the model, which may then free its worker.
class VEXCOMMON_EXPORT HubLink
{
public:
    explicit HubLink(std::function<void()> callback);
    ~HubLink();

    using Signal = void (TransationBackstage::*)();

    void connectSignal(TransationBackstage *hub, Signal signal);
    // The signals of a view by its kind: 0 the ordinary one, 1 the OMS one, 2 the credit one, 3 both the OMS and
    // the credit ones. A null signal is left out.
    void connectByKind(TransationBackstage *hub, int api, Signal ordinary, Signal oms, Signal credit);
    void close();

private:
    struct Gate;
    std::shared_ptr<Gate> m_gate;
};

// The page form of the three views: a 46-pixel top strip ("HLayoutTopBar": the filter bar is inserted at index 0,
// then a spacer and the buttons) over the table "tableViewTransation".
struct DetailForm
{
    HVTableView *table = nullptr;
    QHBoxLayout *topBar = nullptr;
    QList<QPushButton *> buttons;

    // `buttons`: (object name, text) pairs, each 58 x 26.
    void setup(
        QWidget *owner, const QString &objectName, const QSize &size, const QList<QPair<QString, QString>> &buttons);
};

// The table look the three views share: the given delegate and header (its sort indicator hidden until a column
// is sorted, the last section stretched), no row header, no grid, alternating rows.
void styleTable(HVTableView *table, HVHorizontalHeaderView *header, QAbstractItemDelegate *delegate);
// Widths of the first columns, as many as the table's model and `widths` both have.
void setColumnWidths(HVTableView *table, const QVector<int> &widths);
// A click on a column title: a column the model sorts by gets the indicator and the sort in the header's order,
// any other column hides the indicator.
void sortByHeader(QHeaderView *header, QAbstractItemModel *model, bool sortable, int column);
// Title and text of the toast that reports an export.
QPair<QString, QString> exportResultText(bool success, int count);

// Drops the given containers on a pool thread: freeing the 100,000 keys of a replaced row list would stall the
// GUI thread for a good part of a frame.
template <typename... Values> void releaseElsewhere(Values &&...values)
{
    auto held = std::make_shared<std::tuple<std::decay_t<Values>...>>(std::forward<Values>(values)...);
    startElsewhere([held = std::move(held)]() mutable { held.reset(); });
}
VEXCOMMON_EXPORT void startElsewhere(std::function<void()> work);

// Default path of an export: the desktop folder and the local time stamp.
QString defaultExportPath(const QString &prefix);

} // namespace DetailView

// The row test of a view whose conditions start with "fundAccount" and "securityCode" (see AccountCodeConditions);
// a view with further conditions reads them in its own setFilterConditions after this one's.
class VEXCOMMON_EXPORT AccountCodeFilter : public AbstractFilter
{
    Q_OBJECT

public:
    explicit AccountCodeFilter(int api, QObject *parent = nullptr);

    void setFilterConditions(const QVariantMap &conditions) override;
    QString currentFundAccount() const override;
    QString currentSecurityCode() const override;

protected:
    DetailView::AccountCodeConditions accepted;
};

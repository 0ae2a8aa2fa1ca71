#pragma once

#include <QMutex>
#include <QString>
#include <QtGlobal>

#include <functional>

// Process-wide helpers: client sequence ids (order numbers, toast ids) and the number texts of the order dialogs.
class VexComUtils
{
public:
    // Milliseconds since local midnight; replaceable so that tests can drive the id clock.
    using MsecClock = std::function<qint64()>;

    static VexComUtils *GetInstance();

    // seed x 2^40 + millisecond x 2^12 + counter, modulo 2^64. Never repeats within a run.
    quint64 GetClientSeqID();
    void Init(int seed);
    // Seeds from a fund account text that may not fit 32 bits; false (seed unchanged) when it is no number.
    bool InitFromFundAccount(const QString &fundAccount);
    quint64 GetSeed();

    static QString addSpaceToIntStr(QString text, int groupSize);
    static QString addSpaceToDoubleStr(QString text, int groupSize);
    static QString convertQtyToChinese(qint64 qty);

    // An empty clock restores the wall clock.
    void setClock(MsecClock clock);

    static constexpr int kCounterBits = 12;
    static constexpr int kSeedShift = 40;
    static constexpr quint64 kCounterLimit = quint64(1) << kCounterBits;
    static constexpr qint64 kSeedMask = (qint64(1) << (64 - kSeedShift)) - 1;

protected:
    VexComUtils();
    ~VexComUtils();
    VexComUtils(const VexComUtils &) = delete;
    VexComUtils &operator=(const VexComUtils &) = delete;

private:
    static QString convertFourCharQtyToChinese(QString digits);
    static QString convertQCharToChinese(char digit);
    static qint64 wallClockMsecs();

    QMutex mutex;
    qint64 seed = 0;
    quint64 counter = 0;
    qint64 lastMsec = -1; // so that an id at midnight sharp still starts its counter at 0
    MsecClock clock;
};

#include "VexComUtils.h"

#include <QMutexLocker>
#include <QStringList>
#include <QTime>

#include <ctime>

VexComUtils::VexComUtils() = default;
VexComUtils::~VexComUtils() = default;

VexComUtils *VexComUtils::GetInstance()
{
    static VexComUtils instance;
    return &instance;
}

// Local milliseconds since midnight. localtime_r reads the time zone once per process, where QTime::currentTime
// has the C library look at the zone file again on every call: ids are drawn once per order line of a request
// file, and that look-up made them the slowest step of reading one.
qint64 VexComUtils::wallClockMsecs()
{
    timespec now {};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0)
        return 0;
    tm local {};
    if (!localtime_r(&now.tv_sec, &local))
        return 0;
    return (qint64(local.tm_hour) * 3600 + local.tm_min * 60 + qMin(local.tm_sec, 59)) * 1000 + now.tv_nsec / 1000000;
}

quint64 VexComUtils::GetClientSeqID()
{
    QMutexLocker locker(&mutex);
    const qint64 now = clock ? clock() : wallClockMsecs();
    // The ids are client order numbers: the millisecond never goes back (clock set back, midnight), and a full
    // per-millisecond counter carries into the next millisecond instead of colliding with its ids.
    if (now > lastMsec) {
        lastMsec = now;
        counter = 0;
    } else if (++counter >= kCounterLimit) {
        ++lastMsec;
        counter = 0;
    }
    return (quint64(seed) << kSeedShift) + (quint64(lastMsec) << kCounterBits) + counter;
}

void VexComUtils::Init(int value)
{
    QMutexLocker locker(&mutex);
    seed = value;
}

bool VexComUtils::InitFromFundAccount(const QString &fundAccount)
{
    bool ok = false;
    const QString text = fundAccount.trimmed();
    qint64 value = text.toLongLong(&ok);
    if (!ok) {
        // Accounts above 2^63 still have low bits worth keeping.
        const quint64 unsignedValue = text.toULongLong(&ok);
        value = qint64(unsignedValue & quint64(kSeedMask));
    }
    if (!ok)
        return false;
    QMutexLocker locker(&mutex);
    seed = value & kSeedMask;
    return true;
}

quint64 VexComUtils::GetSeed()
{
    QMutexLocker locker(&mutex);
    return quint64(seed);
}

void VexComUtils::setClock(MsecClock newClock)
{
    QMutexLocker locker(&mutex);
    clock = std::move(newClock);
}

QString VexComUtils::addSpaceToIntStr(QString text, int groupSize)
{
    if (text.isEmpty())
        return text;
    bool negative = false;
    if (text.startsWith(QLatin1Char('-'))) {
        negative = true;
        text.remove(0, 1);
    }
    if (groupSize >= 1 && text.size() > groupSize) {
        QStringList groups;
        int head = text.size() % groupSize;
        if (head == 0)
            head = groupSize;
        groups << text.left(head);
        for (int pos = head; pos < text.size(); pos += groupSize)
            groups << text.mid(pos, groupSize);
        text = groups.join(QLatin1Char(' '));
    }
    if (negative)
        text.prepend(QLatin1Char('-'));
    return text;
}

QString VexComUtils::addSpaceToDoubleStr(QString text, int groupSize)
{
    if (groupSize <= 0)
        return text;
    const QStringList pieces = text.split(QLatin1Char('.'), Qt::KeepEmptyParts, Qt::CaseSensitive);
    if (pieces.size() < 2)
        return addSpaceToIntStr(text, groupSize);
    return addSpaceToIntStr(pieces.at(0), groupSize) + QLatin1Char('.') + pieces.at(1);
}

QString VexComUtils::convertQCharToChinese(char digit)
{
    static const char16_t *const numerals[] = { u"零", u"一", u"二", u"三", u"四", u"五", u"六", u"七", u"八", u"九" };
    if (digit < '0' || digit > '9')
        return QString();
    return QString::fromUtf16(numerals[digit - '0']);
}

QString VexComUtils::convertFourCharQtyToChinese(QString digits)
{
    static const char16_t *const units[] = { u"", u"十", u"百", u"千" };
    const QString zero = QStringLiteral("零");
    QString result;
    bool zeroMark = false;
    const int count = qMin(digits.size(), 4);
    for (int position = 0; position < count; ++position) {
        const char digit = digits.at(digits.size() - 1 - position).toLatin1();
        if (position == 0) {
            if (digit == '0') {
                zeroMark = true;
                if (digits.size() == 1)
                    result = zero;
            } else {
                result = convertQCharToChinese(digit);
            }
        } else if (digit == '0') {
            if (!zeroMark) {
                zeroMark = true;
                result.prepend(zero);
            }
        } else {
            result.prepend(convertQCharToChinese(digit) + QString::fromUtf16(units[position]));
        }
    }
    return result;
}

QString VexComUtils::convertQtyToChinese(qint64 qty)
{
    // Above 10^16 a fifth group appears; it reads in 亿亿 so that no group loses its unit.
    static const char16_t *const groupUnits[] = { u"", u"万", u"亿", u"万亿", u"亿亿" };
    // A negative quantity reads as 负 and its magnitude; the unsigned type also covers the lowest qint64.
    const bool negative = qty < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(qty) : quint64(qty);
    const QString digits = QString::number(magnitude, 10);

    QStringList groups;
    int end = digits.size();
    while (end > 0) {
        const int start = qMax(0, end - 4);
        groups.prepend(digits.mid(start, end - start));
        end = start;
    }
    QString result;
    for (int i = 0; i < groups.size(); ++i) {
        const int groupIndex = groups.size() - 1 - i;
        const QString reading = convertFourCharQtyToChinese(groups.at(i));
        if (!reading.isEmpty())
            result += reading + QString::fromUtf16(groupUnits[groupIndex]);
    }
    if (negative)
        result.prepend(QStringLiteral("负"));
    return result;
}

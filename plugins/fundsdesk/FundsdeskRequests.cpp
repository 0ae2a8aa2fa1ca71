/*
 * Prepares what the desk sends and reads back the dates and times it receives. fillCommon fills
 * the part requests share, writing each text through setText so that it fits its fixed-size field,
 * and trySend turns an exception from the send into a message for the user. The date and time
 * readers parse plain digits themselves and leave other texts to Qt.
 */
#include "FundsdeskRequests.h"

#include <RecordText.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>
#include <VexComUtils.h>

#include <QTime>

#include <algorithm>
#include <cstring>
#include <exception>

namespace FundsdeskRequests {

QString newSeqId()
{
    return QString::number(VexComUtils::GetInstance()->GetClientSeqID());
}

QString userName()
{
    TSLoginParamField param {};
    VexBizLogic::GetInstance()->getUserParam(param);
    const QString name = QString::fromUtf8(param.UserName, int(strnlen(param.UserName, sizeof param.UserName)));
    // The name has been copied out by now; the record also holds the login's other data, so it is
    // blanked before the stack memory is reused.
    wipe(param);
    return name;
}

QString assetPropOf(const QString &fundAccount)
{
    switch (VexBusinessData::GetInstance()->GetFundAccountType(fundAccount)) {
    case TSFundAccountType_CREDIT:
        return QStringLiteral("7");
    case TSFundAccountType_SPOT:
        return QStringLiteral("0");
    default:
        return QString();
    }
}

void setText(char *member, std::size_t size, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // Clearing the whole field first supplies the terminator and removes earlier content. The size
    // must be at least 1, since size - 1 would wrap around at 0.
    std::memset(member, 0, size);
    // Cut on a character boundary: never leave half a UTF-8 sequence at the end.
    std::size_t length = std::min<std::size_t>(std::size_t(bytes.size()), size - 1);
    // Steps back while the first byte left out is a continuation byte. "银行" takes 6 bytes; in a
    // field of 5 the cut at 4 falls inside the second character and moves back to 3, keeping "银".
    // Text that fits is not shortened.
    while (length > 0 && length < std::size_t(bytes.size())
        && (static_cast<unsigned char>(bytes[int(length)]) & 0xC0) == 0x80)
        --length;
    std::memcpy(member, bytes.constData(), length);
}

void fillCommon(TSCommonRequestParamsField &common, const QString &fundAccount, const QString &seqId)
{
    setText(common.custId, fundAccount);
    setText(common.fundAccount, fundAccount);
    setText(common.clientFeatureCode, VexBizLogic::GetInstance()->getClientFeatureCode());
    setText(common.traderName, userName());
    setText(common.assetProp, assetPropOf(fundAccount));
    // With an empty id the field is left as the caller had it.
    if (!seqId.isEmpty())
        setText(common.clientSeqId, seqId);
}

QString trySend(const std::function<void()> &send)
{
    try {
        send();
        // An empty text means success. Only exceptions derived from std::exception are turned into
        // text; others pass through to the caller.
        return QString();
    } catch (const std::exception &error) {
        const QString what = QString::fromUtf8(error.what());
        if (what.contains(QLatin1String("not encrypted")))
            return QStringLiteral("连接未加密，不能发送密码");
        if (what.contains(QLatin1String("nullptr")))
            return QStringLiteral("交易连接不可用");
        return what;
    }
}

void wipe(void *data, std::size_t size)
{
    // Writes through a volatile pointer may not be dropped, whereas a plain memset on memory that
    // is not read again may be.
    volatile unsigned char *bytes = static_cast<volatile unsigned char *>(data);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = 0;
}

QString timeText(const QString &stored)
{
    // "93005123" is padded to "093005123", cut to "093005" and shown as "09:30:05"; the
    // milliseconds are dropped.
    const QTime time = timeOf(stored.rightJustified(9, QLatin1Char('0')).left(6), false);
    if (!time.isValid())
        return QString();
    const auto two = [](int value) { return QString::number(value).rightJustified(2, QLatin1Char('0')); };
    return two(time.hour()) + QLatin1Char(':') + two(time.minute()) + QLatin1Char(':') + two(time.second());
}

namespace {

// The number written by `count` ASCII digits of `text` from `from`; -1 when one of them is something else.
int digits(const QString &text, int from, int count)
{
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        // Accepts ASCII digits only. There is no length check here, so callers must first make
        // sure the text holds from + count characters.
        const ushort c = text.at(i).unicode();
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

QDate dateOf(const QString &yyyyMMdd)
{
    if (yyyyMMdd.isEmpty())
        return QDate();
    if (yyyyMMdd.size() == 8) {
        const int year = digits(yyyyMMdd, 0, 4);
        const int month = digits(yyyyMMdd, 4, 2);
        const int day = digits(yyyyMMdd, 6, 2);
        // Eight digits are decided here for good: "20240230" gives an invalid date without asking
        // Qt's parser. Only a text with another character or length goes on to fromString.
        if (year >= 0 && month >= 0 && day >= 0)
            return QDate::isValid(year, month, day) ? QDate(year, month, day) : QDate();
    }
    return QDate::fromString(yyyyMMdd, QStringLiteral("yyyyMMdd"));
}

QTime timeOf(const QString &text, bool colons)
{
    if (text.isEmpty())
        return QTime();
    // Distance between the starts of two fields: hour, minute and second begin at 0, 3, 6 with
    // colons and at 0, 2, 4 without.
    const int step = colons ? 3 : 2;
    if (text.size() == 6 + (colons ? 2 : 0)
        && (!colons || (text.at(2) == QLatin1Char(':') && text.at(5) == QLatin1Char(':')))) {
        const int hour = digits(text, 0, 2);
        const int minute = digits(text, step, 2);
        const int second = digits(text, 2 * step, 2);
        if (hour >= 0 && minute >= 0 && second >= 0)
            return QTime::isValid(hour, minute, second) ? QTime(hour, minute, second) : QTime();
    }
    return QTime::fromString(text, colons ? QStringLiteral("hh:mm:ss") : QStringLiteral("hhmmss"));
}

QTime millisTimeOf(const QString &hhmmsszzz)
{
    if (hhmmsszzz.isEmpty())
        return QTime();
    // "093005123" splits into 09, 30, 05 and 123. As in dateOf, nine digits that form no real time
    // give an invalid time at once.
    if (hhmmsszzz.size() == 9) {
        const int hour = digits(hhmmsszzz, 0, 2);
        const int minute = digits(hhmmsszzz, 2, 2);
        const int second = digits(hhmmsszzz, 4, 2);
        const int millis = digits(hhmmsszzz, 6, 3);
        if (hour >= 0 && minute >= 0 && second >= 0 && millis >= 0)
            return QTime::isValid(hour, minute, second, millis) ? QTime(hour, minute, second, millis) : QTime();
    }
    return QTime::fromString(hhmmsszzz, QStringLiteral("hhmmsszzz"));
}

} // namespace FundsdeskRequests

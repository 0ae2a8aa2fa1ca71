/*
 * Files security records under the first one and two characters of their code or pinyin, and
 * collects the entries of one bucket that match a typed text. The builders and bucketFor must cut
 * the text in the same way, or entries can no longer be found. findCodes and findPinyin append to
 * a Found whose size counts against the limit across both calls. findPinyin skips securities that
 * Found already holds, so it belongs after findCodes, which makes no such check against pinyin
 * entries.
 */
#include "SecurityIndex.h"

#include <RecordText.h>
#include <RecordTextQt.h>

namespace SecurityIndex {

namespace {

template <std::size_t N> QString text(const char (&member)[N])
{
    return RecordText::toQString(member);
}

void addTo(Buckets &index, const QString &bucketText, const QString &entry)
{
    // operator[] creates the missing levels. A one-character text has the same key on both levels.
    index[bucketText.left(1)][bucketText.left(2)].append(entry);
}

// The bucket list that an input searches, or null; `prefixLength` is how much of each entry must match.
const QStringList *bucketFor(const Buckets &index, const QString &input, int &prefixLength)
{
    prefixLength = 0;
    if (input.isEmpty())
        return nullptr;
    const auto outer = index.constFind(input.left(1));
    if (outer == index.cend() || outer->isEmpty())
        return nullptr;
    // The emptiness test above makes cbegin() valid. As prefixLength is still 0, every entry of
    // this bucket matches.
    if (input.size() == 1)
        return &outer->cbegin().value();
    const auto inner = outer->constFind(input.left(2));
    if (inner == outer->cend())
        return nullptr;
    // Two characters are settled by the bucket key itself. Longer input is compared on at most six
    // characters: 60003 on five, 6000361 as 600036.
    if (input.size() > 2)
        prefixLength = input.size() > 5 ? 6 : input.size();
    return &inner.value();
}

} // namespace

bool Found::add(const QString &entry)
{
    if (entries.contains(entry))
        return false;
    // The set answers the repeat test and the list keeps the order, so both must grow together;
    // size() reads the set.
    entries.insert(entry);
    order.append(entry);
    return true;
}

QString securityKey(const TSMdcSecurityInfoField &record)
{
    return text(record.StockCode) + QLatin1Char('.') + QString::number(static_cast<int>(record.MarketCode));
}

QString candidateKey(const QString &candidate)
{
    const QStringList parts = candidate.split(QLatin1Char('.'));
    if (parts.size() == 3)
        return parts.at(1) + QLatin1Char('.') + parts.at(2);
    return candidate;
}

Buckets buildCodeIndex(const QList<TSMdcSecurityInfoField> &records)
{
    Buckets index;
    for (const TSMdcSecurityInfoField &record : records) {
        const QString code = text(record.StockCode);
        // A record without a code has no bucket to live in.
        if (code.isEmpty())
            continue;
        addTo(index, code, securityKey(record));
    }
    return index;
}

Buckets buildPinyinIndex(const QList<TSMdcSecurityInfoField> &records)
{
    Buckets index;
    for (const TSMdcSecurityInfoField &record : records) {
        const QString pinyin = text(record.PinYinSymbol);
        if (pinyin.isEmpty())
            continue;
        const QString key = securityKey(record);
        for (const QString &part : pinyin.split(QLatin1Char('|'))) {
            // "a||b" or a trailing "|" leaves empty alternatives; they spell nothing.
            if (part.isEmpty())
                continue;
            const QString lower = part.toLower();
            addTo(index, lower, lower + QLatin1Char('.') + key);
        }
    }
    return index;
}

void findCodes(const Buckets &index, const QString &input, int limit, Found &found)
{
    int prefixLength = 0;
    const QStringList *bucket = bucketFor(index, input, prefixLength);
    if (!bucket)
        return;
    const QStringRef wanted = input.leftRef(prefixLength);
    for (const QString &entry : *bucket) {
        // Tested before each add, so a limit of 0 or a Found that is already full takes nothing
        // more.
        if (found.size() >= limit)
            return;
        if (prefixLength == 0 || entry.leftRef(prefixLength) == wanted)
            found.add(entry);
    }
}

void findPinyin(const Buckets &index, const QString &input, int limit, Found &found)
{
    const QString lower = input.toLower();
    int prefixLength = 0;
    const QStringList *bucket = bucketFor(index, lower, prefixLength);
    if (!bucket)
        return;
    // A security already offered, by code or by another of its pinyin strings, is offered once.
    QSet<QString> offered;
    for (const QString &entry : qAsConst(found.order))
        offered.insert(candidateKey(entry));
    // A view into lower, not a copy; lower must stay alive and unchanged during the loop.
    const QStringRef wanted = lower.leftRef(prefixLength);
    for (const QString &entry : *bucket) {
        if (found.size() >= limit)
            return;
        if (prefixLength != 0 && entry.leftRef(prefixLength) != wanted)
            continue;
        const QString key = candidateKey(entry);
        if (offered.contains(key))
            continue;
        offered.insert(key);
        found.add(entry);
    }
}

} // namespace SecurityIndex

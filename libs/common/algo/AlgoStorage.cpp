/*
 * Keeps a table of algorithms by code, filled from VexBusinessData when the singleton is first
 * requested, then read or replaced entry by entry under m_lock. Separate helpers parse a JSON
 * parameter declaration and load the logged-in user's local JSON file; they work on the caller's
 * map and never touch the table.
 */
#include "AlgoStorage.h"

#include <RecordTextQt.h>
#include <VexBusinessData.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>

namespace {

// Numbers give their shortest decimal text, as the declarations mix "0.1" and 0.1.
QString jsonText(const QJsonValue &value)
{
    // The number 0.1 and the string "0.1" both come out as "0.1". A missing or null value gives
    // empty text.
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    return value.toVariant().toString();
}

} // namespace

AlgoStorage *AlgoStorage::GetInstance()
{
    static AlgoStorage instance;
    return &instance;
}

AlgoStorage::AlgoStorage()
{
    QList<TSAlgoStrategyTypeField> records;
    // Runs once, so the algorithm records must be available before the first GetInstance(); this
    // code does not add later ones.
    VexBusinessData::GetInstance()->GetAlgoInfos(records);
    for (const TSAlgoStrategyTypeField &record : records) {
        const QString code = RecordText::toQString(record.Code);
        QVariantMap entry;
        entry.insert(QStringLiteral("AlgoId"), code);
        entry.insert(QStringLiteral("AlgoName"), RecordText::toQString(record.desc));
        entry.insert(QStringLiteral("Remark"), QString());
        entry.insert(QStringLiteral("AlgoConfig"), false);
        m_algoInfos.insert(code, entry);
    }
}

int AlgoStorage::GetAlgoInfo(QMap<QString, QVariant> &out)
{
    QReadLocker locker(&m_lock);
    out = m_algoInfos;
    // The output is overwritten even when the table is empty and the result is 0.
    return m_algoInfos.isEmpty() ? 0 : 1;
}

int AlgoStorage::GetAlgoInfoByAlgoID(const QString &algoId, QMap<QString, QVariant> &out)
{
    QReadLocker locker(&m_lock);
    const auto it = m_algoInfos.constFind(algoId);
    if (it == m_algoInfos.constEnd())
        return 0;
    out = it.value().toMap();
    return 1;
}

int AlgoStorage::UpdateAlgoInfoByAlgoID(const QString &algoId, const QMap<QString, QVariant> &entry)
{
    QWriteLocker locker(&m_lock);
    const auto it = m_algoInfos.find(algoId);
    if (it == m_algoInfos.end())
        return 0;
    // Replaces the whole entry without merging, so a field left out of the new map is gone.
    // Unknown ids are refused above, not added.
    it.value() = QVariant(entry);
    return 1;
}

int AlgoStorage::SaveAlgoInfoToLocal()
{
    return 0;
}

QString AlgoStorage::localAlgoFilePath(const QString &userName)
{
    // The name becomes a file name directly under config/Algo, so one with a separator, ".." or a
    // NUL yields an empty path, which readLocalAlgo takes as nothing to load.
    if (userName.isEmpty() || userName.contains(QLatin1Char('/')) || userName.contains(QLatin1Char('\\'))
        || userName.contains(QLatin1String("..")) || userName.contains(QChar(0)))
        return QString();
    return QDir::currentPath() + QStringLiteral("/config/Algo/") + QStringLiteral("%1.json").arg(userName);
}

bool AlgoStorage::parseAlgoParam(const QString &json, QMap<QString, QVariant> &out, QString &error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &parseError);
    if (document.isNull() || parseError.error != QJsonParseError::NoError) {
        error = parseError.errorString();
        return false;
    }
    // Valid JSON that is not an array counts as success and adds nothing.
    if (!document.isArray())
        return true;
    const QJsonArray params = document.array();
    for (const QJsonValue &element : params) {
        const QJsonObject param = element.toObject();
        const QString name = jsonText(param.value(QStringLiteral("paramName")));
        // Side is left out of the result. An element with paramName "rate" and paramValue 0.1 is
        // stored as rate, with paramValue "0.1" and an empty paramText.
        if (name == QLatin1String("Side"))
            continue;
        QVariantMap value;
        value.insert(QStringLiteral("paramValue"), jsonText(param.value(QStringLiteral("paramValue"))));
        value.insert(QStringLiteral("paramText"), jsonText(param.value(QStringLiteral("paramText"))));
        // The map is not cleared first: existing entries stay, and a repeated name takes the later
        // value.
        out.insert(name, value);
    }
    return true;
}

void AlgoStorage::readLocalAlgo(QMap<QString, QVariant> &out)
{
    const TSTradingUserInfoField &user = VexBusinessData::GetInstance()->GetLoginAccount();
    const QString path = localAlgoFilePath(RecordText::toQString(user.UserName));
    if (path.isEmpty())
        return;
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly)) {
        bytes = file.readAll();
        file.close();
    }
    // A missing, unreadable or empty file ends here with the caller's map unchanged.
    if (bytes.isEmpty())
        return;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (document.isNull() || parseError.error != QJsonParseError::NoError)
        return;
    // Replaces the caller's map; a document whose root is an array gives an empty one.
    out = document.object().toVariantMap();
}

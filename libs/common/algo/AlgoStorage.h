#pragma once

#include <QMap>
#include <QReadWriteLock>
#include <QString>
#include <QVariant>

// Process-wide cache of the algorithm definitions offered to the logged-in user, keyed by algorithm code.
// Each entry is a map with "AlgoId", "AlgoName", "Remark", "AlgoConfig" (and "AlgoContent" once a caller has
// stored an edited parameter map with UpdateAlgoInfoByAlgoID). The cache is filled once, from what the data
// store holds at the first GetInstance.
class AlgoStorage
{
public:
    static AlgoStorage *GetInstance();

    // Replaces out with a copy of the whole cache; 1 when it held at least one entry.
    int GetAlgoInfo(QMap<QString, QVariant> &out);
    // 1 and the entry of the code, or 0 with out unchanged.
    int GetAlgoInfoByAlgoID(const QString &algoId, QMap<QString, QVariant> &out);
    // Replaces a cached entry whole; 0 (and nothing added) for a code that is not cached.
    int UpdateAlgoInfoByAlgoID(const QString &algoId, const QMap<QString, QVariant> &entry);
    // The local algorithm file is never written; always 0.
    int SaveAlgoInfoToLocal();

    // Path of the user's local algorithm file below the working directory; empty when the user name could leave
    // that folder (path separators, "..") or is empty.
    static QString localAlgoFilePath(const QString &userName);

private:
    friend class tst_AlgoStorage;

    AlgoStorage();
    AlgoStorage(const AlgoStorage &) = delete;
    AlgoStorage &operator=(const AlgoStorage &) = delete;

    // Parameter-declaration JSON (an array of {paramName, paramValue, paramText}) to a map from name to
    // {"paramValue", "paramText"}; the "Side" parameter is left out. False with the parser's text on bad JSON.
    bool parseAlgoParam(const QString &json, QMap<QString, QVariant> &out, QString &error);
    // The user's local algorithm file as a map; out is left alone when the file is missing, empty or not JSON.
    void readLocalAlgo(QMap<QString, QVariant> &out);

    QReadWriteLock m_lock;
    QMap<QString, QVariant> m_algoInfos;
};

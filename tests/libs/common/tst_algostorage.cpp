/*
 * Checks the cache of algorithm definitions that AlgoStorage builds from the business data store,
 * its parser for parameter JSON and its reader for the per-user file. The store and the login user
 * are shared by the whole process, so the tests that depend on them set them first and then create
 * their own AlgoStorage. Output maps are mostly filled with an old entry beforehand, which shows
 * whether a call clears, extends or leaves its output. Path building is tested separately from
 * reading, as the file name comes from the user name.
 */
#include "AlgoStorage.h"

#include "CommonFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using fixtures::algoDef;

class tst_AlgoStorage : public QObject
{
    Q_OBJECT

private slots:
    void emptyStoreGivesEmptyCacheForGood();
    void entriesAreBuiltFromTheStoreAndReplacedWhole();
    void parseAlgoParam_data();
    void parseAlgoParam();
    void readLocalAlgo_data();
    void readLocalAlgo();
    void localPathRefusesNamesLeavingTheFolder_data();
    void localPathRefusesNamesLeavingTheFolder();
};

void tst_AlgoStorage::emptyStoreGivesEmptyCacheForGood()
{
    VexBusinessData::GetInstance()->AddAlgoInfo({});
    AlgoStorage storage;
    QMap<QString, QVariant> out { { "stale", 1 } };
    // The first read builds the cache. With nothing in it the call returns 0 and also empties the
    // map passed in, so the stale entry goes.
    QCOMPARE(storage.GetAlgoInfo(out), 0);
    QVERIFY(out.isEmpty());

    // Definitions stored later do not reach a cache that was built empty.
    VexBusinessData::GetInstance()->AddAlgoInfo({ algoDef("TWAP", "", "[]") });
    QCOMPARE(storage.GetAlgoInfo(out), 0);
    QCOMPARE(storage.GetAlgoInfoByAlgoID("TWAP", out), 0);
    QCOMPARE(storage.SaveAlgoInfoToLocal(), 0);
}

void tst_AlgoStorage::entriesAreBuiltFromTheStoreAndReplacedWhole()
{
    // TWAP is defined for two accounts but the cache is keyed by code, so three definitions give
    // two entries. The second TWAP has no display name, and the entry shows the name of the first.
    // VWAP comes first here, yet the keys are sorted because the result is a QMap.
    VexBusinessData::GetInstance()->AddAlgoInfo({ algoDef("VWAP", "1001", "[]", "量价"),
        algoDef("TWAP", "1001", "[]", "时间"), algoDef("TWAP", "1002", "[]") });
    AlgoStorage storage;

    QMap<QString, QVariant> all;
    QCOMPARE(storage.GetAlgoInfo(all), 1);
    QCOMPARE(all.keys(), QStringList({ "TWAP", "VWAP" }));

    QMap<QString, QVariant> entry;
    QCOMPARE(storage.GetAlgoInfoByAlgoID("TWAP", entry), 1);
    // The name is built from display name, space and code: "时间" and "TWAP" give "时间 TWAP". A fresh
    // entry has an empty remark, is marked as not configured and has no AlgoContent key.
    const QVariantMap expected { { "AlgoId", "TWAP" }, { "AlgoName", "时间 TWAP" }, { "Remark", QString() },
        { "AlgoConfig", false } };
    QCOMPARE(entry, expected);

    // Replacing is whole: keys the new map lacks are gone.
    const QVariantMap edited { { "AlgoId", "TWAP" }, { "AlgoContent", QVariantMap { { "PartRate", QVariantMap() } } } };
    QCOMPARE(storage.UpdateAlgoInfoByAlgoID("TWAP", edited), 1);
    QCOMPARE(storage.GetAlgoInfoByAlgoID("TWAP", entry), 1);
    QCOMPARE(entry, edited);

    // An unknown code is neither added nor found.
    QCOMPARE(storage.UpdateAlgoInfoByAlgoID("POV", edited), 0);
    // A miss leaves the output alone, unlike GetAlgoInfo on an empty cache, which clears it.
    QMap<QString, QVariant> untouched { { "keep", 1 } };
    QCOMPARE(storage.GetAlgoInfoByAlgoID("POV", untouched), 0);
    QCOMPARE(untouched, (QMap<QString, QVariant> { { "keep", 1 } }));
}

// The parser adds to the map it is given, so the "old" entry is expected in every row, including
// those that fail.
void tst_AlgoStorage::parseAlgoParam_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QVariantMap>("expected");

    const QVariantMap untouched { { "old", "kept" } };
    QTest::newRow("Side is skipped, numbers become text")
        << R"([{"paramName":"Side","paramValue":"1"},{"paramName":"PartRate","paramValue":0.1,"paramText":"rate"}])"
        << true
        << QVariantMap { { "old", "kept" },
               { "PartRate", QVariantMap { { "paramValue", "0.1" }, { "paramText", "rate" } } } };
    // Valid JSON that is not an array counts as success with nothing to add; only text that cannot
    // be parsed gives false.
    QTest::newRow("object at the top level leaves the map") << R"({"paramName":"X"})" << true << untouched;
    // The element 3 has no fields, so name, value and label all read as empty and an entry is
    // stored under the empty key.
    QTest::newRow("non-object element stores the empty name")
        << "[3]" << true
        << QVariantMap { { "old", "kept" }, { "", QVariantMap { { "paramValue", "" }, { "paramText", "" } } } };
    QTest::newRow("repeated name keeps the last")
        << R"([{"paramName":"A","paramValue":"1"},{"paramName":"A","paramValue":"2"}])" << true
        << QVariantMap { { "old", "kept" }, { "A", QVariantMap { { "paramValue", "2" }, { "paramText", "" } } } };
    QTest::newRow("not JSON") << "[{" << false << untouched;
    QTest::newRow("empty text") << "" << false << untouched;
}

void tst_AlgoStorage::parseAlgoParam()
{
    QFETCH(QString, json);
    QFETCH(bool, ok);
    QFETCH(QVariantMap, expected);

    AlgoStorage storage;
    QMap<QString, QVariant> out { { "old", "kept" } };
    QString error;
    QCOMPARE(storage.parseAlgoParam(json, out, error), ok);
    QCOMPARE(out, expected);
    // The error text is set exactly when parsing fails.
    QCOMPARE(error.isEmpty(), ok);
}

// User and file name are separate columns so that they can differ: the missing file row logs in as
// "li" while only zhang.json exists.
void tst_AlgoStorage::readLocalAlgo_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QVariantMap>("expected");

    const QVariantMap untouched { { "old", "kept" } };
    // JSON numbers are read as doubles, so the list [1,2] is expected as 1.0 and 2.0.
    QTest::newRow("object is converted whole")
        << QByteArray("zhang") << QByteArray("zhang.json")
        << QByteArray(R"({"TWAP":{"Remark":"r","AlgoConfig":true,"List":[1,2]}})")
        << QVariantMap { { "TWAP",
               QVariantMap { { "Remark", "r" }, { "AlgoConfig", true }, { "List", QVariantList { 1.0, 2.0 } } } } };
    // This file is read successfully and replaces the map with an empty one, whereas a file that
    // is missing, empty or broken keeps the old entry.
    QTest::newRow("array at the top level gives an empty map")
        << QByteArray("zhang") << QByteArray("zhang.json") << QByteArray("[1]") << QVariantMap();
    QTest::newRow("missing file") << QByteArray("li") << QByteArray("zhang.json") << QByteArray("{}") << untouched;
    QTest::newRow("empty file") << QByteArray("zhang") << QByteArray("zhang.json") << QByteArray() << untouched;
    QTest::newRow("not JSON") << QByteArray("zhang") << QByteArray("zhang.json") << QByteArray("{") << untouched;
    // The file is really there, at work/config/outside.json, and holds valid JSON. An unchanged
    // map therefore shows that the name was refused, not that nothing was found.
    QTest::newRow("user name climbing out is refused")
        << QByteArray("../outside") << QByteArray("../outside.json") << QByteArray("{\"a\":1}") << untouched;
}

void tst_AlgoStorage::readLocalAlgo()
{
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, fileName);
    QFETCH(QByteArray, content);
    QFETCH(QVariantMap, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The working folder lies one level inside the temporary one, so a name with ".." still ends
    // within the folder that is removed afterwards.
    const QString work = dir.filePath("work");
    QVERIFY(QDir().mkpath(work + "/config/Algo"));
    QFile file(work + "/config/Algo/" + QString::fromUtf8(fileName));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    // The file is looked up relative to the current folder, which belongs to the whole process. It
    // is put back before the comparison, because a failing QCOMPARE leaves the function at once.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work));
    fixtures::setLoginUser(user);
    AlgoStorage storage;
    QMap<QString, QVariant> out { { "old", "kept" } };
    storage.readLocalAlgo(out);
    QDir::setCurrent(previous);
    QCOMPARE(out, expected);
}

void tst_AlgoStorage::localPathRefusesNamesLeavingTheFolder_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("plain name") << "zhang3" << true;
    QTest::newRow("Chinese name") << "张三" << true;
    // Dots are fine within a name; only the row that is ".." as a whole is refused.
    QTest::newRow("dots inside a name") << "a.b" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("backslash") << "a\\b" << false;
    QTest::newRow("parent folder") << ".." << false;
    QTest::newRow("absolute") << "/etc/passwd" << false;
}

// A refused name gives an empty path. For an accepted one the full path is compared, so the user
// name must go in unchanged, Chinese characters included.
void tst_AlgoStorage::localPathRefusesNamesLeavingTheFolder()
{
    QFETCH(QString, user);
    QFETCH(bool, accepted);
    const QString path = AlgoStorage::localAlgoFilePath(user);
    QCOMPARE(!path.isEmpty(), accepted);
    if (accepted)
        QCOMPARE(path, QDir::currentPath() + "/config/Algo/" + user + ".json");
}

// No widgets or colours are involved, so the test runs without a display.
QTEST_GUILESS_MAIN(tst_AlgoStorage)
#include "tst_algostorage.moc"

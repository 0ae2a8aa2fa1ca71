#include <SkinChangeInterface.h>

#include <QColor>
#include <QtTest>

class tst_SkinChangeInterface : public QObject
{
    Q_OBJECT

private slots:
    void colourKeysOfThePages_data();
    void colourKeysOfThePages();
    void styleKeysAndSheets();
    void kindSelectsTheTable();
    void parseSkinTable_data();
    void parseSkinTable();
};

void tst_SkinChangeInterface::colourKeysOfThePages_data()
{
    QTest::addColumn<QString>("key");
    // Every colour key that the client and the pages ask for.
    const char *keys[] = { "basicFontColor", "basicBackgroundColor", "tableTextRed", "tableTextGreen", "tableTextBlue",
        "tableCellBackgroundRed", "tableCellBackgroundGreen", "tableViewItemSelected", "OrderConfirmModel_pt_fa",
        "headerviewBackgroundColor", "headerviewLineColor", "delegateLineColor", "progressBackgroundColor",
        "progressBackgroundColor1", "SecurityTools_word", "SecurityTools_Selected", "SecurityTools_MouseOver",
        "SecurityTools_else", "price_high", "price_lower", "PurchaseModel_base", "stateInit", "stateRunning",
        "stateFinished", "stateStop", "statePause", "tableTextBtn_normal", "tableTextBtn_hover", "tableTextBtn_pressed",
        "MultiMarketShow_LABEL", "Swiftdesk_Table", "MulTransactionModel_FUNDACCOUNT", "stock_name", "new_price",
        "DNS_begin", "lottery_price", "FileDownloadForm_zuobiao", "FileDownloadForm_zuobiaoxi", "connectionOk",
        "connectionNo" };
    for (const char *key : keys)
        QTest::newRow(key) << QString::fromLatin1(key);
}

// Callers build a QColor from the text straight away: it must be valid in both skins.
void tst_SkinChangeInterface::colourKeysOfThePages()
{
    QFETCH(QString, key);
    SkinChangeInterface *skin = SkinChangeInterface::getInstance();
    for (int kind : { 0, 1 }) {
        const QString value = skin->skinValue(kind, key);
        QVERIFY2(QColor(value).isValid(), qPrintable(QStringLiteral("kind %1: '%2'").arg(kind).arg(value)));
    }
}

void tst_SkinChangeInterface::styleKeysAndSheets()
{
    SkinChangeInterface *skin = SkinChangeInterface::getInstance();
    for (int kind : { 0, 1 }) {
        for (const char *key : { "pushButtonNormalStyle", "pushButtonBuyStyle", "pushButtonSellStyle" })
            QVERIFY(skin->skinValue(kind, QLatin1String(key)).startsWith(QLatin1String("QPushButton{")));
        QVERIFY(skin->skinValue(kind, QStringLiteral("completerPopupView")).contains(QLatin1String("background")));
        // Both skins answer the same keys, so switching skins never leaves a page without a value.
        QStringList keys = skin->keys(kind);
        QStringList other = skin->keys(1 - kind);
        keys.sort();
        other.sort();
        QCOMPARE(keys, other);

        // The application sheets style the object names that the pages set for them.
        const QString sheet = SkinChangeInterface::styleSheet(kind);
        for (const char *name : { "#frameCommon", "#btnCommon1", "#btnCommon", "#labelCommon", "#frameTitle",
                 "#frameContent", "#labelT0Value", "#ModuleTabWidget", "#quotesSellTable", "#snapshotWidget",
                 "#oneByOneTitleTextWidget" })
            QVERIFY2(sheet.contains(QLatin1String(name)), name);
    }
}

void tst_SkinChangeInterface::kindSelectsTheTable()
{
    SkinChangeInterface *skin = SkinChangeInterface::getInstance();
    QCOMPARE(SkinChangeInterface::getInstance(), skin);
    const int saved = skin->skinKind;

    skin->skinKind = 0;
    QCOMPARE(skin->getSkinValue(QStringLiteral("basicFontColor")), QStringLiteral("#F2F2F2"));
    QCOMPARE(SkinChangeInterface::skinFolder(skin->skinKind), QStringLiteral("darkblue"));
    skin->skinKind = 1;
    QCOMPARE(skin->getSkinValue(QStringLiteral("basicFontColor")), QStringLiteral("#4D4D4D"));
    QCOMPARE(SkinChangeInterface::skinFolder(skin->skinKind), QStringLiteral("lightblue"));
    skin->skinKind = 7; // any non-zero kind is the light skin
    QCOMPARE(skin->getSkinValue(QStringLiteral("basicFontColor")), QStringLiteral("#4D4D4D"));
    QCOMPARE(SkinChangeInterface::skinFolder(skin->skinKind), QStringLiteral("lightblue"));
    QCOMPARE(skin->getSkinValue(QStringLiteral("noSuchKey")), QString());

    skin->skinKind = saved;
}

void tst_SkinChangeInterface::parseSkinTable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected"); // "key=value", sorted

    QTest::newRow("plain lines") << "a|#FFFFFF\nb|red\n" << QStringList { "a=#FFFFFF", "b=red" };
    QTest::newRow("blank lines, CRLF and padding") << "\r\n  a | #010203 \r\n\n" << QStringList { "a=#010203" };
    QTest::newRow("line without a bar is skipped") << "garbage\na|1" << QStringList { "a=1" };
    QTest::newRow("line without a key is skipped") << "|#FFFFFF\na|1" << QStringList { "a=1" };
    QTest::newRow("first of a doubled key stays") << "a|#0CE63D2E\na|#0CFF6759" << QStringList { "a=#0CE63D2E" };
    QTest::newRow("split at the first bar") << "s|x|y" << QStringList { "s=x|y" };
    QTest::newRow("empty value is kept") << "a|" << QStringList { "a=" };
    QTest::newRow("empty text") << "" << QStringList();
}

void tst_SkinChangeInterface::parseSkinTable()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);

    const QHash<QString, QString> table = SkinChangeInterface::parseSkinTable(text);
    QStringList actual;
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        actual << it.key() + QLatin1Char('=') + it.value();
    actual.sort();
    QCOMPARE(actual, expected);
}

QTEST_GUILESS_MAIN(tst_SkinChangeInterface)
#include "tst_skinchangeinterface.moc"

// The per-file detail view of the file upload page: the button the file table's last column paints and where its
// clicks count, the detail dialog's title and column widths, and what its table shows, under
// QAbstractItemModelTester.

#include "FilebasketFixture.h"

#include <HVTableView.h>
#include <SkinChangeInterface.h>
#include <upload/DetailDataModel.h>
#include <upload/DetailInfoDelegate.h>
#include <upload/DetailInfoDialog.h>
#include <upload/StatisticsModels.h>

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace filebasket;
using namespace fbtest;

namespace {

DetailInfo detail(const QString &side, qint64 entrustTime)
{
    DetailInfo d;
    d.fileName = QStringLiteral("order_a_1.csv");
    d.fundAccount = QString::fromLatin1(kSpot);
    d.clientOrderNo = 18446744073709551615ULL;
    d.entrustNo = QStringLiteral("E1");
    d.securityCode = QStringLiteral("600000");
    d.orderQty = 100;
    d.orderPrice = 10.5;
    d.dealPrice = 10.25;
    d.sideText = side;
    d.entrustTime = entrustTime;
    return d;
}

QColor skin(const char *key)
{
    return QColor(SkinChangeInterface::getInstance()->getSkinValue(QLatin1String(key)));
}

} // namespace

class tst_DetailInfoDialog : public QObject
{
    Q_OBJECT

private slots:
    void init() { seedStore(); }

    void rowTexts_data()
    {
        QTest::addColumn<QString>("side");
        QTest::addColumn<qint64>("entrustTime");
        QTest::addColumn<QString>("timeText");
        QTest::addColumn<QString>("sideColour");
        QTest::newRow("buy at 14:59:59 with milliseconds") << "买入" << qint64(145959123) << "14:59:59"
                                                           << "tableTextRed";
        QTest::newRow("sell before ten, one digit less") << "卖出" << qint64(93000000) << "09:30:00"
                                                         << "tableTextGreen";
        QTest::newRow("cancel row without side, HHmmss") << "" << qint64(103000) << "10:30:00"
                                                         << "tableTextGreen";
        QTest::newRow("no time") << "买入" << qint64(0) << ""
                                 << "tableTextRed";
        QTest::newRow("hour 25 is no time") << "买入" << qint64(250000) << ""
                                            << "tableTextRed";
        QTest::newRow("a cut transact time is no time") << "买入" << qint64(-1935912560) << ""
                                                        << "tableTextRed";
        QTest::newRow("ten digits are no time") << "买入" << qint64(2026121904) << ""
                                                << "tableTextRed";
    }
    void rowTexts()
    {
        QFETCH(QString, side);
        QFETCH(qint64, entrustTime);
        QFETCH(QString, timeText);
        QFETCH(QString, sideColour);
        DetailDataModel model({ detail(side, entrustTime) });
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.columnCount(), 17);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("资金账户"));
        QCOMPARE(model.headerData(16, Qt::Horizontal).toString(), QStringLiteral("备注"));
        QCOMPARE(model.index(0, 1).data().toULongLong(), 18446744073709551615ULL);
        QCOMPARE(model.index(0, 10).data().toString(), QStringLiteral("10.500"));
        QCOMPARE(model.index(0, 14).data().toString(), QStringLiteral("10.250"));
        QCOMPARE(model.index(0, 12).data().toString(), timeText);
        QCOMPARE(model.index(0, 11).data(Qt::ForegroundRole).value<QColor>(), skin(sideColour.toLatin1()));
        QCOMPARE(model.index(0, 0).data(Qt::ForegroundRole).value<QColor>(), skin("MulTransactionModel_FUNDACCOUNT"));
        QCOMPARE(model.index(0, 9).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
        QCOMPARE(model.index(0, 12).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        QVERIFY(!model.index(0, 3).data(Qt::UserRole).isValid());
    }

    void titleAndErrorColumnWidth_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("nameLength");
        QTest::addColumn<int>("errorWidth");
        QTest::newRow("20 records keep the wide error column") << 20 << 20 << 85;
        QTest::newRow("21 records narrow it") << 21 << 20 << 75;
        QTest::newRow("a name past 60 characters is cut in the title") << 1 << 80 << 85;
        QTest::newRow("no records") << 0 << 0 << 85;
    }
    void titleAndErrorColumnWidth()
    {
        QFETCH(int, records);
        QFETCH(int, nameLength);
        QFETCH(int, errorWidth);
        const QString name = QString(nameLength, QLatin1Char('n'));
        QList<DetailInfo> rows;
        for (int i = 0; i < records; ++i) {
            rows << detail(QStringLiteral("买入"), 0);
            rows.last().fileName = name;
        }
        DetailInfoDialog dialog(rows);
        QAbstractItemModelTester tester(dialog.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QString count = QStringLiteral("  总计：%1条").arg(records);
        const QString expected = records == 0 ? QStringLiteral("文件详情") + count
                                              : QStringLiteral("文件详情  文件名：") + name.left(60) + count;
        QCOMPARE(dialog.titleText(), expected);
        QCOMPARE(dialog.table()->columnWidth(5), errorWidth);
        QCOMPARE(dialog.table()->columnWidth(16), 75);
        // Shown, the columns widen to what the heading and the cells need.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, vextest::waitBound()));
        const QFontMetrics metrics = dialog.table()->fontMetrics();
        QVERIFY(dialog.table()->columnWidth(0)
            > dialog.table()->horizontalHeader()->fontMetrics().horizontalAdvance(QStringLiteral("资金账户")));
        if (records > 0)
            QVERIFY(dialog.table()->columnWidth(1) > metrics.horizontalAdvance(QStringLiteral("18446744073709551615")));
    }

    void closeButtonReportsAndDeletes()
    {
        QPointer<DetailInfoDialog> dialog = new DetailInfoDialog({ detail(QStringLiteral("买入"), 0) });
        QSignalSpy closed(dialog.data(), &DetailInfoDialog::signalWidgetClosed);
        dialog->show();
        QPushButton *close = nullptr;
        for (QPushButton *button : dialog->findChildren<QPushButton *>())
            close = button;
        QVERIFY(close);
        QTest::mouseClick(close, Qt::LeftButton);
        QCOMPARE(closed.count(), 1);
        QTRY_VERIFY(dialog.isNull());
    }

    // The clickable rectangle (70 x 25) is centred in the cell and larger than the painted button (60 x 20).
    void clicksOnTheDetailsButton_data()
    {
        QTest::addColumn<int>("fileType");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("reported");
        QTest::newRow("order file, centre") << 1 << QPoint(0, 0) << int(Qt::LeftButton) << true;
        QTest::newRow("cancel file, edge of the 70 x 25 area") << 2 << QPoint(34, 12) << int(Qt::LeftButton) << true;
        QTest::newRow("outside the area, inside the cell") << 1 << QPoint(36, 0) << int(Qt::LeftButton) << false;
        QTest::newRow("right button") << 1 << QPoint(0, 0) << int(Qt::RightButton) << false;
        QTest::newRow("algo file has no details") << 3 << QPoint(0, 0) << int(Qt::LeftButton) << false;
        QTest::newRow("algo command file has no details") << 4 << QPoint(0, 0) << int(Qt::LeftButton) << false;
    }
    void clicksOnTheDetailsButton()
    {
        QFETCH(int, fileType);
        QFETCH(QPoint, offset);
        QFETCH(int, button);
        QFETCH(bool, reported);
        ProcessResultModel model;
        FileStatistic file;
        file.fileName = QStringLiteral("order_a_1.csv");
        file.fileType = fileType;
        model.setRows({ file });
        HVTableView view;
        DetailInfoDelegate delegate;
        view.setItemDelegate(&delegate);
        view.setModel(&model);
        view.resize(1400, 300);
        view.setColumnWidth(DetailInfoDelegate::kDetailsColumn, 120);
        view.verticalHeader()->setDefaultSectionSize(40);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, vextest::waitBound()));
        QSignalSpy clicked(&delegate, &DetailInfoDelegate::signalOnItemClicked);
        const QRect cell = view.visualRect(model.index(0, DetailInfoDelegate::kDetailsColumn));
        const QPoint at = DetailInfoDelegate::centred(cell, 70, 25).topLeft() + QPoint(35, 12) + offset;
        QVERIFY(cell.contains(at));
        QTest::mouseClick(view.viewport(), Qt::MouseButton(button), Qt::NoModifier, at);
        QCOMPARE(clicked.count(), reported ? 1 : 0);
        if (reported)
            QCOMPARE(clicked.at(0).at(0).toString(), file.fileName);
        // Any other column reports nothing.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, view.visualRect(model.index(0, 1)).center());
        QCOMPARE(clicked.count(), reported ? 1 : 0);
    }

    // Painting every kind of row draws without touching anything outside the cells (ASan watches).
    void paintsEveryFileKind()
    {
        ProcessResultModel model;
        QList<FileStatistic> files;
        for (int type = 1; type <= 4; ++type) {
            FileStatistic f;
            f.fileName = QStringLiteral("file_%1").arg(type);
            f.fileType = type;
            files << f;
        }
        model.setRows(files);
        HVTableView view;
        view.setItemDelegate(new DetailInfoDelegate(&view));
        view.setModel(&model);
        view.resize(1400, 300);
        const QImage image = view.grab().toImage();
        QVERIFY(!image.isNull());
    }
};

QTEST_MAIN(tst_DetailInfoDialog)
#include "tst_detailinfodialog.moc"

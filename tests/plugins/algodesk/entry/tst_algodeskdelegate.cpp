// The basket rows' delegate over the real model and store: check marks toggled on every release, the order
// button announcing its row, the editors' validators and what they store, and painting every cell.

#include "AlgodeskFixture.h"

#include <entry/OperatorDetailDelegate.h>
#include <entry/OperatorDetailModel.h>

#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QValidator>
#include <QtTest>

using algodesk::OperatorDetailDelegate;
using algodesk::OperatorDetailModel;
using algodesk::SubjectInfoTrade;

// Each test gets a new view, model and delegate from init(), so ticks and edited values do not
// pass from one test or data row to the next.
class tst_AlgodeskDelegate : public QObject
{
    Q_OBJECT

    OperatorDetailModel *m_model = nullptr;
    // Model and delegate are children of the view; resetting m_view in cleanup() deletes them, and
    // these two pointers are renewed by the next init().
    OperatorDetailDelegate *m_delegate = nullptr;
    std::unique_ptr<QTableView> m_view;

    // Hands a lone release, without a press, straight to the delegate, as a view would. The offset
    // moves the pointer away from the cell's centre, so a test can release outside it.
    bool release(int row, int column, Qt::MouseButton button, QPoint offset = {})
    {
        const QModelIndex index = m_model->index(row, column);
        QStyleOptionViewItem option;
        // The delegate gets no other geometry than this rectangle to tell whether the release is
        // inside the cell.
        option.rect = m_view->visualRect(index);
        QMouseEvent event(QEvent::MouseButtonRelease, option.rect.center() + offset, button, button, Qt::NoModifier);
        return m_delegate->editorEvent(&event, m_model, option, index);
    }

private slots:
    void initTestCase()
    {
        // The row signal carries this type, and QSignalSpy can record an argument only when its
        // type is registered.
        qRegisterMetaType<SubjectInfoTrade>("SubjectInfoTrade");
        adtest::addSecurities();
    }
    void init()
    {
        // Row 0 is the stock with two price decimals, row 1 the bond with three; the validator
        // tests rely on this order.
        adtest::putQuote(QStringLiteral("000001.102"), 2, 10.0, 9.8);
        adtest::putQuote(QStringLiteral("019666.101"), 4, 100.0, 100.5);
        m_view = std::make_unique<QTableView>();
        m_model = new OperatorDetailModel(m_view.get());
        m_delegate = new OperatorDetailDelegate(m_view.get());
        m_view->setModel(m_model);
        m_view->setItemDelegate(m_delegate);
        m_view->resize(1400, 200);
        SubjectInfoTrade a = adtest::row("000001", 102, 1000);
        // The value a refused edit must leave in place, see editedValuesReachTheModel.
        a.orderQuantity = 500;
        // Side 1 and TWAP are given to the load, not to the rows; the announced record must carry
        // both.
        m_model->loadSubjects({ a, adtest::row("019666", 101, 10) }, 1, QStringLiteral("TWAP"));
        m_view->show();
    }
    void cleanup() { m_view.reset(); }

    void everyReleaseTogglesTheMark();
    void orderButtonAnnouncesItsRow();
    void editors_data();
    void editors();
    void editedValuesReachTheModel_data();
    void editedValuesReachTheModel();
    void paintsEveryCell();
};

void tst_AlgodeskDelegate::everyReleaseTogglesTheMark()
{
    QSignalSpy states(m_model, &OperatorDetailModel::globalCheckstateChanged);
    release(0, 0, Qt::LeftButton);
    QVERIFY(!m_model->index(0, 0).data(OperatorDetailModel::CheckedRole).toBool());
    // Rows start ticked. With row 0 cleared and row 1 still ticked the state is 1,
    // Qt::PartiallyChecked.
    QCOMPARE(states.last().at(0).toInt(), 1);
    // A double click is two releases: the mark is as it was.
    release(0, 0, Qt::LeftButton);
    // From unticked to ticked and back to unticked.
    release(0, 0, Qt::LeftButton);
    QVERIFY(!m_model->index(0, 0).data(OperatorDetailModel::CheckedRole).toBool());
    // The right button toggles too.
    release(0, 0, Qt::RightButton);
    QVERIFY(m_model->index(0, 0).data(OperatorDetailModel::CheckedRole).toBool());
    // Both rows are ticked again, so the state is 2, Qt::Checked.
    QCOMPARE(states.last().at(0).toInt(), 2);
    // A release on any other column changes no mark.
    release(1, 3, Qt::LeftButton);
    QVERIFY(m_model->index(1, 0).data(OperatorDetailModel::CheckedRole).toBool());
    // A real click on the cell, through the view.
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, m_view->visualRect(m_model->index(1, 0)).center());
    // mouseClick sends a press and a release; the mark must change once for the pair, not twice.
    QVERIFY(!m_model->index(1, 0).data(OperatorDetailModel::CheckedRole).toBool());
}

void tst_AlgodeskDelegate::orderButtonAnnouncesItsRow()
{
    QSignalSpy rows(m_model, &OperatorDetailModel::signalCurrentRowEntrust);
    release(1, OperatorDetailModel::ColOperate, Qt::LeftButton);
    QCOMPARE(rows.size(), 1);
    // The whole record is announced, so the receiver needs no look back into the model.
    const auto record = rows.first().first().value<SubjectInfoTrade>();
    QCOMPARE(QByteArray(record.securityCode), QByteArray("019666"));
    QCOMPARE(record.side, 1);
    QCOMPARE(QByteArray(record.algoId), QByteArray("TWAP"));
    // A release outside the cell announces nothing.
    release(1, OperatorDetailModel::ColOperate, Qt::LeftButton, QPoint(0, 500));
    QCOMPARE(rows.size(), 1);
}

void tst_AlgodeskDelegate::editors_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("state");
    const int quantity = OperatorDetailModel::ColQuantity;
    const int price = OperatorDetailModel::ColLimitPrice;
    QTest::newRow("quantity digits") << 0 << quantity << "1200" << int(QValidator::Acceptable);
    QTest::newRow("quantity letters") << 0 << quantity << "12a" << int(QValidator::Invalid);
    QTest::newRow("quantity negative") << 0 << quantity << "-100" << int(QValidator::Invalid);
    // 4294967396 is 2^32 + 100. The validator calls it unfinished rather than invalid, so the text
    // can stand in the editor; storing it is what gets refused.
    QTest::newRow("quantity beyond 32 bits") << 0 << quantity << "4294967396" << int(QValidator::Intermediate);
    QTest::newRow("stock price, two decimals") << 0 << price << "10.23" << int(QValidator::Acceptable);
    QTest::newRow("stock price, three decimals") << 0 << price << "10.234" << int(QValidator::Invalid);
    // The same number of decimals that is invalid for the stock in row 0 is fine for the bond in
    // row 1: the validator follows the row's security.
    QTest::newRow("bond price, three decimals") << 1 << price << "100.125" << int(QValidator::Acceptable);
    QTest::newRow("negative price") << 0 << price << "-1" << int(QValidator::Invalid);
}

void tst_AlgodeskDelegate::editors()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(int, state);
    const QModelIndex index = m_model->index(row, column);
    // The caller owns what createEditor returns; the unique_ptr deletes it before the view goes.
    std::unique_ptr<QWidget> editor(m_delegate->createEditor(m_view->viewport(), QStyleOptionViewItem(), index));
    auto *edit = qobject_cast<QLineEdit *>(editor.get());
    QVERIFY(edit);
    QCOMPARE(edit->contextMenuPolicy(), Qt::NoContextMenu);
    int pos = 0;
    // validate() takes its text and position by reference and may change them, hence the local
    // copies.
    QString text = typed;
    QCOMPARE(int(edit->validator()->validate(text, pos)), state);
    // Only the two editable columns have an editor.
    QVERIFY(!m_delegate->createEditor(m_view->viewport(), QStyleOptionViewItem(), m_model->index(row, 5)));
}

void tst_AlgodeskDelegate::editedValuesReachTheModel_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("editText");
    QTest::newRow("quantity") << int(OperatorDetailModel::ColQuantity) << "800"
                              << "800"
                              << "800";
    // An empty text is stored as 0: the cell shows dashes, while the edit role still gives the
    // number.
    QTest::newRow("emptied quantity") << int(OperatorDetailModel::ColQuantity) << ""
                                      << "--"
                                      << "0";
    // Cut to 32 bits the value would become 100, a believable quantity; the row must keep its 500
    // instead.
    QTest::newRow("quantity beyond 32 bits refused, not cut") << int(OperatorDetailModel::ColQuantity) << "4294967396"
                                                              << "500"
                                                              << "500";
    QTest::newRow("price") << int(OperatorDetailModel::ColLimitPrice) << "10.2"
                           << "10.2"
                           << "10.2";
    QTest::newRow("emptied price") << int(OperatorDetailModel::ColLimitPrice) << ""
                                   << "-.-"
                                   << "0.00";
}

void tst_AlgodeskDelegate::editedValuesReachTheModel()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, editText);
    const QModelIndex index = m_model->index(0, column);
    std::unique_ptr<QWidget> editor(m_delegate->createEditor(m_view->viewport(), QStyleOptionViewItem(), index));
    auto *edit = qobject_cast<QLineEdit *>(editor.get());
    m_delegate->setEditorData(edit, index);
    // setText does not consult the validator, so setModelData has to do its own check.
    edit->setText(typed);
    QSignalSpy refused(m_delegate, &OperatorDetailDelegate::inputRefused);
    m_delegate->setModelData(edit, m_model, index);
    // Exactly one refusal for the value past 32 bits, none for the other rows, including the
    // emptied ones.
    QCOMPARE(refused.size(), typed == QLatin1String("4294967396") ? 1 : 0);
    QCOMPARE(index.data().toString(), shown);
    QCOMPARE(index.data(Qt::EditRole).toString(), editText);
    // Loading the editor again shows what the model really holds. A price appears in its shortest
    // form: the edit text 0.00 becomes "0", 10.2 stays "10.2".
    m_delegate->setEditorData(edit, index);
    QCOMPARE(edit->text(),
        column == OperatorDetailModel::ColQuantity
            ? editText
            : QString::number(index.data(Qt::EditRole).toDouble(), 'g', QLocale::FloatingPointShortest));
}

void tst_AlgodeskDelegate::paintsEveryCell()
{
    // grab() renders the view at once, which runs the delegate's painting for the cells in sight;
    // the picture is only checked for being there.
    const QImage picture = m_view->grab().toImage();
    QVERIFY(!picture.isNull());
    // The order button's text is drawn in the last column.
    const QRect button = m_view->visualRect(m_model->index(0, OperatorDetailModel::ColOperate));
    QVERIFY(button.isValid());
}

QTEST_MAIN(tst_AlgodeskDelegate)
#include "tst_algodeskdelegate.moc"

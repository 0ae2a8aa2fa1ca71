#include <VexBaseWidgets.h>

#include <QFile>
#include <QKeyEvent>
#include <QMetaType>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A page as the plug-ins write one: a title in the constructor, its content built in Initialize().
class DeskPage : public VexBaseWidgets
{
public:
    explicit DeskPage(QWidget *parent = nullptr)
        : VexBaseWidgets(parent)
    {
        SetTitle(QStringLiteral("信用交易"));
    }
    DeskPage(const DeskPage &other) = default;

    void Initialize() override { ++initialized; }

    int initialized = 0;
};

// The host's end of the wiring, connected by signature text as the tab area does.
class Host : public QObject
{
    Q_OBJECT

public:
    QStringList received;

public slots:
    void onText(const QString &text) { received << text; }
    void onTwoTexts(const QString &a, const QString &b) { received << a + QLatin1Char('/') + b; }
    void onNothing() { received << QStringLiteral("-"); }
    void onKey(QKeyEvent *event) { received << QString::number(event->key()); }
};

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

class tst_VexBaseWidgets : public QObject
{
    Q_OBJECT

private slots:
    void createdFromMetaTypeId();
    void hostWiring_data();
    void hostWiring();
    void skinFilesAppliedAndReloaded();
};

// The client creates pages from nothing but the meta-type id a plug-in published.
void tst_VexBaseWidgets::createdFromMetaTypeId()
{
    const int metaId = qRegisterMetaType<DeskPage>("DeskPage");
    QVERIFY(metaId != QMetaType::UnknownType);

    std::unique_ptr<VexBaseWidgets> page(static_cast<VexBaseWidgets *>(QMetaType::create(metaId)));
    QVERIFY(page);
    QVERIFY(!page->parentWidget());
    QCOMPARE(page->Title(), QStringLiteral("信用交易"));
    page->Initialize();
    page->setPluginID(105);
    QCOMPARE(static_cast<DeskPage *>(page.get())->initialized, 1);
    QCOMPARE(page->pluginID(), 105);

    // The copy form keeps the title, the function id and the parent, never the children.
    QWidget parent;
    DeskPage source(&parent);
    source.setPluginID(7);
    source.AddSkinFile(QStringLiteral(":/none.qss"));
    new QWidget(&source);
    auto *copy = static_cast<DeskPage *>(QMetaType::create(metaId, &source));
    QCOMPARE(copy->parentWidget(), &parent);
    QCOMPARE(copy->pluginID(), 7);
    QCOMPARE(copy->windowTitle(), QStringLiteral("信用交易"));
    QCOMPARE(copy->skinFiles(), source.skinFiles());
    QVERIFY(copy->findChildren<QWidget *>().isEmpty());
    QMetaType::destroy(metaId, copy);
}

void tst_VexBaseWidgets::hostWiring_data()
{
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<QString>("expected");

    QTest::newRow("hot key") << QByteArray(SIGNAL(signalHotKeyDown(QString))) << QByteArray(SLOT(onText(QString)))
                             << "F5";
    QTest::newRow("info between modules") << QByteArray(SIGNAL(signalSendInfoToModule(QString, QString)))
                                          << QByteArray(SLOT(onTwoTexts(QString, QString))) << "F5/F5";
    QTest::newRow("info received") << QByteArray(SIGNAL(signalReceiveInfoFromModule(QString)))
                                   << QByteArray(SLOT(onText(QString))) << "F5";
    QTest::newRow("T0 parameters") << QByteArray(SIGNAL(sigT0ParamChanged())) << QByteArray(SLOT(onNothing())) << "-";
    QTest::newRow("T0 work parameters") << QByteArray(SIGNAL(sigT0WorkParamChanged())) << QByteArray(SLOT(onNothing()))
                                        << "-";
    QTest::newRow("shut-down") << QByteArray(SIGNAL(sigT0WorkShutDown())) << QByteArray(SLOT(onNothing())) << "-";
    QTest::newRow("key event") << QByteArray(SIGNAL(sigKeyEvent(QKeyEvent *))) << QByteArray(SLOT(onKey(QKeyEvent *)))
                               << QString::number(Qt::Key_F5);
    QTest::newRow("filter short key") << QByteArray(SIGNAL(sigFilterShortKey())) << QByteArray(SLOT(onNothing()))
                                      << "-";
    QTest::newRow("slider window") << QByteArray(SIGNAL(signalSliderWindowChange(QString, QString)))
                                   << QByteArray(SLOT(onTwoTexts(QString, QString))) << "F5/F5";
    QTest::newRow("open fund account login")
        << QByteArray(SIGNAL(sigOpenfundAccountLogin(QString))) << QByteArray(SLOT(onText(QString))) << "F5";
    QTest::newRow("refresh fund account")
        << QByteArray(SIGNAL(sigRefreshFundAccount(QString))) << QByteArray(SLOT(onText(QString))) << "F5";
}

// Every signal the host and the pages exchange exists under the signature they connect with.
void tst_VexBaseWidgets::hostWiring()
{
    QFETCH(QByteArray, signal);
    QFETCH(QByteArray, slot);
    QFETCH(QString, expected);

    DeskPage page;
    Host host;
    QVERIFY(QObject::connect(&page, signal.constData(), &host, slot.constData()));

    // Emit through the meta-object, as a queued or string-based connection would.
    const QByteArray name = signal.mid(1, signal.indexOf('(') - 1);
    const QMetaMethod method = page.metaObject()->method(
        page.metaObject()->indexOfSignal(QMetaObject::normalizedSignature(signal.mid(1).constData()).constData()));
    QVERIFY(method.isValid());
    QKeyEvent key(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    const QString text = QStringLiteral("F5");
    bool ok = false;
    switch (method.parameterCount()) {
    case 0:
        ok = method.invoke(&page, Qt::DirectConnection);
        break;
    case 1:
        ok = method.parameterType(0) == QMetaType::QString
            ? method.invoke(&page, Qt::DirectConnection, Q_ARG(QString, text))
            : method.invoke(&page, Qt::DirectConnection, Q_ARG(QKeyEvent *, &key));
        break;
    default:
        ok = method.invoke(&page, Qt::DirectConnection, Q_ARG(QString, text), Q_ARG(QString, text));
    }
    QVERIFY2(ok, name.constData());
    QCOMPARE(host.received, QStringList { expected });
}

void tst_VexBaseWidgets::skinFilesAppliedAndReloaded()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("a.qss"));
    const QString second = dir.filePath(QStringLiteral("b.qss"));
    QVERIFY(writeFile(first, "QLabel { color: red; }"));
    QVERIFY(writeFile(second, "QFrame#frameCommon { border: none; }"));

    DeskPage page;
    page.setStyleSheet(QStringLiteral("kept"));
    page.AddSkinFile(dir.filePath(QStringLiteral("missing.qss")));
    page.LoadSkin();
    QCOMPARE(page.styleSheet(), QStringLiteral("kept")); // nothing readable: the page keeps its sheet

    page.AddSkinFile(first);
    page.AddSkinFile(second);
    page.AddSkinFile(first); // added once only
    page.LoadSkin();
    QCOMPARE(page.styleSheet(), QStringLiteral("QLabel { color: red; }\nQFrame#frameCommon { border: none; }\n"));

    QVERIFY(writeFile(second, "QWidget { color: blue; }"));
    page.Refresh();
    QVERIFY(page.styleSheet().endsWith(QStringLiteral("QWidget { color: blue; }\n")));
}

QTEST_MAIN(tst_VexBaseWidgets)
#include "tst_vexbasewidgets.moc"

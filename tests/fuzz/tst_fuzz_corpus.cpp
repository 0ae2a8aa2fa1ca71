// Runs the committed seed corpus of one fuzz target through its entry point, so every build checks it.

#include <QtTest>

#include <cstdint>

// Resolved at link time by the one fuzz target built into this executable, so each target needs an
// executable of its own.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

class tst_fuzz_corpus : public QObject
{
    Q_OBJECT

private slots:
    void seed_data();
    void seed();
};

void tst_fuzz_corpus::seed_data()
{
    QTest::addColumn<QString>("path");
    const QDir dir(QStringLiteral(VEX_FUZZ_CORPUS_DIR));
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    // A missing folder also lists no files, so a wrong path fails here instead of passing with
    // nothing checked.
    QVERIFY(!files.isEmpty());
    for (const QString &file : files)
        QTest::newRow(qPrintable(file)) << dir.filePath(file);
}

void tst_fuzz_corpus::seed()
{
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray input = file.readAll();
    // The targets return 0 even for an empty input; a check that fails inside one calls
    // std::abort, which ends the process, so later seeds do not run.
    QCOMPARE(
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(input.constData()), size_t(input.size())), 0);
}

QTEST_GUILESS_MAIN(tst_fuzz_corpus)
#include "tst_fuzz_corpus.moc"

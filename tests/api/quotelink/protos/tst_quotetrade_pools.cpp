// Quote and trade schemas in one process: both register into the one generated pool without clashing.
#include <QtTest>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <memory>
#include <string>

namespace gp = google::protobuf;

class TestQuoteTradePools : public QObject
{
    Q_OBJECT

private slots:
    void everyFileLoads_data();
    void everyFileLoads();
    void envelopesOfBothBuild();
};

void TestQuoteTradePools::everyFileLoads_data()
{
    QTest::addColumn<QString>("file");
    for (const QString &name : QString(QUOTELINK_PROTO_FILES).split(',', Qt::SkipEmptyParts))
        QTest::newRow(qPrintable("quote " + name)) << name;
    for (const char *name : {"common.proto", "trade.proto", "algo.proto", "mgr/PortfolioManager.proto"})
        QTest::newRow(qPrintable(QString("trade ") + name)) << QString(name);
}

void TestQuoteTradePools::everyFileLoads()
{
    QFETCH(QString, file);
    const gp::FileDescriptor *fd = gp::DescriptorPool::generated_pool()->FindFileByName(file.toStdString());
    QVERIFY2(fd, qPrintable(file));
    // Every top-level name resolves to this very file, so no other file took it first.
    for (int i = 0; i < fd->message_type_count(); ++i) {
        const gp::Descriptor *d = fd->message_type(i);
        QCOMPARE(gp::DescriptorPool::generated_pool()->FindMessageTypeByName(d->full_name()), d);
        QVERIFY2(gp::MessageFactory::generated_factory()->GetPrototype(d), d->full_name().c_str());
    }
    for (int i = 0; i < fd->enum_type_count(); ++i) {
        const gp::EnumDescriptor *e = fd->enum_type(i);
        QCOMPARE(gp::DescriptorPool::generated_pool()->FindEnumTypeByName(e->full_name()), e);
    }
}

void TestQuoteTradePools::envelopesOfBothBuild()
{
    for (const char *name : {"com.halvanesec.trellon.kal.model.MDMessage", "com.halvanesec.trellon.plenwise.model.KalMessage"}) {
        const gp::Descriptor *d = gp::DescriptorPool::generated_pool()->FindMessageTypeByName(name);
        QVERIFY2(d, name);
        const gp::Message *prototype = gp::MessageFactory::generated_factory()->GetPrototype(d);
        QVERIFY2(prototype, name);
        std::unique_ptr<gp::Message> envelope(prototype->New());
        const gp::FieldDescriptor *kind = d->FindFieldByNumber(1);
        QVERIFY(kind && kind->enum_type());
        envelope->GetReflection()->SetEnumValue(envelope.get(), kind, 1234);
        std::unique_ptr<gp::Message> back(prototype->New());
        QVERIFY(back->ParseFromString(envelope->SerializeAsString()));
        QCOMPARE(back->GetReflection()->GetEnumValue(*back, kind), 1234);
    }
}

QTEST_GUILESS_MAIN(TestQuoteTradePools)
#include "tst_quotetrade_pools.moc"

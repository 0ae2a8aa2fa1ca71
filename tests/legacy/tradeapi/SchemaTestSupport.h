// Helpers of the hvtradeapi schema tests: messages are reached by full name through the generated pool and
// filled through reflection, so that a test program needs nothing of hvtradeapi but the loaded library.
#pragma once

#include <QtTest>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/stubs/logging.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace schematest {

namespace gp = google::protobuf;

// "kal:EntrustRequest" -> "com.halvanesec.trellon.kal.model.EntrustRequest"; a name without a prefix stays.
inline std::string fullName(const QString &name)
{
    static const QMap<QString, QString> packages = {
        {"kal", "com.halvanesec.trellon.kal.model"},
        {"algo", "com.halvanesec.trellon.kal.model.algo"},
        {"task", "com.halvanesec.trellon.transaction.algo"},
        {"spx", "com.halvanesec.trellon"},
        {"am", "com.halvanesec.trellon.accountmgr.protobuf"},
        {"push", "com.halvanesec.trellon.transaction.push"},
    };
    const int colon = name.indexOf(':');
    if (colon < 0)
        return name.toStdString();
    return (packages.value(name.left(colon)) + '.' + name.mid(colon + 1)).toStdString();
}

inline std::unique_ptr<gp::Message> newMessage(const QString &name)
{
    const gp::Descriptor *d = gp::DescriptorPool::generated_pool()->FindMessageTypeByName(fullName(name));
    if (!d)
        return nullptr;
    const gp::Message *prototype = gp::MessageFactory::generated_factory()->GetPrototype(d);
    return std::unique_ptr<gp::Message>(prototype ? prototype->New() : nullptr);
}

inline std::string bytes(const QByteArray &hex)
{
    const QByteArray raw = QByteArray::fromHex(hex);
    return std::string(raw.constData(), size_t(raw.size()));
}

inline QByteArray hexOf(const std::string &s)
{
    return QByteArray(s.data(), int(s.size())).toHex(' ').toUpper();
}

inline QByteArray normalHex(const QByteArray &hex)
{
    return QByteArray::fromHex(hex).toHex(' ').toUpper();
}

// Applies one assignment through reflection:
//   "a.b=value"   sets a scalar (a string value is percent-decoded, so "%FF" is a raw byte; an enumeration
//                 takes a value name or any number; a double takes what strtod reads, "-0" and "nan" too)
//   "list+=value" appends to a repeated scalar, "list+={}" appends an empty element to a repeated message
//   "a={}"        creates a sub-message, "list[1].x=value" reaches into an element
// Returns an empty string or what went wrong.
inline QString assign(gp::Message &root, const QString &assignment)
{
    const bool append = assignment.contains("+=");
    const int eq = assignment.indexOf(append ? "+=" : "=");
    if (eq < 0)
        return "no '=' in " + assignment;
    const QStringList path = assignment.left(eq).split('.');
    const QString value = assignment.mid(eq + (append ? 2 : 1));

    gp::Message *msg = &root;
    for (int i = 0; i < path.size(); ++i) {
        QString name = path.at(i);
        int index = -1;
        if (name.endsWith(']')) {
            const int open = name.indexOf('[');
            index = name.mid(open + 1, name.size() - open - 2).toInt();
            name = name.left(open);
        }
        const gp::Descriptor *d = msg->GetDescriptor();
        const gp::Reflection *r = msg->GetReflection();
        const gp::FieldDescriptor *f = d->FindFieldByName(name.toStdString());
        if (!f)
            return QString("%1 has no field %2").arg(QString::fromStdString(d->full_name()), name);
        const bool last = i == path.size() - 1;
        if (!last) {
            if (f->cpp_type() != gp::FieldDescriptor::CPPTYPE_MESSAGE)
                return name + " is no message";
            if (f->is_repeated()) {
                if (index < 0 || index >= r->FieldSize(*msg, f))
                    return name + ": no such element";
                msg = r->MutableRepeatedMessage(msg, f, index);
            } else {
                msg = r->MutableMessage(msg, f);
            }
            continue;
        }
        if (f->cpp_type() == gp::FieldDescriptor::CPPTYPE_MESSAGE) {
            if (value != "{}")
                return name + " takes only {}";
            if (f->is_repeated())
                r->AddMessage(msg, f);
            else
                r->MutableMessage(msg, f);
            return {};
        }
        if (f->is_repeated() != append)
            return name + (append ? " is not repeated" : " is repeated: use +=");
        const std::string text = value.toStdString();
        bool ok = true;
        switch (f->cpp_type()) {
        case gp::FieldDescriptor::CPPTYPE_STRING: {
            const QByteArray raw = QByteArray::fromPercentEncoding(value.toUtf8());
            const std::string s(raw.constData(), size_t(raw.size()));
            append ? r->AddString(msg, f, s) : r->SetString(msg, f, s);
            break;
        }
        case gp::FieldDescriptor::CPPTYPE_DOUBLE: {
            char *end = nullptr;
            const double v = std::strtod(text.c_str(), &end);
            ok = end && *end == '\0' && !text.empty();
            if (ok)
                append ? r->AddDouble(msg, f, v) : r->SetDouble(msg, f, v);
            break;
        }
        case gp::FieldDescriptor::CPPTYPE_INT32: {
            const int v = value.toInt(&ok);
            if (ok)
                append ? r->AddInt32(msg, f, v) : r->SetInt32(msg, f, v);
            break;
        }
        case gp::FieldDescriptor::CPPTYPE_INT64: {
            const qlonglong v = value.toLongLong(&ok);
            if (ok)
                append ? r->AddInt64(msg, f, v) : r->SetInt64(msg, f, v);
            break;
        }
        case gp::FieldDescriptor::CPPTYPE_UINT32: {
            const uint v = value.toUInt(&ok);
            if (ok)
                append ? r->AddUInt32(msg, f, v) : r->SetUInt32(msg, f, v);
            break;
        }
        case gp::FieldDescriptor::CPPTYPE_UINT64: {
            const qulonglong v = value.toULongLong(&ok);
            if (ok)
                append ? r->AddUInt64(msg, f, v) : r->SetUInt64(msg, f, v);
            break;
        }
        case gp::FieldDescriptor::CPPTYPE_BOOL:
            ok = value == "true" || value == "false";
            if (ok)
                append ? r->AddBool(msg, f, value == "true") : r->SetBool(msg, f, value == "true");
            break;
        case gp::FieldDescriptor::CPPTYPE_ENUM: {
            int number = value.toInt(&ok);
            if (!ok) {
                const gp::EnumValueDescriptor *ev = f->enum_type()->FindValueByName(text);
                ok = ev != nullptr;
                number = ok ? ev->number() : 0;
            }
            if (ok)
                append ? r->AddEnumValue(msg, f, number) : r->SetEnumValue(msg, f, number);
            break;
        }
        default:
            ok = false;
        }
        return ok ? QString() : QString("%1: bad value %2").arg(name, value);
    }
    return "empty path";
}

// Builds a message from its full name and assignments; fails the running test on a bad row.
inline std::unique_ptr<gp::Message> build(const QString &type, const QStringList &assignments)
{
    std::unique_ptr<gp::Message> msg = newMessage(type);
    if (!msg) {
        QTest::qFail(qPrintable("unknown message " + type), __FILE__, __LINE__);
        return nullptr;
    }
    for (const QString &a : assignments) {
        const QString error = assign(*msg, a);
        if (!error.isEmpty()) {
            QTest::qFail(qPrintable(error), __FILE__, __LINE__);
            return nullptr;
        }
    }
    return msg;
}

// Collects what the protobuf runtime logs while alive.
class LogCapture
{
public:
    LogCapture()
    {
        lines().clear();
        previous = gp::SetLogHandler(&LogCapture::handle);
    }
    ~LogCapture() { gp::SetLogHandler(previous); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    static QStringList &lines()
    {
        static QStringList captured;
        return captured;
    }

private:
    static void handle(gp::LogLevel, const char *, int, const std::string &message)
    {
        lines() << QString::fromStdString(message);
    }
    gp::LogHandler *previous = nullptr;
};

// The nine schema files of hvtradeapi with their imports, in the order in which the library registers them.
inline QList<QPair<QString, QStringList>> schemaFiles()
{
    return {
        {"AccountManager.proto", {"google/protobuf/timestamp.proto"}},
        {"Kal.Algodesk.proto", {"Kal.Common.proto", "trellon.transaction.algo.proto"}},
        {"Kal.Common.proto", {}},
        {"Kal.Credit.proto", {"Kal.Common.proto"}},
        {"Kal.Stock.proto", {"Kal.Common.proto", "Kal.Credit.proto"}},
        {"KalApiGateway.proto",
         {"AccountManager.proto", "Kal.Stock.proto", "Kal.Credit.proto", "trellon.transaction.push.proto",
          "trellon.spx.proto"}},
        {"trellon.spx.proto", {}},
        {"trellon.transaction.algo.proto", {"Kal.Common.proto"}},
        {"trellon.transaction.push.proto", {"Kal.Common.proto", "Kal.Credit.proto", "trellon.transaction.algo.proto"}},
    };
}

// The three table bodies that every schema program shares.

// Built from the assignments, the message serialises to exactly `hex`, and those bytes parse back into a
// message that serialises to them again.
inline void checkEncode(const QString &type, const QStringList &fields, const QByteArray &hex)
{
    const std::unique_ptr<gp::Message> msg = build(type, fields);
    QVERIFY(msg);
    std::string wire;
    QVERIFY(msg->SerializeToString(&wire));
    QCOMPARE(hexOf(wire), normalHex(hex));
    QCOMPARE(msg->ByteSizeLong(), wire.size());

    const std::unique_ptr<gp::Message> back = newMessage(type);
    QVERIFY(back->ParseFromString(wire));
    std::string again;
    QVERIFY(back->SerializeToString(&again));
    QCOMPARE(hexOf(again), hexOf(wire));
}

// `input` parses, and the message writes `output`: declared fields first, what it does not declare after.
inline void checkReparse(const QString &type, const QByteArray &input, const QByteArray &output)
{
    const std::unique_ptr<gp::Message> msg = newMessage(type);
    QVERIFY(msg);
    QVERIFY(msg->ParseFromString(bytes(input)));
    std::string wire;
    QVERIFY(msg->SerializeToString(&wire));
    QCOMPARE(hexOf(wire), normalHex(output));
}

// `input` does not parse.
inline void checkRejected(const QString &type, const QByteArray &input)
{
    const std::unique_ptr<gp::Message> msg = newMessage(type);
    QVERIFY(msg);
    LogCapture quiet; // the runtime names the offending string field; the test only needs the failure
    QVERIFY(!msg->ParseFromString(bytes(input)));
}

// Declaration order of an enumeration as "NAME=number" items.
inline QStringList enumValues(const std::string &fullEnumName)
{
    QStringList out;
    const gp::EnumDescriptor *e = gp::DescriptorPool::generated_pool()->FindEnumTypeByName(fullEnumName);
    if (!e)
        return out;
    for (int i = 0; i < e->value_count(); ++i)
        out << QString("%1=%2").arg(QString::fromStdString(e->value(i)->name())).arg(e->value(i)->number());
    return out;
}

// Every schema file is in the generated pool once, with its imports in order.
inline void checkAllFilesRegistered()
{
    const gp::DescriptorPool *pool = gp::DescriptorPool::generated_pool();
    for (const auto &entry : schemaFiles()) {
        const gp::FileDescriptor *file = pool->FindFileByName(entry.first.toStdString());
        QVERIFY2(file, qPrintable(entry.first));
        QStringList imports;
        for (int i = 0; i < file->dependency_count(); ++i) {
            imports << QString::fromStdString(file->dependency(i)->name());
            // An import is the registered file itself, not a second copy.
            QCOMPARE(file->dependency(i), pool->FindFileByName(file->dependency(i)->name()));
        }
        QCOMPARE(imports, entry.second);
        QCOMPARE(QString::fromStdString(file->syntax() == gp::FileDescriptor::SYNTAX_PROTO3 ? "proto3" : "other"),
                 QString("proto3"));
        // Every message of the file has a generated class behind it, not a dynamic stand-in.
        for (int i = 0; i < file->message_type_count(); ++i) {
            const gp::Message *prototype = gp::MessageFactory::generated_factory()->GetPrototype(file->message_type(i));
            QVERIFY2(prototype, file->message_type(i)->full_name().c_str());
            QCOMPARE(prototype->GetDescriptor(), file->message_type(i));
        }
    }
}

} // namespace schematest

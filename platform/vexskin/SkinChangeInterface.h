#pragma once

#include "VexSkinGlobal.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

// The process-wide skin service: the current skin kind and the colours and style texts of both skins by key.
// Kind 0 is the dark-blue skin (image folder "darkblue"), any other value the light-blue one ("lightblue").
// Both tables are read once when the service is created and never change, so any thread may ask for values.
class VEXSKIN_EXPORT SkinChangeInterface : public QObject
{
    Q_OBJECT

public:
    enum Kind { DarkBlue = 0, LightBlue = 1 };

    // Never null; the service lives until the process ends, so late callers at exit are safe.
    static SkinChangeInterface *getInstance();

    // The value of `key` in the current skin: a colour text that QColor accepts, or a style sheet for the
    // style keys ("pushButtonNormalStyle", ...). An unknown key gives an empty text.
    virtual QString getSkinValue(const QString &key);

    // Written by the client at start-up, before any window exists; read by pages when they pick images.
    int skinKind = DarkBlue;

    // The value of `key` in the given skin, whatever the current kind.
    QString skinValue(int kind, const QString &key) const;
    QStringList keys(int kind) const;
    // "darkblue" for kind 0, "lightblue" for any other kind.
    static QString skinFolder(int kind);
    // The concatenated style sheets of a skin, as the client applies them to the application.
    static QString styleSheet(int kind);

    // Reads a skin table: one "key|value" pair per line, split at the first "|". Blank lines and lines without
    // a key or without "|" are skipped; when a key appears twice the first value stays.
    static QHash<QString, QString> parseSkinTable(const QString &text);

    SkinChangeInterface(const SkinChangeInterface &) = delete;
    SkinChangeInterface &operator=(const SkinChangeInterface &) = delete;

protected:
    SkinChangeInterface();
    ~SkinChangeInterface() override;

private:
    const QHash<QString, QString> &table(int kind) const;

    QHash<QString, QString> m_dark;
    QHash<QString, QString> m_light;
};

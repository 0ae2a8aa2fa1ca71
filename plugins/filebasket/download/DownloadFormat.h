#pragma once

// Small helpers every download writer shares: number formats, text fields, safe file names, the minute index,
// append-only journals and whole-file snapshots.

#include <QByteArray>
#include <QString>
#include <QTime>

namespace filebasket {

// Fixed notation with three decimals ("10.500", "0.000").
QByteArray fixed3(double value);
// Plus 0.5, fraction dropped.
qint64 roundedHalfUp(double value);
// The short real form outside tools read (10.5, 0, 200.4): the fewest digits that read back as the value itself,
// never with an exponent (1850.1234, 0.0000001, 12345678.5).
QByteArray plainReal(double value);
// A text member as a field: "," CR and LF become blanks so that no text adds a column or a row.
QByteArray csvField(const QString &text);
// A fund account that may become part of a file name: [A-Za-z0-9_-]+ only.
bool isSafeAccountName(const QString &fundAccount);
// Whole minutes since 08:30:00, truncated toward zero; 0..420 lie inside the trading window.
int minuteIndex(const QTime &time);

// A day journal opened for appending without following a symbolic link, only when it is a regular file; the
// header is written when the file is empty. Every write reports whether all its bytes reached the file.
class AppendFile
{
public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile &) = delete;
    AppendFile &operator=(const AppendFile &) = delete;

    bool open(const QString &path, const QByteArray &header);
    bool write(const QByteArray &bytes);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    QString path() const { return m_path; }

private:
    int m_fd = -1;
    QString m_path;
};

// Writes a snapshot file whole: to a temporary file in the same directory, then renamed over the old one, so a
// reader sees the old or the new content, never an empty or half-written file.
bool writeSnapshot(const QString &path, const QByteArray &content);

} // namespace filebasket

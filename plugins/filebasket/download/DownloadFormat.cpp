/*
 * Turns values into the text forms the download files use and puts bytes on disk in two ways.
 * AppendFile adds lines to a growing journal and cuts a failed write back to the old size;
 * writeSnapshot replaces a whole file at once. Both log a failure and return false, leaving the
 * reaction to the caller.
 */
#include "DownloadFormat.h"

#include <QDebug>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filebasket {

QByteArray fixed3(double value)
{
    QByteArray text = QByteArray::number(value, 'f', 3);
    // Small negatives such as -0.0004 round to this text; the minus sign is dropped.
    if (text == "-0.000")
        text = "0.000";
    return text;
}

qint64 roundedHalfUp(double value)
{
    const double shifted = value + 0.5;
    // The limit lies just under the largest qint64, so the cast below stays defined; NaN and
    // infinity give 0. 2.5 becomes 3, 2.4 becomes 2.
    if (!std::isfinite(shifted) || std::fabs(shifted) >= 9.2e18)
        return 0;
    return qint64(shifted);
}

QByteArray plainReal(double value)
{
    // The comparison with 0 also catches negative zero, which would otherwise print as "-0".
    if (!std::isfinite(value) || value == 0)
        return QByteArray("0");
    // The shortest digits that read back as the stored value, never with an exponent: a reader must get the
    // figure itself (1850.1234, not 1850.12).
    char text[400];
    // 400 characters hold the longest fixed form of a double, about 330, so the error code need
    // not be read.
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    return QByteArray(text, int(written.ptr - text));
}

QByteArray csvField(const QString &text)
{
    QString clean = text;
    for (QChar &c : clean) {
        if (c == QLatin1Char(',') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    }
    return clean.toUtf8();
}

bool isSafeAccountName(const QString &fundAccount)
{
    if (fundAccount.isEmpty())
        return false;
    for (const QChar c : fundAccount) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_'
            || u == '-';
        if (!ok)
            return false;
    }
    return true;
}

int minuteIndex(const QTime &time)
{
    // 09:30:00 gives 60, and 08:29:30 gives 0 because the division cuts toward zero.
    const int seconds = QTime(8, 30, 0).secsTo(time);
    return seconds / 60;
}

AppendFile::~AppendFile()
{
    close();
}

bool AppendFile::open(const QString &path, const QByteArray &header)
{
    close();
    m_path = path;
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK keeps the open from waiting on a special file before the check below can refuse
    // it.
    const int fd = ::open(native.constData(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
        S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
    if (fd < 0) {
        qWarning().noquote() << "fail to open file:" << path << std::strerror(errno);
        return false;
    }
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        qWarning().noquote() << "fail to open file:" << path << "is not a regular file";
        ::close(fd);
        return false;
    }
    m_fd = fd;
    // write needs m_fd, so it is set first. A failed header closes the file again, so no rows are
    // added below a missing header.
    if (info.st_size == 0 && !write(header)) {
        close();
        return false;
    }
    return true;
}

bool AppendFile::write(const QByteArray &bytes)
{
    if (m_fd < 0)
        return false;
    struct stat before
    {
    };
    // The size before the first byte is the point a failed write returns to.
    const bool sized = ::fstat(m_fd, &before) == 0;
    const char *data = bytes.constData();
    std::size_t left = std::size_t(bytes.size());
    while (left > 0) {
        const ssize_t written = ::write(m_fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            qWarning().noquote() << "fail to write file:" << m_path << std::strerror(errno);
            // A line cut in half would be read as a line by outside tools: the file goes back to its last whole
            // line.
            if (sized && ::ftruncate(m_fd, before.st_size) != 0)
                qWarning().noquote() << "fail to restore file:" << m_path << std::strerror(errno);
            return false;
        }
        // The system may take fewer bytes than asked; the loop goes on with the rest.
        data += written;
        left -= std::size_t(written);
    }
    return true;
}

void AppendFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool writeSnapshot(const QString &path, const QByteArray &content)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << "fail to open file:" << path << file.errorString();
        return false;
    }
    if (file.write(content) != content.size()) {
        qWarning().noquote() << "fail to write file:" << path << file.errorString();
        // The old file at the path stays as it was.
        file.cancelWriting();
        return false;
    }
    // The new content takes the place of the old one only here.
    if (!file.commit()) {
        qWarning().noquote() << "fail to write file:" << path << file.errorString();
        return false;
    }
    return true;
}

} // namespace filebasket

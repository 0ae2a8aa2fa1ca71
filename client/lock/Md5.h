#pragma once

#include <QString>

#include <cstdint>

// Streaming MD5 (RFC 1321). toString() gives the digest of everything fed so far and lets the stream go on.
// An object is used by one thread at a time; the constant tables are shared and never written.
class Md5
{
public:
    Md5();

    void reset();
    void update(const char *data, unsigned int length);
    // Feeds the Latin-1 bytes of the text, one byte per character ("?" for characters outside Latin-1).
    void update(const QString &text);
    // 32 lower-case hexadecimal digits.
    QString toString();

    // The additive constants of the rounds, floor(abs(sin(i + 1)) * 2^32).
    static const uint32_t *sineTable();

private:
    void transform(const unsigned char block[64]);
    void finalize();

    bool finalized = false;
    uint32_t state[4];
    uint32_t count[2];
    unsigned char buffer[64];
    unsigned char digest[16];
};

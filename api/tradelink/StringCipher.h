#pragma once

#include <QByteArray>
#include <QString>

// The one cipher of passwords and saved strings: AES-128-CBC, PKCS#7 padding, standard base64.
// Gateway and earlier runs read the same texts, so the key and the initial chain block must be the
// same wherever these texts are written or read; they are settings (never logged) with fixed defaults.
class StringCipher
{
public:
    static QByteArray defaultKey();
    static QByteArray defaultIv();

    // Defaults, or the 16-character texts "tradelink/cipherKey" and "tradelink/cipherIv" of the
    // application's settings when both are present and 16 bytes long.
    static StringCipher fromSettings();

    StringCipher();
    StringCipher(const QByteArray &key, const QByteArray &iv);

    // Text up to its first zero byte, enciphered and base64-encoded.
    QByteArray encryptText(const QByteArray &plain) const;
    // Throws std::runtime_error "Data not multiple of Block Size" when fewer than 16 bytes decode.
    QByteArray decryptText(const QByteArray &text) const;

    static QByteArray base64Encode(const QByteArray &bytes);
    // Reads up to the first "=" or character outside the alphabet; never fails.
    static QByteArray base64Decode(const QByteArray &text);

private:
    QByteArray m_key;
    QByteArray m_iv;
};

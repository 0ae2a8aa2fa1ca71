#include "StringCipher.h"

#include <QSettings>

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace {

const char kBlockSizeError[] = "Data not multiple of Block Size";

struct CipherCtxFree
{
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// Whole blocks only, no padding by OpenSSL: the padding rules are ours (PKCS#7 on the way in, the
// lenient removal on the way out).
QByteArray runCbc(const QByteArray &key, const QByteArray &iv, const QByteArray &in, bool encrypt)
{
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        throw std::bad_alloc();
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
    const auto *v = reinterpret_cast<const unsigned char *>(iv.constData());
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, k, v, encrypt ? 1 : 0) != 1)
        throw std::runtime_error("Object not Initialized");
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    QByteArray out(in.size() + 16, Qt::Uninitialized);
    int len = 0;
    int tail = 0;
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    if (EVP_CipherUpdate(ctx.get(), o, &len, reinterpret_cast<const unsigned char *>(in.constData()), in.size()) != 1
        || EVP_CipherFinal_ex(ctx.get(), o + len, &tail) != 1)
        throw std::runtime_error(kBlockSizeError);
    out.truncate(len + tail);
    return out;
}

QByteArray upToZero(const QByteArray &bytes)
{
    const int zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.left(zero);
}

} // namespace

QByteArray StringCipher::defaultKey()
{
    return QByteArrayLiteral("9F07C5E3B1D86A24");
}

QByteArray StringCipher::defaultIv()
{
    return QByteArrayLiteral("5B3D7F19E2C4A680");
}

StringCipher StringCipher::fromSettings()
{
    QSettings settings;
    const QByteArray key = settings.value(QStringLiteral("tradelink/cipherKey")).toString().toLatin1();
    const QByteArray iv = settings.value(QStringLiteral("tradelink/cipherIv")).toString().toLatin1();
    if (key.size() == 16 && iv.size() == 16)
        return StringCipher(key, iv);
    return StringCipher();
}

StringCipher::StringCipher()
    : m_key(defaultKey())
    , m_iv(defaultIv())
{
}

StringCipher::StringCipher(const QByteArray &key, const QByteArray &iv)
    : m_key(key)
    , m_iv(iv)
{
    if (m_key.size() != 16 || m_iv.size() != 16)
        throw std::invalid_argument("cipher key and initial vector must be 16 bytes");
}

QByteArray StringCipher::encryptText(const QByteArray &plain) const
{
    QByteArray block = upToZero(plain);
    const int pad = 16 - block.size() % 16;
    block.append(pad, static_cast<char>(pad));
    return base64Encode(runCbc(m_key, m_iv, block, true));
}

QByteArray StringCipher::decryptText(const QByteArray &text) const
{
    QByteArray data = base64Decode(text);
    data.truncate(data.size() / 16 * 16);
    if (data.isEmpty())
        throw std::runtime_error(kBlockSizeError);
    QByteArray clear = upToZero(runCbc(m_key, m_iv, data, false));
    if (clear.isEmpty())
        return clear;
    const int v = static_cast<signed char>(clear.at(clear.size() - 1));
    if (v >= 1 && v <= clear.size())
        clear.chop(v);
    return clear;
}

QByteArray StringCipher::base64Encode(const QByteArray &bytes)
{
    return bytes.toBase64();
}

QByteArray StringCipher::base64Decode(const QByteArray &text)
{
    int n = 0;
    for (; n < text.size(); ++n) {
        const char c = text.at(n);
        const bool inAlphabet
            = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (!inAlphabet)
            break;
    }
    if (n % 4 == 1) // a lone last character carries no whole byte
        --n;
    return QByteArray::fromBase64(text.left(n));
}

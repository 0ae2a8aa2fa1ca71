#include "StringCipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <memory>
#include <vector>

namespace hvlegacy {

const char StringCipher::kDefaultKey[17] = "9F07C5E3B1D86A24";
const char StringCipher::kDefaultIv[17] = "5B3D7F19E2C4A680";

namespace {

struct CipherCtxFree
{
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

} // namespace

StringCipher::StringCipher()
    : m_key(kDefaultKey)
    , m_iv(kDefaultIv)
{
}

StringCipher::StringCipher(const std::string &key, const std::string &iv)
    : StringCipher()
{
    if (key.size() != 16 || iv.size() != 16) {
        m_valid = false;
        return;
    }
    m_key = key;
    m_iv = iv;
}

StringCipher::~StringCipher()
{
    OPENSSL_cleanse(&m_key[0], m_key.size());
    OPENSSL_cleanse(&m_iv[0], m_iv.size());
}

std::string StringCipher::encryptText(const std::string &plain) const
{
    const std::size_t length = plain.find('\0') == std::string::npos ? plain.size() : plain.find('\0');
    const std::size_t pad = 16 - length % 16;
    std::vector<unsigned char> block(length + pad, static_cast<unsigned char>(pad));
    std::copy(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(length), block.begin());
    std::vector<unsigned char> sealed(block.size() + 16);
    int len = 0;
    int tail = 0;
    bool ok = false;
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (ctx
        && EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr,
               reinterpret_cast<const unsigned char *>(m_key.data()),
               reinterpret_cast<const unsigned char *>(m_iv.data()))
            == 1) {
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
        ok = EVP_EncryptUpdate(ctx.get(), sealed.data(), &len, block.data(), static_cast<int>(block.size())) == 1
            && EVP_EncryptFinal_ex(ctx.get(), sealed.data() + len, &tail) == 1;
    }
    OPENSSL_cleanse(block.data(), block.size());
    if (!ok)
        return std::string(); // the gateway refuses the login; nothing of the password leaves
    const int sealedLength = len + tail;
    std::string text(static_cast<std::size_t>(4 * ((sealedLength + 2) / 3)) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(&text[0]), sealed.data(), sealedLength);
    text.resize(static_cast<std::size_t>(written));
    return text;
}

} // namespace hvlegacy

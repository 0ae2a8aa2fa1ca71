#pragma once

// The password cipher the gateway reads: AES-128-CBC, PKCS#7 padding, standard base64. The terminal's trade
// client has the same cipher; this is the library's own copy, free of Qt and never exported.

#include <string>

namespace hvmdapi {

class StringCipher
{
public:
    static const char kDefaultKey[17];
    static const char kDefaultIv[17];

    StringCipher();
    // Both exactly 16 bytes; anything else keeps the defaults and isValid() turns false.
    StringCipher(const std::string &key, const std::string &iv);
    ~StringCipher();
    StringCipher(const StringCipher &) = default;
    StringCipher &operator=(const StringCipher &) = default;

    bool isValid() const { return m_valid; }
    // The text up to its first NUL, enciphered and base64-encoded; the padded clear block is wiped.
    std::string encryptText(const std::string &plain) const;

private:
    std::string m_key;
    std::string m_iv;
    bool m_valid = true;
};

} // namespace hvmdapi

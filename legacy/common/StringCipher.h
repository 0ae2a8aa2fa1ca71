#pragma once

// The password cipher the gateway reads: AES-128-CBC, PKCS#7 padding, standard base64, with the same known
// answers as the terminal's trade client. Free of Qt; compiled into each standalone client with its symbols hidden,
// so that neither exports it.

#include <string>

namespace hvlegacy {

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

} // namespace hvlegacy

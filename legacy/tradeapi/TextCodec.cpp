/*
 * Converts UTF-8 text to a code page with iconv, by default that of the user's locale. The
 * locale's character set is looked up on first use and cached. A conversion returns its input
 * unchanged when the set is unnamed, UTF-8 or ASCII, or when iconv has no converter for it.
 * Otherwise it loops over the input and steps over what iconv rejects instead of failing.
 */
#include "TextCodec.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <strings.h>
#include <vector>

namespace hvtradeapi {

const std::string &localCodeset()
{
    static const std::string codeset = [] {
        std::string name;
        if (locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) {
            // Copied before freelocale(), because the text belongs to the locale object.
            if (const char *text = ::nl_langinfo_l(CODESET, locale))
                name = text;
            ::freelocale(locale);
        }
        return name;
    }();
    return codeset;
}

namespace {

bool keepsUtf8(const std::string &codeset)
{
    return codeset.empty() || ::strcasecmp(codeset.c_str(), "UTF-8") == 0 || ::strcasecmp(codeset.c_str(), "UTF8") == 0
        || ::strcasecmp(codeset.c_str(), "ANSI_X3.4-1968") == 0 || ::strcasecmp(codeset.c_str(), "ASCII") == 0;
}

} // namespace

std::string toLocalCodepage(const std::string &utf8, const std::string &codeset)
{
    if (utf8.empty() || keepsUtf8(codeset))
        return utf8;
    iconv_t cd = ::iconv_open(codeset.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return utf8;
    std::string out;
    std::vector<char> buffer(utf8.size() * 4 + 16);
    char *in = const_cast<char *>(utf8.data());
    std::size_t inLeft = utf8.size();
    while (inLeft > 0) {
        char *dst = buffer.data();
        std::size_t dstLeft = buffer.size();
        const std::size_t rc = ::iconv(cd, &in, &inLeft, &dst, &dstLeft);
        out.append(buffer.data(), buffer.size() - dstLeft);
        if (rc != static_cast<std::size_t>(-1))
            continue;
        // iconv() has already moved `in` past what it converted, so the next pass goes on from
        // there with an empty buffer.
        if (errno == E2BIG)
            continue;
        if (errno == EILSEQ) {
            // A whole character the code page lacks becomes "?"; a byte that starts none is dropped.
            const unsigned char lead = static_cast<unsigned char>(*in);
            // For E2 82 AC the lead byte gives 3 and both followers match 10xxxxxx, so three bytes
            // become one "?". In E2 41 the second byte does not match, and only E2 is dropped.
            std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2
                : lead >= 0xE0 && lead <= 0xEF                ? 3
                : lead >= 0xF0 && lead <= 0xF4                ? 4
                                                              : 0;
            for (std::size_t k = 1; k < length; ++k) {
                if (k >= inLeft || (static_cast<unsigned char>(in[k]) & 0xC0u) != 0x80u)
                    length = 0;
            }
            if (length > 0)
                out.push_back('?');
            const std::size_t skip = length > 0 ? length : 1;
            in += skip;
            inLeft -= skip;
            continue;
        }
        break; // EINVAL: a sequence cut at the end, dropped
    }
    ::iconv_close(cd);
    return out;
}

} // namespace hvtradeapi

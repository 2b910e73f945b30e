/*
 * Percent-encodes text byte by byte for output; both public functions share one helper and differ
 * only in whether a blank is kept.
 */
#include "cliprintable.h"

namespace {

QByteArray encoded(const QString& text, bool keepBlank)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const char c : text.toUtf8()) {
        // Unsigned, so that bytes from 0x80 up give table indexes of 0 to 15: 0xC3 becomes %C3. A
        // '%' passes unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte > 0x20 && byte < 0x7F) || (keepBlank && byte == 0x20)) {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        }
    }
    return out;
}

} // namespace

QByteArray cliEncodedAddress(const QString& address)
{
    return encoded(address, false);
}

QByteArray cliPrintableLine(const QString& text)
{
    return encoded(text, true);
}

#include "common/Scramble.h"

#include "common/Gbk.h"

namespace crm {

namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return 0; // anything else, lower-case letters included, counts as 0
}

} // namespace

QString UnscrambleConfigValue(const QString& text)
{
    QString kept;
    kept.reserve(text.size() / 2);
    for (qsizetype i = 1; i < text.size(); i += 2)
        kept.append(text.at(i));
    std::reverse(kept.begin(), kept.end());
    QByteArray bytes;
    bytes.reserve(kept.size() / 2);
    for (qsizetype i = 0; i + 1 < kept.size(); i += 2)
        bytes.append(char(hexDigit(kept.at(i)) * 16 + hexDigit(kept.at(i + 1))));
    // The stored bytes are GBK, as ScrambleConfigValue writes them; some GBK pairs are valid
    // UTF-8 too, so UTF-8 is only the fall-back for bytes that are no GBK.
    const QString decoded = gbk::decode(bytes);
    if (decoded.contains(QChar::ReplacementCharacter) && gbk::isValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    return decoded;
}

QString ScrambleConfigValue(const QString& value)
{
    static const char digits[] = "0123456789ABCDEF";
    const QByteArray bytes = gbk::encode(value);
    QString hex;
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        hex.append(QLatin1Char(digits[u >> 4]));
        hex.append(QLatin1Char(digits[u & 0xF]));
    }
    std::reverse(hex.begin(), hex.end());
    QString out;
    out.reserve(hex.size() * 2);
    for (qsizetype i = 0; i < hex.size(); ++i) {
        out.append(QLatin1Char(digits[(i * 7 + 3) % 16])); // filler, ignored when read
        out.append(hex.at(i));
    }
    return out;
}

} // namespace crm

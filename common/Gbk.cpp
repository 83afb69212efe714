/*
 * Converts between QString and GBK bytes with iconv, opening a fresh descriptor for each call.
 * encode feeds UTF-32LE, so an unconvertible character is one four-byte unit that is replaced by
 * '?'; decode writes the replacement text for an invalid byte and skips only that byte. The byte
 * counters count ASCII as one byte each without calling iconv, and fits checks that a round trip
 * returns the same text.
 */
#include "common/Gbk.h"

#include <QStringDecoder>

#include <cerrno>
#include <iconv.h>

namespace crm::gbk {

namespace {

class Iconv
{
public:
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Iconv()
    {
        // iconv_open signals failure with (iconv_t)-1; convert then returns an empty result and no
        // close is attempted.
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // Converts in; on an invalid input sequence, writes `replacement` and skips `skip` bytes.
    QByteArray convert(const QByteArray& in, const QByteArray& replacement, int skip)
    {
        QByteArray out;
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            return out;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.constData());
        size_t srcLeft = static_cast<size_t>(in.size());
        char buf[4096];
        while (srcLeft > 0) {
            char* dst = buf;
            size_t dstLeft = sizeof buf;
            const size_t r = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
            out.append(buf, static_cast<qsizetype>(dst - buf));
            if (r == static_cast<size_t>(-1)) {
                // E2BIG only means the 4096-byte buffer filled; its bytes are already appended, so
                // conversion resumes with the remaining input.
                if (errno == E2BIG)
                    continue;
                out.append(replacement);
                // The skip is clamped to what is left, so a truncated tail ends the loop.
                const size_t n = std::min(srcLeft, static_cast<size_t>(skip));
                src += n;
                srcLeft -= n;
                // Resets the conversion state after the skipped bytes.
                iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
            }
        }
        return out;
    }

private:
    iconv_t m_cd;
};

} // namespace

QByteArray encode(const QString& text)
{
    // UTF-32 input lets an unencodable character be skipped as one unit.
    QByteArray utf32;
    utf32.reserve(text.size() * 4);
    for (const char32_t c : text.toUcs4()) {
        // Low byte first, as UTF-32LE requires: U+4E2D becomes 2D 4E 00 00.
        const char b[4] = {char(c & 0xFF), char((c >> 8) & 0xFF), char((c >> 16) & 0xFF),
                           char((c >> 24) & 0xFF)};
        utf32.append(b, 4);
    }
    Iconv cd("GBK", "UTF-32LE");
    return cd.convert(utf32, "?", 4);
}

QString decode(const QByteArray& bytes)
{
    Iconv cd("UTF-8", "GBK");
    return QString::fromUtf8(cd.convert(bytes, "\xEF\xBF\xBD", 1));
}

int byteLength(const QString& text)
{
    bool ascii = true;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    return ascii ? int(text.size()) : int(encode(text).size());
}

QString leftBytes(const QString& text, int maxBytes)
{
    if (maxBytes <= 0)
        return {};
    int used = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype step = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString one = text.mid(i, step);
        // Example: leftBytes("ab中文", 4) counts 1, 2, then 4 for 中; 文 would reach 6, so "ab中" is
        // returned.
        const int len = one.at(0).unicode() < 0x80 ? 1 : int(encode(one).size());
        if (used + len > maxBytes)
            break;
        used += len;
        i += step;
    }
    return text.left(i);
}

bool fits(const QString& text)
{
    // An unencodable character comes back as '?', so the round trip no longer equals the input.
    return decode(encode(text)) == text;
}

QString firstUnfit(const QString& text)
{
    for (qsizetype i = 0; i < text.size();) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() &&
                          text.at(i + 1).isLowSurrogate();
        const QString c = text.mid(i, pair ? 2 : 1);
        if (!fits(c))
            return c;
        i += c.size();
    }
    return {};
}

bool isValidUtf8(const QByteArray& bytes)
{
    QStringDecoder dec(QStringDecoder::Utf8);
    // The decode call must run for hasError to reflect the bytes.
    QString s = dec.decode(bytes);
    return !dec.hasError();
}

QString decodeUtf8OrGbk(const QByteArray& bytes)
{
    return isValidUtf8(bytes) ? QString::fromUtf8(bytes) : decode(bytes);
}

} // namespace crm::gbk

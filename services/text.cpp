/*
 * Converts text between Qt strings and the CP950 and CP936 code pages, and measures, cuts, pads
 * and compares text by its CP950 bytes. Conversions go through UTF-8 and an iconv descriptor that
 * each thread keeps for its direction, so no locking is needed. Width is counted per code point
 * without converting, while comparison converts only when a byte outside ASCII turns up.
 */
#include "text.h"

#include <QList>

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace zv::text {
namespace {

// One iconv descriptor per direction and thread; iconv handles are not thread-safe.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    // A copy would hold the same descriptor, and both destructors would close it.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts in; an input sequence the target cannot hold is replaced by
    // `replacement` and skipped (one UTF-8 character or one source byte).
    std::string run(const char* in, size_t len, bool fromUtf8, const char* replacement) {
        std::string out;
        if (cd_ == reinterpret_cast<iconv_t>(-1)) return out;
        // The descriptor is reused from call to call; this puts it back in its initial state, so
        // nothing left from an earlier text affects this one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        out.resize(len * 4 + 16);
        char* src = const_cast<char*>(in);
        size_t srcLeft = len;
        char* dst = out.data();
        size_t dstLeft = out.size();
        while (srcLeft > 0) {
            size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            if (r != static_cast<size_t>(-1)) break;
            if (errno == E2BIG) {
                // iconv has already moved src and dst past what it converted. The offset is taken
                // before resize, which may move the buffer, and the loop then resumes at the first
                // unconverted byte.
                size_t used = dst - out.data();
                out.resize(out.size() * 2);
                dst = out.data() + used;
                dstLeft = out.size() - used;
                continue;
            }
            // EILSEQ or EINVAL: replace one character and go on.
            size_t skip = 1;
            if (fromUtf8) {
                unsigned char c = static_cast<unsigned char>(*src);
                // The lead byte tells the length of a UTF-8 character: 0xE4 skips 3 bytes. A
                // character cut off at the end of the input skips only what is left. CP950 or
                // CP936 input skips a single byte, so the byte after a bad one is tried again as a
                // start.
                skip = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
                if (skip > srcLeft) skip = srcLeft;
            }
            src += skip;
            srcLeft -= skip;
            size_t rl = std::strlen(replacement);
            if (dstLeft < rl + 8) {
                size_t used = dst - out.data();
                out.resize(out.size() * 2 + rl);
                dst = out.data() + used;
                dstLeft = out.size() - used;
            }
            std::memcpy(dst, replacement, rl);
            dst += rl;
            dstLeft -= rl;
        }
        // Drops the unused room, so the result's size is the number of bytes written.
        out.resize(dst - out.data());
        return out;
    }

private:
    iconv_t cd_;
};

Converter& toBig5() {
    thread_local Converter c("CP950", "UTF-8");
    return c;
}
Converter& fromBig5() {
    thread_local Converter c("UTF-8", "CP950");
    return c;
}
Converter& toGb() {
    thread_local Converter c("CP936", "UTF-8");
    return c;
}
Converter& fromGb() {
    thread_local Converter c("UTF-8", "CP936");
    return c;
}

QByteArray encode(Converter& c, const QString& s) {
    const QByteArray u = s.toUtf8();
    std::string r = c.run(u.constData(), u.size(), true, "?");
    return QByteArray(r.data(), static_cast<qsizetype>(r.size()));
}

QString decode(Converter& c, const QByteArray& b) {
    // The replacement is U+FFFD written in UTF-8, so undecodable bytes stay visible in the text.
    std::string r = c.run(b.constData(), b.size(), false, "\xEF\xBF\xBD");
    return QString::fromUtf8(r.data(), static_cast<qsizetype>(r.size()));
}

// Width of one code point in CP950: ASCII one byte, everything else two.
int charWidth(char32_t cp) { return cp < 0x80 ? 1 : 2; }

}  // namespace

QByteArray toCp950(const QString& s) { return encode(toBig5(), s); }
QString fromCp950(const QByteArray& bytes) { return decode(fromBig5(), bytes); }
QByteArray toCp936(const QString& s) { return encode(toGb(), s); }
QString fromCp936(const QByteArray& bytes) { return decode(fromGb(), bytes); }

// Goes by code point, so a surrogate pair counts two, not four. A character CP950 lacks also
// counts two, although toCp950 writes it as a single '?'; encoded bytes can therefore be fewer
// than this width.
int big5Width(const QString& s) {
    int w = 0;
    for (char32_t cp : s.toUcs4()) w += charWidth(cp);
    return w;
}

QString big5Cut(const QString& s, int n) {
    int w = 0;
    qsizetype i = 0;
    while (i < s.size()) {
        char32_t cp = s.at(i).unicode();
        qsizetype len = 1;
        if (s.at(i).isHighSurrogate() && i + 1 < s.size()) {
            cp = QChar::surrogateToUcs4(s.at(i), s.at(i + 1));
            len = 2;
        }
        // Stops before the character that would pass n. With "A中文" and n 4 the widths run 1, 3, 5,
        // so "A中" is kept, 3 wide.
        if (w + charWidth(cp) > n) break;
        w += charWidth(cp);
        i += len;
    }
    return s.left(i);
}

// The cut can end one short of n when a two-byte character did not fit; the blanks are counted
// from the cut's real width, which makes up that byte too.
QString big5Pad(const QString& s, int n) {
    QString cut = big5Cut(s, n);
    return cut + QString(n - big5Width(cut), QLatin1Char(' '));
}

QString rtrim(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' ')) --n;
    return s.left(n);
}

int compareBig5Bytes(const char* a, int alen, const char* b, int blen) {
    while (alen > 0 && a[alen - 1] == ' ') --alen;
    while (blen > 0 && b[blen - 1] == ' ') --blen;
    const char* const ua = a;
    const char* const ub = b;
    const int ualen = alen, ublen = blen;
    // ASCII bytes are the same in UTF-8 and CP950, so two pure ASCII texts are compared as they
    // stand. One byte of 0x80 or more on either side sends both through the conversion.
    bool ascii = true;
    for (int i = 0; i < alen && ascii; ++i) ascii = static_cast<unsigned char>(a[i]) < 0x80;
    for (int i = 0; i < blen && ascii; ++i) ascii = static_cast<unsigned char>(b[i]) < 0x80;
    std::string ea, eb;
    if (!ascii) {
        ea = toBig5().run(a, alen, true, "?");
        eb = toBig5().run(b, blen, true, "?");
        a = ea.data();
        alen = static_cast<int>(ea.size());
        b = eb.data();
        blen = static_cast<int>(eb.size());
    }
    int r = std::memcmp(a, b, static_cast<size_t>(std::min(alen, blen)));
    if (r != 0) return r;
    // With an equal common part the shorter text comes first. For ASCII a difference of 0 is
    // final, since equal bytes mean equal texts; converted texts go on to the tie-break.
    if (alen != blen || ascii) return alen - blen;
    // Two texts that encode alike (characters outside CP950 all become '?') are
    // still two texts: the tie goes by code point, which UTF-8 bytes keep.
    r = std::memcmp(ua, ub, static_cast<size_t>(std::min(ualen, ublen)));
    return r != 0 ? r : ualen - ublen;
}

QString outsideCp950(const QString& s) {
    for (int i = 0; i < s.size(); ++i) {
        if (s[i].unicode() < 0x80) continue;
        const int n = s[i].isHighSurrogate() && i + 1 < s.size() ? 2 : 1;
        const QString ch = s.mid(i, n);
        const QByteArray b = toCp950(ch);
        // ASCII was passed over above, so a lone "?" here can only be the replacement. The way
        // back must also give the same character, which catches mappings that work in one
        // direction only.
        if (b == "?" || fromCp950(b) != ch) return ch;
        i += n - 1;
    }
    return {};
}

int compareBig5(const QString& a, const QString& b) {
    const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
    return compareBig5Bytes(ua.constData(), ua.size(), ub.constData(), ub.size());
}

}  // namespace zv::text

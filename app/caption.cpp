#include "caption.h"

#include <QHash>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QtEndian>

#include <algorithm>
#include <clocale>
#include <cstring>

namespace zv::app {

namespace {

// Characters the text layout gives one glyph each, from the font's character map, at
// the font's own advance: Chinese characters and spaces have no kerning, ligatures or
// marks to apply.
bool oneGlyphEach(QChar c) {
    const char16_t u = c.unicode();
    return u == u' ' || u == 0x3000 || (u >= 0x3400 && u <= 0x4dbf) || (u >= 0x4e00 && u <= 0x9fff) ||
           (u >= 0xf900 && u <= 0xfaff);
}

// The text layout takes its glyphs' forms for the language of the locale: only in
// a locale of no language, of English or of Traditional Chinese are they the ones
// the character map gives (the others pick their own regional forms).
bool localeKeepsMappedForms() {
    const char* l = std::setlocale(LC_CTYPE, nullptr);
    if (!l || !*l || std::strcmp(l, "C") == 0 || std::strncmp(l, "C.", 2) == 0 || std::strcmp(l, "POSIX") == 0) return true;
    return std::strncmp(l, "en", 2) == 0 || std::strncmp(l, "zh_TW", 5) == 0;
}

// The advance the text layout gives a glyph depends, with design metrics, on its
// advance in the face's metrics table alone: each distinct one is asked of the font
// once (one glyph loaded for its metrics) and shared by the glyphs that have it. The
// face's table is read once.
class Advances {
public:
    explicit Advances(const QRawFont& font) : font_(font) {
        Face& face = faces()[font.familyName() + '/' + font.styleName()];
        if (face.hmtx.isNull()) {
            face.hmtx = font.fontTable("hmtx");
            const QByteArray hhea = font.fontTable("hhea");
            if (hhea.size() >= 36) face.longMetrics = qFromBigEndian<quint16>(hhea.constData() + 34);
            if (face.hmtx.size() < 4 * face.longMetrics) face.longMetrics = 0;
        }
        face_ = &face;
        known_ = &face.bySize[font.pixelSize()];
    }
    bool ok() const { return face_->longMetrics > 0; }
    qreal of(quint32 glyph) {
        const int i = int(std::min<quint32>(glyph, quint32(face_->longMetrics - 1)));
        const quint16 units = qFromBigEndian<quint16>(face_->hmtx.constData() + 4 * i);
        if (const auto it = known_->constFind(units); it != known_->constEnd()) return *it;
        const QList<QPointF> a = font_.advancesForGlyphIndexes(QList<quint32>{glyph});
        const qreal x = a.isEmpty() ? 0 : a.first().x();
        known_->insert(units, x);
        return x;
    }

private:
    struct Face {
        QByteArray hmtx;
        int longMetrics = 0;
        QHash<qreal, QHash<quint16, qreal>> bySize;
    };
    static QHash<QString, Face>& faces() {
        static QHash<QString, Face> h;
        return h;
    }
    QRawFont font_;
    Face* face_;
    QHash<quint16, qreal>* known_;
};

// The ascent and height of a line of the font as the text layout gives them (its
// own rounding), from a line of one blank laid out once for each font.
struct LineMetrics {
    qreal ascent = 0, height = 0;
};

LineMetrics lineMetrics(const QFont& font) {
    static QHash<QString, LineMetrics> known;
    const QString key = font.key() + QLatin1Char('/') + QString::number(int(font.hintingPreference()));
    if (const auto it = known.constFind(key); it != known.constEnd()) return *it;
    QTextLayout layout(QStringLiteral(" "), font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const LineMetrics m{line.ascent(), line.height()};
    known.insert(key, m);
    return m;
}

}  // namespace

bool Caption::layOutDirect() {
    // Design metrics (no hinting across) make an advance its metrics table's; other
    // hinting is left to the text layout.
    const QFont::HintingPreference h = font_.hintingPreference();
    if (h != QFont::PreferVerticalHinting && h != QFont::PreferNoHinting) return false;
    if (font_.letterSpacing() != 0 || font_.wordSpacing() != 0 || font_.stretch() > 0) return false;
    if (!std::all_of(text_.begin(), text_.end(), oneGlyphEach) || !localeKeepsMappedForms()) return false;
    const QRawFont raw = QRawFont::fromFont(font_);
    if (!raw.isValid()) return false;
    const QList<quint32> glyphs = raw.glyphIndexesForString(text_);
    // A character the font lacks is drawn by a fallback font, which the layout finds.
    if (glyphs.size() != text_.size() || glyphs.contains(0u)) return false;
    Advances advances(raw);
    if (!advances.ok()) return false;
    const LineMetrics line = lineMetrics(font_);
    QList<QPointF> at;
    at.reserve(glyphs.size());
    qreal x = 0;
    for (const quint32 g : glyphs) {
        at << QPointF(x, line.ascent);
        x += advances.of(g);
    }
    run_.setRawFont(raw);
    run_.setGlyphIndexes(glyphs);
    run_.setPositions(at);
    size_ = QSizeF(x, line.height);
    return true;
}

void Caption::set(const QString& text, const QFont& font) {
    if (set_ && text == text_ && font == font_) return;
    set_ = true;
    text_ = text;
    font_ = font;
    run_ = QGlyphRun();
    laid_ = QStaticText();
    size_ = {};
    if (text.isEmpty() || layOutDirect()) return;
    run_ = QGlyphRun();
    laid_.setTextFormat(Qt::PlainText);
    laid_.setText(text);
    laid_.prepare(QTransform(), font);
    size_ = laid_.size();
}

void Caption::drawAt(QPainter& p, const QPointF& at) const {
    if (!run_.isEmpty()) {
        p.drawGlyphRun(at, run_);
        return;
    }
    p.setFont(font_);
    p.drawStaticText(at, laid_);
}

void Caption::draw(QPainter& p, const QRect& area, bool centred) const {
    if (text_.isEmpty() || area.isEmpty()) return;
    const QSizeF s = size_;
    const QPointF at(centred ? area.left() + (area.width() - s.width()) / 2 : area.left(),
                     area.top() + (area.height() - s.height()) / 2);
    const bool cut = s.width() > area.width() || s.height() > area.height();
    if (cut) {
        p.save();
        p.setClipRect(area, Qt::IntersectClip);
    }
    drawAt(p, at);
    if (cut) p.restore();
}

}  // namespace zv::app

#pragma once
// A caption of the home panel, laid out once and drawn from its glyphs: laying out
// Chinese text is the larger part of drawing it, and the panel's captions do not
// change while it is up.
#include <QFont>
#include <QGlyphRun>
#include <QSizeF>
#include <QStaticText>
#include <QString>

class QPainter;
class QRect;

namespace zv::app {

class Caption {
public:
    // Laid out again only when given another text or font.
    void set(const QString& text, const QFont& font);
    QSizeF size() const { return size_; }
    // Draws the caption in `area`: at its left or centred across it, centred down it;
    // what does not fit is cut at the area's edges.
    void draw(QPainter& p, const QRect& area, bool centred) const;
    // Drawn with its top left at `at`, as a static text of it is.
    void drawAt(QPainter& p, const QPointF& at) const;
    // Whether the caption was laid out a glyph a character, without the text layout.
    bool direct() const { return !run_.isEmpty(); }

private:
    bool layOutDirect();

    QString text_;
    QFont font_;
    bool set_ = false;
    QStaticText laid_;  // text that needs the text layout
    QGlyphRun run_;     // text of one glyph a character
    QSizeF size_;
};

}  // namespace zv::app

#pragma once
// The anchors of the report benchmarks: a report's page drawn straight into
// QPdfWriter with SQLite's own statements and cached glyph runs, no framework in
// between. A tabular layout (its page header with the company, title, criteria and
// page numbers, rules and captions, one line a row, a summary of the count and the
// sums) is described once as a table of its boxes; the anchor counts the pages
// first, as the program does, then reads its rows once.
#include "benchrun.h"

#include "services/report/searchablefont.h"

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QString>
#include <QVector>

#include <cmath>
#include <cstdlib>
#include <functional>

namespace zv::bench {

// A copy of a case's last PDF as `name` in the folder ZV_BENCH_KEEP_PDF names, when
// set, so that its text can be compared from one build to the next.
inline void keepPdf(const QString& pdf, const QString& name) {
    const QString folder = qEnvironmentVariable("ZV_BENCH_KEEP_PDF");
    if (folder.isEmpty()) return;
    QFile::remove(folder + "/" + name);
    QFile::copy(pdf, folder + "/" + name);
}

// A font of the anchor: glyphs and advances looked up once a character, and the
// glyphs of a page gathered into one run drawn at the page's end.
class AnchorFont {
public:
    AnchorFont(double points, bool bold, double dpi) {
        QFont f(QStringLiteral("Noto Sans CJK TC"));
        f.setBold(bold);
        f.setFamily(report::searchableFamily(f));
        f.setPixelSize(100);
        f.setHintingPreference(QFont::PreferNoHinting);
        raw_ = QRawFont::fromFont(f);
        raw_.setPixelSize(points * dpi / 72);
        ascent_ = raw_.ascent();
    }
    // `text` in the box from x to x + w (device pixels) on the line whose top is y.
    void add(const QString& text, double x, double y, double w, Qt::Alignment align = Qt::AlignLeft) {
        const qsizetype first = glyphs_.size();
        double width = 0;
        for (const QChar c : text) {
            auto it = cache_.find(c.unicode());
            if (it == cache_.end()) {
                quint32 g = 0;
                int count = 1;
                raw_.glyphIndexesForChars(&c, 1, &g, &count);
                QPointF advance;
                raw_.advancesForGlyphIndexes(&g, &advance, 1, QRawFont::SeparateAdvances);
                it = cache_.insert(c.unicode(), {g, advance.x()});
            }
            glyphs_.append(it->first);
            positions_.append(QPointF(x + width, y + ascent_));
            width += it->second;
        }
        const double shift = align & Qt::AlignRight ? w - width : align & Qt::AlignHCenter ? (w - width) / 2 : 0;
        if (shift != 0)
            for (qsizetype i = first; i < positions_.size(); ++i) positions_[i].rx() += shift;
    }
    void flush(QPainter& p) {
        if (glyphs_.isEmpty()) return;
        QGlyphRun run;
        run.setRawFont(raw_);
        run.setGlyphIndexes(glyphs_);
        run.setPositions(positions_);
        p.drawGlyphRun(QPointF(0, 0), run);
        glyphs_.clear();
        positions_.clear();
    }

private:
    QRawFont raw_;
    double ascent_ = 0;
    QHash<char16_t, std::pair<quint32, double>> cache_;
    QVector<quint32> glyphs_;
    QVector<QPointF> positions_;
};

// Digits grouped by thousands.
inline QString grouped(qint64 v) {
    QString digits = QString::number(std::llabs(v));
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, ',');
    return v < 0 ? "-" + digits : digits;
}

// A stored scaled integer (`scale` decimals stored) with `shown` decimals, grouped
// ("#,##0.00" shows 2); with `trim`, trailing zero decimals dropped ("#,##0.###").
inline QString number(qint64 stored, int scale, int shown, bool trim = false) {
    qint64 v = stored;
    for (int i = scale; i > shown; --i) v = (v + (v >= 0 ? 5 : -5)) / 10;
    for (int i = scale; i < shown; ++i) v *= 10;
    qint64 unit = 1;
    for (int i = 0; i < shown; ++i) unit *= 10;
    QString part = shown > 0 ? QString::number(std::llabs(v) % unit).rightJustified(shown, '0') : QString();
    if (trim)
        while (!part.isEmpty() && part.back() == '0') part.chop(1);
    return (v < 0 ? "-" : "") + grouped(std::llabs(v) / unit) + (part.isEmpty() ? QString() : "." + part);
}

// What a box of a row shows, from the statement's column of that number.
struct AnchorColumn {
    // Running: the sum so far of this column less `minus`, from the layout's opening;
    // Flag: "結案" for a 1.
    enum Kind { Text, Date, Number, Running, Flag };
    int column;
    double x, w;  // millimetres from the left margin
    Kind kind = Text;
    int scale = 0, shown = 2;  // Number: decimals stored and shown
    bool summed = false;       // Number: its sum in the summary
    bool trim = false;         // Number: trailing zero decimals dropped
    Qt::Alignment align = Qt::AlignRight;
    int minus = -1;  // Running: the column taken off
};

struct AnchorCaption {
    QString text;
    double x, y, w;
    Qt::Alignment align = Qt::AlignLeft;
    bool bold = false;
};

struct AnchorLayout {
    bool landscape = true;
    double points = 9;
    double rowHeight = 5.5;
    double headerHeight = 27, summaryHeight = 8;
    QString company, title;
    QVector<AnchorCaption> header;      // the criteria line and the column captions
    double pageNoX = 217, pageNoY = 8;  // the "第 n 頁 / 共 m 頁" box, 60 mm wide
    QVector<AnchorColumn> columns;
    QString countLabel = QStringLiteral("合計: %1 筆");  // empty: the summary counts nothing
    AnchorCaption summaryLabel;                          // a text of the summary ("本期損益")
    QVector<AnchorCaption> summary;                      // further texts of the summary, from its top
    QVector<double> rules{20.5, 26.5};                   // the header's rules, millimetres from its top
    QChar dateSeparator = '/';                           // dates as yyyy/MM/dd, or with this between
    qint64 opening = 0;                                  // where a Running column starts
    QStringList openingRow;                              // a first row of these texts, one a column (the balance carried forward)
    QString sql;
    QStringList params;
};

// The layout drawn into `pdf`; the rows printed.
inline qint64 drawAnchor(sqlite3* db, const AnchorLayout& l, const QString& pdf) {
    QFile::remove(pdf);
    QPdfWriter writer(pdf);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), l.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0)));
    writer.setCreator("zvrental");
    const double dpi = writer.resolution(), mm = dpi / 25.4;
    const double width = l.landscape ? 277 : 190, height = l.landscape ? 190 : 277;
    AnchorFont body(l.points, false, dpi), bold(l.points, true, dpi), title(13, true, dpi), subtitle(12, true, dpi);
    QPainter p(&writer);
    p.setPen(Qt::black);
    auto bindAll = [&](sqlite3_stmt* s) {
        for (int i = 0; i < l.params.size(); ++i) {
            const QByteArray b = l.params[i].toUtf8();
            sqlite3_bind_text(s, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        }
    };
    // The pages counted first: the rows of a page under its header, the summary on
    // the last one when it fits.
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, ("SELECT count(*) FROM (" + l.sql + ")").toUtf8().constData(), -1, &s, nullptr);
    bindAll(s);
    const qint64 rows = (sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0) + (l.openingRow.isEmpty() ? 0 : 1);
    sqlite3_finalize(s);
    const int perPage = int((height - l.headerHeight) / l.rowHeight);
    const qint64 onLast = rows == 0 ? 0 : (rows - 1) % perPage + 1;
    const qint64 pages = std::max<qint64>(1, (rows + perPage - 1) / perPage) +
                         (onLast * l.rowHeight + l.summaryHeight > height - l.headerHeight ? 1 : 0);
    const double left = 10 * mm, top = 10 * mm;
    auto flush = [&] {
        for (AnchorFont* f : {&title, &subtitle, &bold, &body}) f->flush(p);
    };
    qint64 page = 0;
    double y = 0;
    auto header = [&] {
        ++page;
        title.add(l.company, left, top, width * mm, Qt::AlignHCenter);
        subtitle.add(l.title, left, top + 7 * mm, width * mm, Qt::AlignHCenter);
        for (const AnchorCaption& c : l.header)
            (c.bold ? bold : body).add(c.text, left + c.x * mm, top + c.y * mm, c.w * mm, c.align);
        body.add(QStringLiteral("第 %1 頁 / 共 %2 頁").arg(page).arg(pages), left + l.pageNoX * mm, top + l.pageNoY * mm, 60 * mm,
                 Qt::AlignRight);
        for (const double rule : l.rules) p.drawLine(QPointF(left, top + rule * mm), QPointF(left + width * mm, top + rule * mm));
        y = top + l.headerHeight * mm;
    };
    QVector<qint64> sums(l.columns.size());
    sqlite3_prepare_v2(db, l.sql.toUtf8().constData(), -1, &s, nullptr);
    bindAll(s);
    header();
    qint64 printed = 0, running = l.opening;
    auto nextLine = [&] {
        if (printed > 0 && printed % perPage == 0) {
            flush();
            writer.newPage();
            header();
        }
    };
    if (!l.openingRow.isEmpty()) {
        for (int c = 0; c < l.columns.size(); ++c)
            body.add(l.openingRow.value(c), left + l.columns[c].x * mm, y, l.columns[c].w * mm,
                     l.columns[c].kind == AnchorColumn::Text || l.columns[c].kind == AnchorColumn::Date ? Qt::AlignLeft
                                                                                                        : l.columns[c].align);
        y += l.rowHeight * mm;
        ++printed;
    }
    while (sqlite3_step(s) == SQLITE_ROW) {
        nextLine();
        for (int c = 0; c < l.columns.size(); ++c) {
            const AnchorColumn& col = l.columns[c];
            QString v;
            if (col.kind == AnchorColumn::Running) {
                running += sqlite3_column_int64(s, col.column) - sqlite3_column_int64(s, col.minus);
                v = number(running, col.scale, col.shown);
            } else if (col.kind == AnchorColumn::Flag) {
                v = sqlite3_column_int64(s, col.column) == 1 ? QStringLiteral("結案") : QString();
            } else if (col.kind == AnchorColumn::Number) {
                const qint64 stored = sqlite3_column_int64(s, col.column);
                sums[c] += stored;
                v = number(stored, col.scale, col.shown, col.trim);
            } else {
                const auto* t = reinterpret_cast<const char16_t*>(sqlite3_column_text16(s, col.column));
                v = QString::fromUtf16(t, sqlite3_column_bytes16(s, col.column) / 2);
                while (!v.isEmpty() && v.back() == ' ') v.chop(1);
                if (col.kind == AnchorColumn::Date) v.replace('-', l.dateSeparator);
            }
            body.add(v, left + col.x * mm, y, col.w * mm,
                     col.kind == AnchorColumn::Number || col.kind == AnchorColumn::Running ? col.align : Qt::AlignLeft);
        }
        y += l.rowHeight * mm;
        ++printed;
    }
    sqlite3_finalize(s);
    if (y + l.summaryHeight * mm > top + height * mm) {
        flush();
        writer.newPage();
        header();
    }
    p.drawLine(QPointF(left, y + 0.5 * mm), QPointF(left + width * mm, y + 0.5 * mm));
    if (!l.countLabel.isEmpty()) body.add(l.countLabel.arg(printed), left, y + 1.5 * mm, 60 * mm);
    if (!l.summaryLabel.text.isEmpty())
        (l.summaryLabel.bold ? bold : body)
            .add(l.summaryLabel.text, left + l.summaryLabel.x * mm, y + 1.5 * mm, l.summaryLabel.w * mm);
    for (const AnchorCaption& c : l.summary) (c.bold ? bold : body).add(c.text, left + c.x * mm, y + c.y * mm, c.w * mm, c.align);
    for (int c = 0; c < l.columns.size(); ++c)
        if (l.columns[c].summed)
            body.add(number(l.columns[c].kind == AnchorColumn::Running ? running - l.opening : sums[c], l.columns[c].scale,
                            l.columns[c].shown),
                     left + l.columns[c].x * mm, y + 1.5 * mm, l.columns[c].w * mm, Qt::AlignRight);
    flush();
    p.end();
    return printed;
}

// The pages of a PDF as QPdfWriter writes them: one page object each, its
// dictionary uncompressed.
inline int pdfPages(const QString& pdf) {
    QFile f(pdf);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray data = f.readAll();
    int pages = 0;
    for (qsizetype at = data.indexOf("/Type /Page"); at >= 0; at = data.indexOf("/Type /Page", at + 1))
        if (at + 11 >= data.size() || data[at + 11] != 's') ++pages;
    return pages;
}

// The anchor as a benchmark case: its time, the rows and pages it printed and its
// memory.
inline void anchorCase(benchmark::State& state, sqlite3* db, const std::function<AnchorLayout()>& layout, const QString& pdf) {
    const PeakMemory memory;
    qint64 rows = 0;
    for (auto _ : state) rows = drawAnchor(db, layout(), pdf);
    state.counters["rows"] = double(rows);
    state.counters["pdf_kB"] = double(QFileInfo(pdf).size()) / 1024.0;
    state.counters["pages"] = pdfPages(pdf);
    memory.report(state);
}

}  // namespace zv::bench

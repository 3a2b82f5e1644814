#pragma once
// A report kept as its laid-out pages: what the report preview window shows,
// converts and saves. The pages come from a render of a layout over a cursor, or
// from a saved portable report file ("RPK", this program's own: the pages
// compressed, every object with its place, font, text, picture or bar code) or
// its XML form. A reopened file paints exactly the pages that were saved.
#include "services/report/engine.h"

#include <QImage>
#include <QPageLayout>
#include <QString>
#include <QVector>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

class QPagedPaintDevice;
class QPrinter;

namespace zv::report {

// How the saved files' values are written: as CBOR or as XML elements (pagelist.cpp).
class TreeWriter;

class PageDocument {
public:
    PageDocument() = default;

    // Renders the cursor through the report; the document shares the report, which
    // the pages point into. `result` says how the render went.
    static PageDocument render(std::shared_ptr<const Report> report, db::Cursor& cursor, const RenderOptions& options,
                               RenderResult* result);
    // A saved portable report file or its XML form; nullopt with `error` set when the
    // file cannot be read or is not one.
    static std::optional<PageDocument> loadRpk(const QString& path, QString* error);
    static std::optional<PageDocument> loadXml(const QString& path, QString* error);

    const QString& name() const { return name_; }
    int pageCount() const { return int(pages_.size()); }
    // A page unpacked; the last one asked for is kept, so painting it again is cheap.
    Page page(int index) const;
    // The size of a page (units) without unpacking it.
    QSizeF pageSize(int index) const { return shapes_[pages_[index].shape].size; }
    // The texts of a page, in the order they print (for finding a text).
    QStringList texts(int index) const;

    // Writers; `first` and `last` count from 1, and 0 in either means every page.
    // False with `error` set when the file could not be written.
    bool saveRpk(const QString& path, QString* error, int first = 0, int last = 0) const;
    bool saveXml(const QString& path, QString* error, int first = 0, int last = 0) const;
    bool writePdf(const QString& path, QString* error, int first = 0, int last = 0) const;
    // The texts of the pages on a grid of rows and columns, as a spreadsheet (.xlsx)
    // or a word-processor document (ODF text, one table per page).
    bool writeXlsx(const QString& path, QString* error, int first = 0, int last = 0) const;
    bool writeOdt(const QString& path, QString* error, int first = 0, int last = 0) const;
    // One page as a 24-bit picture.
    QImage image(int index, int dpi) const;

    // Why the pages could not go to the spill file and stay in memory ("" when they
    // could, or when the document is short enough to be kept in memory anyway).
    const QString& spillError() const { return spillError_; }
    // Why a page could not be read back from the spill file ("" while every page
    // could); such a page shows empty, and no writer reports success after it.
    const QString& readError() const { return readError_; }
    // The packed bytes a document keeps in memory before its pages go to a spill file
    // in the temp folder (tests lower it). A megabyte: the few hundred pages a preview
    // shows first are read back from the system's file cache just as quickly.
    static constexpr qint64 kSpillThreshold = 1024 * 1024;
    static void setSpillThreshold(qint64 bytes);
    // The largest tree a portable file holds before compression: its length is kept in
    // 32 bits, so a longer report is refused (tests lower it).
    static void setLargestRpkTree(quint64 bytes);

    // The paper of the pages, for a printer or a preview.
    QPageLayout pageLayout() const;
    // Paints every page on a printer that a painter has not opened yet.
    void paint(QPrinter& printer) const;

private:
    struct Store;
    class Spill;
    class Loader;
    // A page as kept: its objects packed into a compressed byte string, so a long
    // report held for the preview costs a few bytes a text instead of a full object
    // tree a text. Pictures and bar codes stay shared beside the packed pages. Once a
    // document's packed bytes pass the spill threshold they are written to its spill
    // file (`offset` and `length` there) and read back when the page is unpacked.
    // Kept small, since a long report has one for each of its tens of thousands of
    // pages: the bytes still in memory are in `memory_`, the size and styles in
    // `shapes_`, which the pages of a report share.
    struct Packed {
        qint64 offset = -1;  // -1 while the bytes are in memory
        int length = 0;
        int number = 0;
        int shape = 0;
    };
    // A page's size and the styles of its items in the order they are first used,
    // so a writer numbers the styles of a range without unpacking its pages twice.
    struct Shape {
        QSizeF size;
        QVector<const ObjectStyle*> styles;
    };
    struct Shared {
        QVector<QImage> images;
        QVector<std::shared_ptr<const BarcodeShape>> barcodes;
    };
    void append(const Page& page);
    // Moves the packed bytes kept in memory to the spill file, opening it first.
    void spillPages();
    // Whether the page at `index` is in the range `first`..`last` (see the writers).
    bool inRange(int index, int first, int last) const;
    // Calls `f` with every page in the range, one unpacked at a time.
    void forEachPage(int first, int last, const std::function<void(const Page&)>& f) const;
    // Writes the pages in the range as one tree of values (the saved files' content),
    // page by page; false when a page could not be read back, the work was
    // canceled (`canceled` set) or `writing` says the file failed.
    bool writeTree(TreeWriter& w, int first, int last, const std::function<bool()>& writing, bool* canceled) const;
    bool saveTree(const QString& path, QString* error, int first, int last, bool rpk) const;

    QString name_;
    std::deque<Packed> pages_;  // no copy of the whole index each time it grows
    // The packed bytes of the last pages, those not in the spill file.
    QVector<QByteArray> memory_;
    int firstInMemory() const { return pageCount() - int(memory_.size()); }
    qint64 bytesInMemory_ = 0;
    QVector<Shape> shapes_;
    std::map<std::tuple<qreal, qreal, QVector<const ObjectStyle*>>, int> shapeIndex_;
    int shapeOf(QSizeF size, QVector<const ObjectStyle*>&& styles);
    std::shared_ptr<Spill> spill_;  // shared between the copies of a document
    QString spillError_;
    mutable QString readError_;
    // False with `error` set once a page could not be read back whole.
    bool pagesReadWhole(QString* error) const;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    mutable int unpackedIndex_ = -1;
    mutable Page unpacked_;
    std::shared_ptr<const void> owner_;  // what the items' definitions and styles live in
};

}  // namespace zv::report

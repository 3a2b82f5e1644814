#pragma once
// Barcodes of report objects, encoded by zint into shapes in the symbol's own units;
// the painter scales them into the object's box.
#include <QRectF>
#include <QString>
#include <QVector>

namespace zv::report {

struct BarcodeShape {
    struct Text {
        QPointF at;       // where zint puts the text (its halign says which point)
        double size = 0;  // font height in symbol units
        int halign = 0;   // 0 centre, 1 left, 2 right
        QString text;
    };
    struct Dot {
        QPointF centre;
        double diameter = 0;
        bool hexagon = false;
    };
    QSizeF size;  // the whole symbol, in symbol units
    QVector<QRectF> bars;
    QVector<Dot> dots;
    QVector<Text> texts;
    bool fixedRatio = false;  // matrix codes keep their aspect ratio
};

// The zint symbology of a name ("code128", "qrcode", "ean13", ...) or number; 0 when unknown.
int symbologyOf(const QString& name);
// Encodes data; false with `error` set when zint refuses it.
bool encodeBarcode(int symbology, const QString& data, bool humanReadable, BarcodeShape* out, QString* error);

}  // namespace zv::report

/*
 * Encodes barcodes with zint and hands them back as plain shapes for a report to draw. A symbology
 * name or number is first resolved to zint's number, which then goes with the data into the
 * encoder. The resulting rectangles, hexagons, circles and texts are copied out in zint's own
 * units before its symbol is freed. Both steps get the library through the same on-demand loader
 * and have to cope with its absence.
 */
#include "barcode.h"

#include "../loadlib.h"

#include <zint.h>

#include <memory>

namespace zv::report {

namespace {

// zint is loaded when a barcode is first encoded (most starts draw none).
struct Zint {
    // The types come from the declarations in zint.h, so the pointers keep the header's signatures
    // without calling the library by direct linkage.
    decltype(&ZBarcode_ValidID) validId;
    decltype(&ZBarcode_Create) create;
    decltype(&ZBarcode_Delete) remove;
    decltype(&ZBarcode_Encode_and_Buffer_Vector) encodeVector;
    decltype(&ZBarcode_Cap) cap;
};

// Pairs each pointer with the name it is looked up by; a pointer added to Zint needs its row here
// too.
std::vector<LibraryFunction> zintFunctions(Zint& z) {
    return {{z.validId, "ZBarcode_ValidID"},
            {z.create, "ZBarcode_Create"},
            {z.remove, "ZBarcode_Delete"},
            {z.encodeVector, "ZBarcode_Encode_and_Buffer_Vector"},
            {z.cap, "ZBarcode_Cap"}};
}

const Zint* zint(QString* why = nullptr) {
    return libraryOnDemand<Zint>(ZV_ZINT_SONAME, "條碼元件(zint)無法載入,請安裝 libzint: ", zintFunctions, why);
}

}  // namespace

int symbologyOf(const QString& name) {
    struct Kind {
        const char* name;
        int id;
    };
    // The three EAN names share one symbology because zint tells EAN-13 from EAN-8 by the length
    // of the data.
    static const Kind kinds[] = {
        {"code128", BARCODE_CODE128},
        {"code39", BARCODE_CODE39},
        {"code93", BARCODE_CODE93},
        {"ean13", BARCODE_EANX},
        {"ean8", BARCODE_EANX},
        {"ean", BARCODE_EANX},
        {"upca", BARCODE_UPCA},
        {"upce", BARCODE_UPCE},
        {"itf14", BARCODE_ITF14},
        {"interleaved2of5", BARCODE_C25INTER},
        {"codabar", BARCODE_CODABAR},
        {"qrcode", BARCODE_QRCODE},
        {"datamatrix", BARCODE_DATAMATRIX},
        {"pdf417", BARCODE_PDF417},
        {"aztec", BARCODE_AZTEC},
    };
    const QString n = name.trimmed().toLower();
    for (const Kind& k : kinds)
        if (n == QLatin1String(k.name)) return k.id;
    // A text that is no known name may be zint's own number; anything else, zero and negatives
    // included, gives 0 for unknown.
    bool ok = false;
    const int id = n.toInt(&ok);
    if (!ok || id <= 0) return 0;
    // Without the library the number stands, and encoding it says what is missing.
    const Zint* z = zint();
    return !z || z->validId(id) ? id : 0;
}

// Both `out` and `error` must point to something. Shapes are appended to `out`, so pass an empty
// one, or earlier bars would be drawn again; on failure it is left as it was.
bool encodeBarcode(int symbology, const QString& data, bool humanReadable, BarcodeShape* out, QString* error) {
    const Zint* z = zint(error);
    if (!z) return false;
    // The library's own delete function frees the symbol together with its vector lists on every
    // way out.
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> sym(z->create(), z->remove);
    if (!sym) {
        *error = QStringLiteral("out of memory");
        return false;
    }
    sym->symbology = symbology;
    // Tells zint that the bytes are UTF-8, matching the conversion below.
    sym->input_mode = UNICODE_MODE;
    sym->show_hrt = humanReadable ? 1 : 0;
    const QByteArray utf8 = data.toUtf8();
    const int rc = z->encodeVector(sym.get(), reinterpret_cast<const unsigned char*>(utf8.constData()), int(utf8.size()), 0);
    // Codes below ZINT_ERROR are warnings, and the symbol is still usable then.
    if (rc >= ZINT_ERROR || !sym->vector) {
        *error = QString::fromUtf8(sym->errtxt);
        return false;
    }
    const zint_vector* v = sym->vector;
    out->size = QSizeF(v->width, v->height);
    // ZBarcode_Cap answers with a bit mask of capabilities, hence the test of the single bit.
    out->fixedRatio = (z->cap(symbology, ZINT_CAP_FIXED_RATIO) & ZINT_CAP_FIXED_RATIO) != 0;
    for (const zint_vector_rect* r = v->rectangles; r; r = r->next)
        if (r->colour <= 0 || r->colour == 7) out->bars << QRectF(r->x, r->y, r->width, r->height);
    // The last value of a Dot tells hexagons (true) from circles (false).
    for (const zint_vector_hexagon* h = v->hexagons; h; h = h->next)
        out->dots << BarcodeShape::Dot{QPointF(h->x, h->y), h->diameter, true};
    // A nonzero colour means zint's background colour; kept, such a circle would be taken for a
    // mark like the others.
    for (const zint_vector_circle* c = v->circles; c; c = c->next)
        if (!c->colour) out->dots << BarcodeShape::Dot{QPointF(c->x, c->y), c->diameter, false};
    for (const zint_vector_string* s = v->strings; s; s = s->next)
        out->texts << BarcodeShape::Text{QPointF(s->x, s->y), s->fsize, s->halign,
                                         QString::fromUtf8(reinterpret_cast<const char*>(s->text))};
    return true;
}

}  // namespace zv::report

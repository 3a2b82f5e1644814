// Barcode labels of the goods from cBgoodno to cEgoodno, nPcount of each.
// `goods` holds the goods of the range in goods-number order; the printer kind
// nSertype chose which label printer functions exist.
function code() {
    var c = nBartype == 2 && goods.text("gbarcode").trim() != "" ? goods.text("gbarcode") : goods.text("goodno");
    return nBarcodelen > 0 ? c.trim().substring(0, nBarcodelen) : c.trim();
}
function name() {
    var n = goods.text("goodname").trim();
    return nGnamelen > 0 ? n.substring(0, nGnamelen) : n;
}
function price() {
    var p = "" + goods.value("listprice");
    return nListplen > 0 ? p.substring(0, nListplen) : p;
}

if (nSertype == 7) {            // TSC: TSPL through its library
    openport(cBarcode_Printer_name);
    setup("50", "30", "4", "8", "0", "2", "0");
    for (goods.goTop(); !goods.eof(); goods.skip()) {
        clearbuffer();
        windowsfont(20, 10, 24, 0, 0, 0, "Arial", name());
        barcode("20", "50", "128", "80", "1", "0", "2", "2", code());
        printerfont("20", "180", "3", "0", "1", "1", "$" + price());
        printlabel("1", "" + nPcount);
    }
    closeport();
} else if (nSertype == 5) {     // Godex: EZPL
    openport(cBarcode_Printer_name);
    for (goods.goTop(); !goods.eof(); goods.skip()) {
        beginjob(30, 3, 10, 0, 3, 0);
        ecTextOut(20, 10, 24, "Arial", name());
        sendcommand("BA,20,50,2,5,80,0,1," + code());
        ecTextOut(20, 180, 24, "Arial", "$" + price());
        sendcommand("Q" + nPcount);
        endjob();
    }
    closeport();
} else if (nSertype == 4) {     // Argox: PPLA
    A_CreatePrn(0, cBarcode_Printer_name);
    for (goods.goTop(); !goods.eof(); goods.skip()) {
        A_Prn_Text(20, 10, 1, 2, 0, 1, 1, "N", 0, name());
        A_Prn_Barcode(20, 50, 1, "E", 2, 5, 80, "B", 0, code());
        A_Print_Out(1, 1, nPcount, 1);
    }
    A_ClosePrn();
} else {                        // the barcode font and the others: the program's own printing
    printer.print("lplabelg2", 1);
}

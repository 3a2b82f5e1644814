#pragma once
// What a save anchor shows after its save: a bare table at the document window's size
// with the window's line columns, its cells set to the saved lines' texts and painted,
// as the document window repaints its line grid after a save.
#include <QApplication>
#include <QHeaderView>
#include <QStringList>
#include <QTableWidget>

namespace zv::bench {

class BareLineTable {
public:
    BareLineTable(const QStringList& captions, int rows) : table_(rows, int(captions.size())) {
        table_.setHorizontalHeaderLabels(captions);
        table_.resize(1366, 768);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < captions.size(); ++c) table_.setItem(r, c, new QTableWidgetItem);
        table_.show();
        QApplication::processEvents();
    }

    void setRow(int row, const QStringList& texts) {
        for (int c = 0; c < texts.size() && c < table_.columnCount(); ++c) table_.item(row, c)->setText(texts[c]);
    }

    void paint() { table_.repaint(); }

private:
    QTableWidget table_;
};

}  // namespace zv::bench

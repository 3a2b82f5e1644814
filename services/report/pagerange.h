#pragma once
// Page ranges of printing: the page-range panel `getppage`, which its callers show
// on a plain modal window and which answers in `lcPagescope` ("ALL", the range as
// typed, "NOPRT" for no printing, or empty when its window was closed without
// either button), and the two readings of a typed range.
#include <QDialog>
#include <QString>

class QButtonGroup;
class QLineEdit;
class QPushButton;

namespace zv {

class getppage : public QWidget {
    Q_OBJECT
public:
    // `answer` is the caller's lcPagescope; the panel writes it and closes `window`.
    getppage(QString& answer, QDialog* window);
    QLineEdit* rangeBox() const { return range_; }

private:
    void choose(int option);
    QString& answer_;
    QButtonGroup* options_;
    QLineEdit* range_;
};

// Shows the panel on a window with this caption and returns lcPagescope.
QString showPageRangeDialog(const QString& caption);

// The numeric value of a text: leading blanks skipped, the digits that follow read;
// 0 when there are none.
int leadingNumber(const QString& text);

struct PageSpan {
    int first = 0;
    int last = 0;
};
// The report preview window's reading of "first-last": a first page of 0 becomes 1,
// a last page of 0 the first page, and a range typed backwards is turned round.
PageSpan parsePageScope(const QString& scope);

}  // namespace zv

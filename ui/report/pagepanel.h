#pragma once
// The page-range panel `getppage`, which its callers show on a plain modal window
// and which answers in `lcPagescope` ("ALL", the range as typed, "NOPRT" for no
// printing, or empty when its window was closed without either button).
#include "services/report/pagerange.h"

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

}  // namespace zv

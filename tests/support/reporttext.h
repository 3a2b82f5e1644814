#pragma once
// Prints a report window through its print button into a PDF file and reads the
// text back, as a clerk would read the printout.
#include "services/printer.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QToolButton>
#include <QWidget>

namespace zv::test {

// The text of what the window's print button printed into `pdf`; empty when
// nothing was printed.
inline QString printedText(QWidget* window, const QString& pdf) {
    QFile::remove(pdf);
    currentPrinter().setOutputFormat(QPrinter::PdfFormat);
    currentPrinter().setOutputFileName(pdf);
    window->findChild<QToolButton*>("prtbtn")->click();
    if (!QFile::exists(pdf)) return {};
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished();
    // The text tool writes some ideographs as their radicals' compatibility forms.
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

}  // namespace zv::test

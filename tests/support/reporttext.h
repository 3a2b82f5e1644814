#pragma once
// Report windows under test: opened as the menu opens them, their criteria boxes
// found by the variable they fill, and printed through the print button into a PDF
// file whose text is read back, as a clerk would read the printout.
#include "framework/report/reportwindow.h"
#include "framework/controls/stdforms.h"
#include "framework/controls/windowregistry.h"
#include "ui/printer.h"
#include "tests/support/runtimefixture.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <functional>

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

class ReportWindowTest : public RuntimeTest {
public:
    void TearDown() override {
        close();
        RuntimeTest::TearDown();
    }
    void open(const QString& name, const QVariantList& args) {
        close();
        window = qobject_cast<fw::StdForm*>(fw::openWindow(name, args));
    }
    void close() {
        if (window) window->release();
        window = nullptr;
    }
    // Prints the open window; the messages shown are those of this run.
    QString print() {
        ui->shown.clear();
        return printedText(window, dir.filePath(QString("report%1.pdf").arg(++printed)));
    }
    // Opens the window afresh, lets `setup` fill its criteria and prints.
    QString run(const QString& name, const std::function<void()>& setup = {}, const QVariantList& args = {1, 4}) {
        open(name, args);
        if (setup) setup();
        return print();
    }
    QLineEdit* box(const QString& variable) { return qobject_cast<QLineEdit*>(fw::reportWindowControl(window, variable)); }
    void check(const QString& variable, bool on) {
        qobject_cast<QCheckBox*>(fw::reportWindowControl(window, variable))->setChecked(on);
    }
    QString lastMessage() const { return ui->shown.empty() ? QString() : ui->shown.back().text; }
    // The first group of every match of `pattern`, in the order printed.
    static QStringList matches(const QString& text, const QString& pattern) {
        QStringList out;
        auto it = QRegularExpression(pattern).globalMatch(text);
        while (it.hasNext()) out << it.next().captured(1);
        return out;
    }

    fw::StdForm* window = nullptr;
    int printed = 0;
};

}  // namespace zv::test

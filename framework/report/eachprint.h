#pragma once
// A report run that prints one report per counterpart (the statements of a code
// range of customers or suppliers): each printed in turn with the run's output,
// all into the one file when the output is a PDF file, and F4 stopping the run
// between two of them.
#include "framework/report/reportwindow.h"

#include <memory>

namespace zv::fw {

class InterruptKey;
class ReportsToPdf;

class PrintEach {
public:
    explicit PrintEach(ReportRun& run);
    ~PrintEach();
    // False when the PDF file cannot be had (the clerk was told).
    bool ok() const { return ok_; }
    // Lets the key presses waiting come in, then says whether F4 was among them.
    bool stopped();
    // Prints the rows as one more report of the run; false when it failed.
    bool print(db::Cursor& rows);
    int printed() const { return printed_; }

private:
    ReportRun& run_;
    std::unique_ptr<InterruptKey> f4_;
    std::unique_ptr<ReportsToPdf> pdf_;
    bool ok_ = true;
    int printed_ = 0;
};

}  // namespace zv::fw

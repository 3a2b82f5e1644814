#pragma once
// The screen of a program with windows: the progress window, the hold on input
// while long work runs, the file dialogs, the bell and the active window.
#include "services/screen.h"

namespace zv::ui {

class WidgetScreen : public Screen {
public:
    bool hasWindows() const override;
    std::unique_ptr<Progress> showProgress(const QString& title, LongWork& work) override;
    std::unique_ptr<QObject> holdInput() override;
    QString askSaveFile(const QString& proposed, const QString& filter) override;
    QString askOpenFile(const QString& prompt, const QString& button, const QString& proposed) override;
    QString askTableFile() override;
    void showReportPreview(const QString& report, bool printOnly) override;
    void beep() override;
    QObject* activeWindow() const override;
};

// Installs the real message boxes and modal windows (WidgetInteraction) and the
// screen above, for the rest of the process: the application does it as it starts.
void installWindows();

}  // namespace zv::ui

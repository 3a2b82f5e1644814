#pragma once
// What the services put on the screen beyond messages (interaction.h): the
// progress window of long work and the hold on the clerk's input while it runs, the
// file choices, the bell and the window the clerk works in. The services hold no
// window: the window library installs its screen when the application starts; the
// screen in place before that (and in a program with no windows) shows nothing,
// answers every choice with a cancel and finds no window.
#include <QString>

#include <memory>

class QObject;

namespace zv {

class LongWork;

class Screen {
public:
    virtual ~Screen() = default;

    // Whether windows can be shown at all.
    virtual bool hasWindows() const { return false; }

    // A progress window on show; it goes when this is destroyed.
    class Progress {
    public:
        virtual ~Progress() = default;
        // Brings the window's line and bar up to the work.
        virtual void refresh() = 0;
    };
    // Shows the progress window of `work` over the window the clerk worked in.
    virtual std::unique_ptr<Progress> showProgress(const QString& title, LongWork& work);
    // Holds the clerk's input from every window open now until the hold is destroyed.
    virtual std::unique_ptr<QObject> holdInput();

    // The file choices of interaction.h; empty when the clerk cancels.
    virtual QString askSaveFile(const QString& proposed, const QString& filter);
    virtual QString askOpenFile(const QString& prompt, const QString& button, const QString& proposed);
    // The open-file choice over all files of the table repair ("getfile").
    virtual QString askTableFile();

    // The report preview window over the selected cursor, or with `printOnly` the
    // same window that prints only; it returns when the clerk closes it.
    virtual void showReportPreview(const QString&, bool) {}

    virtual void beep() {}
    // The window the clerk works in (nullptr when none).
    virtual QObject* activeWindow() const { return nullptr; }

    static Screen& current();
    // Installs a screen for the rest of the process; returns the old one.
    static std::shared_ptr<Screen> install(std::shared_ptr<Screen> s);
};

}  // namespace zv

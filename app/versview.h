#pragma once
// The About window: product, version, the maker's web and mail addresses.
#include <QDialog>

namespace zv::app {

class VersionWindow : public QDialog {
    Q_OBJECT
public:
    static inline const char* kWebAddress = "https://www.zelvora.com.tw";
    static inline const char* kMailAddress = "service@zelvora.com.tw";
    explicit VersionWindow(QWidget* parent = nullptr);
    void openWeb();
    void openMail();
    void adjust();
};

}  // namespace zv::app

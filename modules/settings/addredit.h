#pragma once
// The postal-address windows: the maintenance window addredit "全省地址維護處理"
// (the children of a chosen county or district loaded into a grid, the ticked rows
// saved), and its two modal windows, the conversion addrtran2 "全省地址轉檔處理"
// and the import addrtran "全省地址匯入系統".
#include "framework/controls/pickers.h"
#include "framework/controls/stdforms.h"

class QLineEdit;
class QPushButton;

namespace zv::fw {
class XBrowse;
}

namespace zv::settings {

class AddressEditor : public fw::StdForm {
    Q_OBJECT
public:
    explicit AddressEditor(QWidget* parent = nullptr);
    ~AddressEditor() override;
    db::Cursor& work();
    fw::XBrowse* grid() const { return grid_; }
    QPushButton* saveButton() const { return save_; }

    // The buttons and double-clicks, as the user makes them.
    void pickCounty();
    void pickDistrict();
    void load();
    void save();
    void convert();
    void import();
    void quit();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QString parentSerno() const;
    // Lists the children of `parent` in seekcity1; the picked node, or nothing.
    bool pickNode(const QString& parent, QLineEdit* box, QString* serno);
    void blankRow();
    QString alias_;
    QLineEdit* county_;
    QLineEdit* district_;
    QString countySerno_, districtSerno_;
    QPushButton* save_;
    fw::XBrowse* grid_;
};

// The conversion and the import: a file box with its browse button and the
// window's one action; the import tells its caller through `lnExitmark`.
class AddressFileWindow : public fw::PickWindow {
    Q_OBJECT
public:
    enum Kind { Conversion, Import };
    AddressFileWindow(Kind kind, QWidget* parent);
    QLineEdit* fileBox() const { return file_; }
    void browse();
    void run();

private:
    Kind kind_;
    QLineEdit* file_;
};

void registerAddressWindows();

}  // namespace zv::settings

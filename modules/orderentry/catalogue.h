#pragma once
// The catalogue order screen: catalogues, their items and the tastes above the order
// grid. A catalogue tap fills the items, an item tap adds it (a set meal with its
// details), a taste tap switches the taste on the current line and reprices it.
#include "order.h"
#include "orderhost.h"
#include "panels.h"
#include "serverdata.h"

class QLineEdit;
class QSerialPort;
class QTableView;

namespace zv::orderentry {

// A taste of the taste panel: its code, name and add-on, and whether the current
// line has it.
class TasteButton : public PanelButton {
    Q_OBJECT
public:
    TasteButton(const QString& name, QWidget* parent);
    void clear(int backColor) override;
    void refresh();
    QString ptasteno;
    QString pshowname;
    Decimal paddprice;
    bool pselect = false;
};

class CatalogueScreen : public OrderHost {
    Q_OBJECT
public:
    struct Sizes {
        int catalogues = 6;  // pktotbtn
        int items = 16;      // pgtotbtn
        int tastes = 10;     // pmtotbtn
    };
    explicit CatalogueScreen(Sizes sizes, QWidget* parent = nullptr);
    CatalogueScreen() : CatalogueScreen(Sizes{}) {}

    Panel* panel(const QString& name) const;
    Order& order() { return order_; }
    QTableView* grid() const { return grid_; }

    bool psqlquery = false;  // server data mode: catalogues, items and tastes from the server
    QString ptsmenuno;
    int ptsgno = 0;
    int ptskpage = 0, ptskpagen = 0;
    int ptsgpage = 0, ptsgpagen = 0;
    int ptsmpage = 0, ptsmpagen = 0;
    // The pole display's port number and, when set, the device it stands for.
    int pdispport = 1;
    QString pdispdevice;

    void catalogueTap(PanelButton* b);
    void itemTap(PanelButton* b);
    void tasteTap(TasteButton* b);
    void pageBack(int ppmode);
    void pageNext(int ppmode);
    void tastePage(bool next);
    void newOrder() override;

protected:
    void formInit() override;
    Order& hostOrder() override { return order_; }
    void takeHeaderFromBoxes(OrderHeader& h) override;

private:
    TableSource source();
    void fillCatalogues(int page);
    void fillItems(int page);
    void fillTastes(int page);
    void markTastes();
    int currentLine() const;
    void makeCurrent(int lineIndex);
    // Returns the total with tax.
    Decimal showTotals(const QString& kindBox);
    void writePoleDisplay(const OrderLine& line, const Decimal& total);

    Order order_;
    OrderModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    QHash<QString, Panel*> panels_;
    QHash<QString, QLineEdit*> boxes_;
    QSerialPort* zvmscom_ = nullptr;
};

void registerCatalogueWindows();

}  // namespace zv::orderentry

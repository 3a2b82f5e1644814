#pragma once
// The touch order-entry screen: the menu, category and goods panels above the order
// grid, with the order's boxes. A menu tap fills the categories and goods, a goods tap
// adds a line (through the option dialogs where the item offers options), the paging
// controls turn every panel's pages.
#include "framework/windows/stdforms.h"
#include "order.h"
#include "panels.h"

class QLineEdit;
class QTableView;

namespace zv::orderentry {

class OrderScreen : public fw::StdForm {
    Q_OBJECT
public:
    // Panel sizes: buttons of the menu, category and goods panels (each at least 2).
    struct Sizes {
        int menus = 6;
        int kinds = 8;
        int goods = 20;
    };
    explicit OrderScreen(Sizes sizes, QWidget* parent = nullptr);
    OrderScreen() : OrderScreen(Sizes{}) {}

    Panel* panel(const QString& name) const;
    Order& order() { return order_; }
    QTableView* grid() const { return grid_; }

    // The selection and pages on view.
    QString ptsmenuno;
    int ptskno = 0;
    int ptsgno = 0;
    int ptsmpage = 0, ptsmpagen = 0;
    int ptskpage = 0, ptskpagen = 0;
    int ptsgpage = 0, ptsgpagen = 0;
    bool psqlquery = false;

    // The taps, as the buttons run them.
    void menuTap(PanelButton* b);
    void categoryTap(PanelButton* b);
    void goodsTap(PanelButton* b);
    // A goods code touched or scanned: added by the goods button rules.
    void goodsCodeTouch(const QString& code);
    void pageBack(int ppmode);
    void pageNext(int ppmode);

protected:
    void formInit() override;

private:
    struct CategoryStyle {
        int color = 0;
        QString font;
    };
    // Which panel a paging mode turns, and its page properties.
    struct Paged {
        Panel* panel;
        int* last;
        int* current;
    };
    Paged paged(int ppmode);
    void fillMenus();
    void showCategories();
    void showGoods(bool masterPrice);
    void turnTo(int ppmode, int page);
    void fillMenuButton(PanelButton* b, const Row& r);
    void fillCategoryButton(PanelButton* b, const Row& r);
    void fillGoodsButton(PanelButton* b, const Row& r, const CategoryStyle& style, const Decimal& price);
    CategoryStyle categoryStyle();
    Decimal masterPrice(const Row& menuGoods);
    QString menuKey() const;
    void showTotals(int lineIndex);
    void wire(Panel* p, void (OrderScreen::*tap)(PanelButton*));

    Sizes sizes_;
    Order order_;
    OrderModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    QHash<QString, Panel*> panels_;
    QHash<QString, QLineEdit*> boxes_;
};

// Registers the order-entry screen by its window name.
void registerWindows();

}  // namespace zv::orderentry

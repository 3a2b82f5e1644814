#pragma once
// The touch order-entry screen: the menu, category and goods panels above the order
// grid, with the order's boxes. A menu tap fills the categories and goods, a goods tap
// adds a line (through the option dialogs where the item offers options), the paging
// controls turn every panel's pages.
#include "framework/document/boxtable.h"
#include "goodsbutton.h"
#include "goodstouch.h"
#include "menutouch.h"
#include "order.h"
#include "orderhost.h"
#include "panels.h"
#include "poledisplay.h"
#include "touchtotals.h"

class QLineEdit;
class QPushButton;
class QSerialPort;
class QTableView;

namespace zv::orderentry {

class OrderScreen : public OrderHost {
    Q_OBJECT
public:
    // Panel sizes: buttons of the menu, category and goods panels (each at least 2).
    struct Sizes {
        int menus = 6;
        int kinds = 8;
        int goods = 20;
        int goodsButtons = 20;  // the goods buttons of the goods-master panel
        GoodsButtonClass goodsClass = GoodsButtonClass::thobj;
    };
    explicit OrderScreen(Sizes sizes, QWidget* parent = nullptr);
    OrderScreen() : OrderScreen(Sizes{}) {}
    ~OrderScreen() override;

    Panel* panel(const QString& name) const;
    Order& order() { return order_; }
    QTableView* grid() const { return grid_; }
    QLineEdit* box(const QString& name) const { return boxes_.box(name); }
    // The goods button n (from 1) of the goods-master panel.
    GoodsButton* goodsButton(int n) const { return goodsButtons_.value(n - 1); }
    QSerialPort* zvmscom() const { return zvmscom_; }
    void newOrder() override;

    // The selection and pages on view.
    QString ptsmenuno;
    int ptskno = 0;
    int ptsgno = 0;
    int ptsmpage = 0, ptsmpagen = 0;
    int ptskpage = 0, ptskpagen = 0;
    int ptsgpage = 0, ptsgpagen = 0;
    bool psqlquery = false;
    // Picture and price display of the goods buttons.
    bool pshowpic = false;
    bool pshowpri = true;
    int ptsbpage = 0, ptsbpagen = 0;  // pages of the goods-master panel
    // The pole display's port number and, when set, the device it stands for.
    int pdispport = 1;
    QString pdispdevice;
    // The add-on dialog of a quantity promotion; the screen's own unless replaced.
    AddOnAsk getitemg;
    // The process dialog of the process-product button; the screen's own unless replaced.
    ProcessDialog prbom1;
    // 1: the goods buttons show the photo of each touched goods.
    int nPshowipicx = 0;

    // The taps, as the buttons run them.
    void menuTap(PanelButton* b);
    void categoryTap(PanelButton* b);
    void goodsTap(PanelButton* b);
    // A goods code touched or scanned: added by the goods button rules.
    void goodsCodeTouch(const QString& code);
    // A touch on one of the goods buttons.
    void goodsButtonTouch(GoodsButton* b);
    // Fills the goods-master panel with page `page` of the goods.
    void showGoodsButtons(int page);
    void pageBack(int ppmode);
    void pageNext(int ppmode);

protected:
    void formInit() override;
    Order& hostOrder() override { return order_; }
    void takeHeaderFromBoxes(OrderHeader& h) override;

private:
    // What the goods buttons of a page share: the category's text colour and font,
    // and the currency prefix of their prices.
    struct CategoryStyle {
        int color = 0;
        QString font;
        QString currency;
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
    // Where the menu reads go: the local tables, or the server's in server data mode.
    TableSource source();
    Decimal masterPrice(const Row& menuGoods);
    QString menuKey() const;
    void showTotals(int lineIndex);
    void wire(Panel* p, void (OrderScreen::*tap)(PanelButton*));

    struct FinishRule {
        TotalsRule totals;
        bool secondScreen = false, secondScreenLines = false;
        bool pole = false;
        PoleWriter poleWriter = PoleWriter::Goods;
        PoleLayout poleLayout;
        bool edit = false;
        bool server = false;       // the server goods button: only its own line is shown
        bool serverReads = false;  // names and tax marks come from the server's goods
    };
    FinishRule finishRule(GoodsButtonClass kind, const GoodsTouchResult& r) const;
    void finishGoodsTouch(const GoodsTouchResult& r, const FinishRule& f);
    void showLineBoxes(int lineIndex, const FinishRule& f);
    void writePoleDisplay(const OrderLine* line, const Decimal& total, const FinishRule& f);
    void editCurrentLine();
    void addOnDialog(AddOnOffer& offer);
    void processDialog(ProcessChoice& choice);
    void showPhoto(const QString& path);

    Sizes sizes_;
    Order order_;
    QVector<GoodsButton*> goodsButtons_;
    PagingControl* goodsPaging_ = nullptr;
    QSerialPort* zvmscom_ = nullptr;
    QPushButton* shape9_ = nullptr;
    QPushButton* shape48_ = nullptr;
    QPushButton* shape7_ = nullptr;
    QFrame* gphoto_ = nullptr;
    class QLabel* image3_ = nullptr;
    class SecondScreen* secondScreen_ = nullptr;
    int currentLine_ = -1;
    OrderModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    QHash<QString, Panel*> panels_;
    fw::BoxTable boxes_;
};

// Registers the order-entry screen by its window name.
void registerWindows();

}  // namespace zv::orderentry

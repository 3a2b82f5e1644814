/*
 * Builds and runs the start panel: groups of tiles that open windows, a row of shortcut buttons,
 * seven buttons for scripts and a banner for calls. The constructor makes the widgets and connects
 * them; openPanel then initialises the form, shows it, publishes its position and starts the call
 * poller, in that order. Clicks pass through fw::guarded to a handler that checks rights or
 * settings where the target has them and opens a window by name. The tables near the top decide
 * what appears, and the small widget classes paint themselves from captions laid out beforehand.
 */
#include "panel.h"

#include "callerid.h"
#include "caption.h"
#include "menu.h"

#include "framework/controls/adjustwindow.h"
#include "framework/controls/guard.h"
#include "framework/controls/windowregistry.h"
#include "services/env.h"
#include "services/interaction.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/scripthost.h"
#include "services/settingnames.h"
#include "services/settings.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QPushButton>
#include <QStyle>
#include <QtMath>
#include <QToolButton>
#include <QVBoxLayout>

namespace zv::app {

// The order of the rows is the order of the tiles within a group, and the pair (pad, bar) is both
// the key that openHotSpot searches for and the rights pair given to the window. Bars may skip
// numbers: pad 2 has 1, 2, 4, 6, 7 and 11, which fill six neighbouring places. A row whose pad is
// not in kGroups gets no tile.
const QVector<HotSpot>& hotSpots() {
    static const QVector<HotSpot> h = {
        {1, 1, "rsalc", "預約租車管理系統"},     {1, 2, "vehisch", "車輛排程查詢作業"},
        {1, 3, "drvsch", "駕駛排程查詢作業"},    {1, 4, "pdayrsalc", "期間預約明細報表"},
        {2, 1, "routp", "車輛出租管理系統"},     {2, 2, "retcar", "車輛還車管理系統"},
        {2, 4, "pdaypay", "每日營業結帳日報"},   {2, 6, "pnuselist", "當日待租車輛明細"},
        {2, 7, "pdayroutp", "期間出租明細報表"}, {2, 11, "psalestot", "業務業績統計報表"},
        {3, 1, "pctmde", "月結應收對帳單表"},    {3, 3, "rcashin", "應收沖帳管理系統"},
        {3, 4, "pdayci", "期間收款明細報表"},    {3, 5, "ptotci", "客戶應收帳款統計"},
        {4, 1, "input", "應付貨款管理系統"},     {4, 3, "psupde", "應付對帳單明細表"},
        {4, 4, "psupde3", "應付對帳單總計表"},   {4, 5, "cashout", "應付沖帳管理系統"},
        {4, 6, "pdaysis", "期間應付沖帳明細"},   {5, 1, "rcdebt", "租車索賠管理系統"},
        {5, 2, "pdrcdebt", "期間租車索賠明細"},  {5, 3, "ptrcdebt", "車輛租車索賠統計"},
        {5, 4, "rpunish", "車輛罰單管理系統"},   {5, 5, "pdrpunish", "期間租車罰單明細"},
        {5, 6, "ptrpunish", "車輛租車罰單統計"}, {7, 1, "ctmr", "車輛資料建立系統"},
        {7, 2, "ctm", "客戶資料建立系統"},       {7, 3, "carcharge", "租車價目建立系統"},
        {7, 4, "sup", "廠商資料建立系統"},       {7, 5, "driver", "司機資料建立系統"},
        {7, 6, "goods", "貨品資料建立系統"},     {8, 2, "carmodel", "車輛型別建立系統"},
        {8, 4, "renttype", "租車類別建立系統"},  {8, 5, "sales", "人員資料建立系統"},
        {8, 6, "dept", "部門資料建立系統"},      {8, 7, "costi", "費用科目建立系統"},
        {8, 8, "idtype", "證件類別建立系統"},
    };
    return h;
}

namespace {

struct Group {
    int pad;
    const char* title;
    QRgb colour;
};
// The order here is the order of the frames on the panel. The pad links a group to its rows in
// hotSpots; there is no group for pad 6, and no hot spot has that pad.
const Group kGroups[] = {
    {1, "預約管理", 0x2e7d6b}, {2, "出租管理", 0x1f5f99}, {3, "應收管理", 0x8a5a00}, {4, "應付帳款", 0x6a3d9a},
    {5, "索賠管理", 0xa33a3a}, {7, "基本資料", 0x3f6e1f}, {8, "參考資料", 0x505c6b},
};

// The shortcut buttons' pictures, drawn here rather than taken from the style: the
// style looks its icons up in the desktop's icon theme first, and reading the theme's
// index alone held the panel up some milliseconds at every start.
enum class Picture { Exit, About, Counter, Todo, Mail, Sms, Call, Backup, Adjust };

// All the shapes are given in a 28 by 28 square of logical units. The pixmap is made larger by the
// screen's ratio and told so, which keeps the drawing sharp without changing the coordinates: at a
// ratio of 2 it holds 56 by 56 pixels and a point at (14, 14) is still the centre.
QIcon drawnIcon(Picture picture, qreal ratio) {
    constexpr int kSide = 28;
    QPixmap pixmap(QSize(kSide, kSide) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x34, 0x49, 0x5e), red(0xc0, 0x39, 0x2b), blue(0x2e, 0x86, 0xc1), green(0x27, 0xae, 0x60);
    auto pen = [](const QColor& c, qreal width) { return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); };
    auto disc = [&](const QColor& c) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QRectF(2, 2, 24, 24));
    };
    switch (picture) {
    case Picture::Exit:  // a cross on a red disc
        disc(red);
        p.setPen(pen(Qt::white, 3));
        p.drawLine(QPointF(9.5, 9.5), QPointF(18.5, 18.5));
        p.drawLine(QPointF(18.5, 9.5), QPointF(9.5, 18.5));
        break;
    case Picture::About:  // an i on a blue disc
        disc(blue);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(12.2, 6.2, 3.6, 3.6));
        p.setPen(pen(Qt::white, 3.4));
        p.drawLine(QPointF(14, 13), QPointF(14, 21));
        break;
    case Picture::Counter:  // a screen on its stand
        p.setPen(pen(ink, 1.5));
        p.setBrush(QColor(0xd6, 0xea, 0xf8));
        p.drawRoundedRect(QRectF(3, 4, 22, 15), 2, 2);
        p.setPen(pen(ink, 2));
        p.drawLine(QPointF(14, 19.5), QPointF(14, 23));
        p.drawLine(QPointF(9, 24), QPointF(19, 24));
        break;
    case Picture::Todo:  // a list of ticked lines
        p.setPen(pen(ink, 1.5));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(5, 3, 18, 22), 2, 2);
        for (int i = 0; i < 3; ++i) {
            const qreal y = 9 + i * 5.5;
            p.setPen(pen(green, 1.8));
            p.drawPolyline(QPolygonF{QPointF(8, y), QPointF(9.5, y + 1.5), QPointF(12, y - 1.5)});
            p.setPen(pen(ink, 1.5));
            p.drawLine(QPointF(14, y), QPointF(20, y));
        }
        break;
    case Picture::Mail:  // an envelope
        p.setPen(pen(ink, 1.5));
        p.setBrush(QColor(0xfd, 0xf2, 0xe9));
        p.drawRect(QRectF(3, 7, 22, 15));
        p.drawPolyline(QPolygonF{QPointF(3, 7), QPointF(14, 16), QPointF(25, 7)});
        break;
    case Picture::Sms: {  // a speech bubble
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(3, 4, 22, 15), 4, 4);
        bubble.addPolygon(QPolygonF{QPointF(8, 18), QPointF(7, 25), QPointF(14, 18)});
        p.setPen(pen(ink, 1.5));
        p.setBrush(QColor(0xe8, 0xf8, 0xf5));
        // The rounded box and its tail overlap between y 18 and 19. simplified() joins them into
        // one outline, without which the border would also be drawn across the mouth of the tail.
        p.drawPath(bubble.simplified());
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        for (int i = 0; i < 3; ++i) p.drawEllipse(QPointF(9 + 5 * i, 11.5), 1.6, 1.6);
        break;
    }
    case Picture::Call:  // a handset on a green disc
        disc(green);
        // The origin moves to the centre of the disc and the axes turn by 45 degrees, so the
        // handset below is drawn upright around (0, 0) and comes out slanted.
        p.translate(14, 14);
        p.rotate(-45);
        p.setPen(pen(Qt::white, 3.2));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: the
        // arc starts at 100 degrees and spans 160, ending at 260, which is the left side of the
        // circle.
        p.drawArc(QRectF(-7, -7, 14, 14), 100 * 16, 160 * 16);
        p.setPen(pen(Qt::white, 5));
        p.drawLine(QPointF(-2.5, -7.5), QPointF(-0.5, -7.5));
        p.drawLine(QPointF(-2.5, 7.5), QPointF(-0.5, 7.5));
        break;
    case Picture::Backup:  // an arrow into a drive
        p.setPen(pen(ink, 1.5));
        p.setBrush(QColor(0xea, 0xec, 0xee));
        p.drawRoundedRect(QRectF(3, 12, 22, 11), 2.5, 2.5);
        p.drawLine(QPointF(7, 17.5), QPointF(14, 17.5));
        p.setPen(Qt::NoPen);
        p.setBrush(green);
        p.drawEllipse(QPointF(20.5, 17.5), 1.6, 1.6);
        p.setPen(pen(blue, 2.2));
        p.drawLine(QPointF(14, 2.5), QPointF(14, 9));
        p.drawPolyline(QPolygonF{QPointF(10.5, 6), QPointF(14, 9.5), QPointF(17.5, 6)});
        break;
    case Picture::Adjust:  // three sliders
        for (int i = 0; i < 3; ++i) {
            const qreal y = 7 + i * 7;
            p.setPen(pen(ink, 1.8));
            p.drawLine(QPointF(4, y), QPointF(24, y));
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(i == 1 ? 18 : i == 2 ? 12 : 9, y), 2.8, 2.8);
        }
        break;
    }
    // The painter has to finish before the pixmap is copied into the icon, since a pixmap should
    // not be copied while it is being painted on.
    p.end();
    return QIcon(pixmap);
}

struct ShortcutSpec {
    const char* name;
    const char* caption;
    Picture picture;
    const char* window;  // the window it opens (none for 結束)
};
// The constructor casts a row's index to MainPanel::Shortcut, so the rows must stay in the order
// of that enum's values. Moving a row alone would make a button do another button's work.
const ShortcutSpec kShortcuts[] = {
    {"exitbtn", "結束", Picture::Exit, nullptr},         {"aboutbtn", "關於", Picture::About, "versview"},
    {"counterbtn", "櫃檯", Picture::Counter, "counter"}, {"todobtn", "待辦", Picture::Todo, "wkregistry"},
    {"mailbtn", "郵件", Picture::Mail, "addmail"},       {"smsbtn", "簡訊", Picture::Sms, "addmsg2"},
    {"callbtn", "來電", Picture::Call, "registry"},      {"backupbtn", "備份", Picture::Backup, "backup7"},
};

// A button whose window the program does not have yet is disabled and says so.
void offerWindow(QAbstractButton* b, const char* window) {
    // A null window, as 結束 has, counts as available, and the test stops there without passing the
    // null name to the registry.
    const bool available = !window || fw::hasWindowFactory(window);
    b->setEnabled(available);
    b->setToolTip(available ? QString() : QStringLiteral("此功能尚未提供"));
}

// The panel's look, drawn by its own widgets: a style sheet over the panel's fifty
// widgets was matched and applied to each of them and drew every border as a path,
// the larger part of the start-up. The hot spots are the tiles inside the groups.
constexpr int kTilePoints = 11;
constexpr int kGroupTop = 14;  // the group's frame starts below half its title

// Takes 0xRRGGBB values. QColor::fromRgb ignores the alpha byte, so these constants give opaque
// colours although their top byte is zero.
QColor rgb(QRgb c) { return QColor::fromRgb(c); }

// The font of a caption: hinted up and down only, as the desktop's fonts are by
// default, so that its glyphs stand at their own advances and a caption of Chinese
// characters is laid out without the text layout.
QFont captionFont(QFont f, int points, bool bold) {
    f.setPointSize(points);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferVerticalHinting);
    return f;
}

// A hot spot: a white tile with a rounded border, its caption on the left; pale blue
// under the mouse, grey when its window is missing.
class Tile : public QToolButton {
public:
    // The caption is laid out and measured once, in the tiles' font.
    Tile(const QString& caption, const QFont& font, QWidget* parent) : QToolButton(parent) {
        // Asks Qt for a repaint when the mouse enters or leaves, which the hover colours in
        // paintEvent depend on.
        setAttribute(Qt::WA_Hover);
        setFont(font);
        setText(caption);
        caption_.set(caption, font);
        // The 22 is the 11 pixels that paintEvent leaves free on either side of the caption. A
        // caption 88.2 wide is rounded up to 89 and gives a hint of 111, with a minimum width of
        // 113. Rounding down could leave the caption short of room.
        hint_ = {qCeil(caption_.size().width()) + 22, QFontMetrics(font).height() + 18};
        setMinimumWidth(hint_.width() + 2);
    }
    QSize sizeHint() const override { return hint_; }
    QSize minimumSizeHint() const override { return hint_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const bool hover = isEnabled() && underMouse();
        // Being disabled comes first: such a tile has the grey fill and border even under the
        // mouse. A tile held down from the keyboard, without the mouse over it, takes the pale
        // blue fill but keeps the grey border.
        p.drawPixmap(0, 0, face(hover ? 0x5b9bd5 : 0xc8d2dc, !isEnabled() ? 0xf4f6f8 : hover || isDown() ? 0xeaf3fb : 0xffffff));
        p.setPen(isEnabled() ? palette().color(QPalette::ButtonText) : rgb(0x9aa4ae));
        caption_.set(text(), font());
        caption_.draw(p, rect().adjusted(11, 7, -11, -7), false);
    }

private:
    // The rounded face of a tile of this size in these colours, drawn once for all
    // the tiles that share it (most tiles of a row are of one size).
    QPixmap face(QRgb border, QRgb fill) const {
        const qreal ratio = devicePixelRatioF();
        // The key must name everything that changes the picture, or tiles would be given each
        // other's faces. A plain white tile of 160 by 36 at a ratio of 1 has the key
        // zv-tile-160x36-c8d2dc-ffffff-1. Anything new that face() draws differently from tile to
        // tile has to be added here.
        const QString key =
            QStringLiteral("zv-tile-%1x%2-%3-%4-%5").arg(width()).arg(height()).arg(border, 0, 16).arg(fill, 0, 16).arg(ratio);
        QPixmap pixmap;
        // The cache may drop a pixmap at any time, so a miss is normal and the face is simply
        // drawn again.
        if (QPixmapCache::find(key, &pixmap)) return pixmap;
        pixmap = QPixmap(size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(rgb(border));
        p.setBrush(rgb(fill));
        // A line one unit wide is centred on its path. Moving the path in by half a unit keeps the
        // whole border inside the tile and on whole pixels at a ratio of 1.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        p.end();
        QPixmapCache::insert(key, pixmap);
        return pixmap;
    }

    QSize hint_;
    Caption caption_;
};

// A group of hot spots: a rounded frame in the group's colour, its title on the
// frame's top edge.
class GroupFrame : public QWidget {
public:
    GroupFrame(const QString& title, QColor colour, QWidget* parent) : QWidget(parent), title_(title), colour_(colour) {
        titleFont_ = captionFont(font(), 12, true);
        laid_.set(title_, titleFont_);
        // Keeps the tiles' layout clear of the frame: 16 at the top, where the line ends, and 2 on
        // the other sides, the width of the line. The margins of the grid itself are added to
        // these.
        setContentsMargins(2, kGroupTop + 2, 2, 2);
    }
    QString title() const { return title_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFontMetrics fm(titleFont_);
        const QRect label(14, 0, qCeil(laid_.size().width()) + 12, fm.height());
        // The clip leaves out the title's box, for the fill as well as for the line, so the title
        // stands on the panel's own background. restore() must come before the title is drawn,
        // because the same clip would hide it.
        p.save();
        // The frame's line stops under the title.
        p.setClipRegion(QRegion(rect()) - QRegion(label));
        p.setPen(QPen(colour_, 2));
        p.setBrush(rgb(0xfbfcfd));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, kGroupTop + 1, -1, -1), 8, 8);
        p.restore();
        p.setPen(colour_);
        laid_.draw(p, label, true);
    }

private:
    QString title_;
    QColor colour_;
    QFont titleFont_;
    Caption laid_;
};

// The panel's title, laid out once.
class Title : public QWidget {
public:
    // The text has no setter, so the layout and the size hint made here hold for the widget's
    // lifetime. Setting another font later would not lay the title out again.
    Title(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
        const QFont f = captionFont(font(), 22, true);
        setFont(f);
        laid_.set(text_, f);
        hint_ = QSize(qCeil(laid_.size().width()), QFontMetrics(f).height());
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    QString text() const { return text_; }
    QSize sizeHint() const override { return hint_; }
    QSize minimumSizeHint() const override { return hint_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(rgb(0x1f3b57));
        laid_.draw(p, rect(), false);
    }

private:
    QString text_;
    Caption laid_;
    QSize hint_;
};

// The call banner: dark yellow text in a pale yellow box.
class Banner : public QLabel {
public:
    explicit Banner(QWidget* parent) : QLabel(parent) {
        QFont f = font();
        f.setPointSize(12);
        setFont(f);
        setContentsMargins(13, 7, 13, 7);
        QPalette p = palette();
        p.setColor(QPalette::WindowText, rgb(0x5c4a00));
        setPalette(p);
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        {
            // The inner block ends this painter before QLabel opens its own on the same widget, as
            // Qt allows one active painter on a widget at a time. The box has to be drawn first,
            // or it would cover the text.
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(rgb(0xd9b300));
            p.setBrush(rgb(0xfff4c2));
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        }
        QLabel::paintEvent(e);
    }
};

}  // namespace

// Makes the widgets once and connects them, but shows nothing yet; openPanel does that. The host
// may be null, in which case the panel is not placed inside another window.
MainPanel::MainPanel(QWidget* host) : StdForm("funrc", QString(), false), host_(host) {
    for (const char* n : {"_xCallids1", "_xCallids2", "_xCallids3", "_xCallids4"}) env().set(n, 0);
    for (int k = 1; k <= 4; ++k) setProperty(QString("pcall%1").arg(k).toLatin1().constData(), QString());

    QWidget* f = form1();
    // The panel is drawn in colours of its own, not the windows' background colour.
    psetbackcolor = 0;
    f->setObjectName("Form1");
    QLinearGradient sky(0, 0, 0, 1);
    // In object mode the points (0, 0) and (0, 1) mean the top and bottom of the area being
    // painted, so the gradient stretches with the panel and need not be rebuilt when it is
    // resized.
    sky.setCoordinateMode(QGradient::ObjectMode);
    sky.setColorAt(0, rgb(0xeef3f8));
    sky.setColorAt(1, rgb(0xd9e3ee));
    QPalette back = f->palette();
    back.setBrush(QPalette::Window, sky);
    f->setPalette(back);
    f->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(f);
    layout->setContentsMargins(18, 12, 18, 12);
    layout->setSpacing(10);

    auto* top = new QHBoxLayout;
    header_ = new QLabel(f);
    header_->setObjectName("M1");
    logo_ = new QLabel(f);
    logo_->setObjectName("Logo");
    auto* title = new Title(QStringLiteral("汽車租賃管理系統"), f);
    title->setObjectName("Title");
    top->addWidget(logo_);
    top->addWidget(header_);
    top->addWidget(title);
    top->addStretch();
    banner_ = new Banner(f);
    banner_->setObjectName("phonecall");
    banner_->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so eventFilter picks the click out of the banner's mouse
    // events.
    banner_->installEventFilter(this);
    banner_->hide();
    top->addWidget(banner_);
    layout->addLayout(top);

    auto* groups = new QGridLayout;
    groups->setSpacing(12);
    QFont tileFont = captionFont(f->font(), kTilePoints, false);
    int cell = 0;
    for (const Group& g : kGroups) {
        auto* box = new GroupFrame(QString::fromUtf8(g.title), rgb(g.colour), f);
        box->setObjectName(QString("group%1").arg(g.pad));
        auto* grid = new QGridLayout(box);
        grid->setContentsMargins(10, 16, 10, 10);
        int i = 0;
        for (const HotSpot& h : hotSpots()) {
            // The whole table is scanned for each group, and i counts the tiles placed in this
            // group rather than their bars. In pad 2, bar 4 is the third tile, so i is 2 and it
            // goes to row 1, column 0.
            if (h.pad != g.pad) continue;
            auto* b = new Tile(QString::fromUtf8(h.prompt), tileFont, box);
            b->setObjectName(QString("hs_%1_%2").arg(h.pad).arg(h.bar));
            b->setCursor(Qt::PointingHandCursor);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            offerWindow(b, h.window);
            // The row is captured by copy, and the handler passes on its pair instead of the
            // window's name, so that the rights are looked up at the moment of the click.
            connect(b, &QToolButton::clicked, this,
                    [this, b, h] { fw::guarded(b, fw::actionCaption(b), [&] { openHotSpot(h.pad, h.bar); }); });
            grid->addWidget(b, i / 2, i % 2);
            ++i;
        }
        // The stretch goes to the first empty row under the tiles and takes up the spare height,
        // so the tiles stay together at the top. Five tiles fill rows 0 to 2, and (5 + 1) / 2
        // gives row 3.
        grid->setRowStretch((i + 1) / 2, 1);
        // Four groups to a row: the seven groups fill the first row and three places of the
        // second.
        groups->addWidget(box, cell / 4, cell % 4);
        ++cell;
    }
    layout->addLayout(groups, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    int s = 0;
    for (const ShortcutSpec& spec : kShortcuts) {
        auto* b = new QToolButton(f);
        b->setObjectName(spec.name);
        b->setText(QString::fromUtf8(spec.caption));
        b->setIcon(drawnIcon(spec.picture, devicePixelRatioF()));
        b->setIconSize(QSize(28, 28));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumWidth(64);
        offerWindow(b, spec.window);
        // s is captured by value, which fixes this button's index before the counter moves on. By
        // reference, the clicks would read a variable that is gone once the constructor returns.
        connect(b, &QToolButton::clicked, this,
                [this, b, s] { fw::guarded(b, fw::actionCaption(b), [&] { shortcut(static_cast<Shortcut>(s)); }); });
        bottom->addWidget(b);
        ++s;
    }
    bottom->addStretch();
    for (int n = 1; n <= 7; ++n) {
        auto* c = new QPushButton("Command1", f);
        c->setObjectName(QString("mainscrudf%1").arg(n));
        c->hide();
        // n runs from 1 to 7 and chooses the form property that holds the button's command; see
        // runCustom.
        connect(c, &QPushButton::clicked, this, [this, c, n] { fw::guarded(c, fw::actionCaption(c), [&] { runCustom(n); }); });
        custom_ << c;
        bottom->addWidget(c);
    }
    auto* adjustBtn = new QToolButton(f);
    adjustBtn->setObjectName("adjustbtn");
    adjustBtn->setIcon(drawnIcon(Picture::Adjust, devicePixelRatioF()));
    adjustBtn->setToolTip(QStringLiteral("調整劃面"));
    // The file is looked for once, while the panel is being built. Adding or removing it later
    // does not change the button until the panel is made again.
    adjustBtn->setVisible(QFile::exists(Runtime::instance().path("sysinit.set")));
    connect(adjustBtn, &QToolButton::clicked, this,
            [this, adjustBtn] { fw::guarded(adjustBtn, fw::actionCaption(adjustBtn), [this] { adjust(); }); });
    bottom->addWidget(adjustBtn);
    layout->addLayout(bottom);

    poller_ = new CallPoller(this, banner_);
    if (host_) {
        // setParent hides a widget, so the panel stays out of sight until openPanel shows it. The
        // filter lets the panel follow the host's size, since no layout of the host is used for it
        // here.
        setParent(host_);
        host_->installEventFilter(this);
        setGeometry(host_->rect());
    }
}

MainPanel::~MainPanel() = default;

// Call this once the constructor is done. The form is initialised before the pictures are applied
// and the panel is shown, and the poller starts last, when the banner it was given belongs to a
// visible panel.
void MainPanel::openPanel() {
    Runtime::instance().registerWindow(objectName(), this);
    formInit();
    init({});
    setCondflag(condflag());
    applyPictures();
    if (host_) {
        setGeometry(host_->rect());
        show();
        // Puts the panel beneath the host's other child widgets, so that it serves as their
        // background and does not cover them.
        lower();
    } else {
        show();
    }
    // Must follow the placing of the panel, because the anchors are worked out from its current x
    // and y.
    setAnchors();
    poller_->start();
}

// Publishes four positions in units of the font's line height and average character width, the
// last three being offsets from the first. With y at 60 and a line height of 16, the tops are
// 3.75, 7.50, 8.55 and 13.75. A panel filling its host stands at (0, 0), so its values are the
// bare offsets. The lower limit of 1 prevents a division by zero.
void MainPanel::setAnchors() {
    const QFontMetrics fm(font());
    const Decimal top = Decimal(y()).divide(Decimal(std::max(1, fm.height())), 2);
    const Decimal left = Decimal(x()).divide(Decimal(std::max(1, fm.averageCharWidth())), 2);
    Environment& e = env();
    e.set("_xtop1", QVariant::fromValue(top));
    e.set("_xleft1", QVariant::fromValue(left));
    e.set("_xtop2", QVariant::fromValue(top + Decimal::fromString("3.75")));
    e.set("_xleft2", QVariant::fromValue(left + Decimal::fromString("0.8")));
    e.set("_xtop3", QVariant::fromValue(top + Decimal::fromString("4.80")));
    e.set("_xleft3", QVariant::fromValue(left + Decimal::fromString("10.63")));
    e.set("_xtop4", QVariant::fromValue(top + Decimal(10)));
    e.set("_xleft4", QVariant::fromValue(left));
}

void MainPanel::applyPictures() {
    const bool custom = sysmark::customPanelPictures() == "1";
    header_->setVisible(custom);
    // The logo starts hidden and is shown again below if its file exists, so calling this again
    // after a change of settings leaves no old logo on view.
    logo_->setVisible(false);
    if (!custom) return;
    QString folder = sysmark::panelPictureFolder().trimmed();
    // The picture names are appended directly to the folder, so it needs a closing separator: pics
    // becomes pics/. A blank folder is left blank here and replaced by the program's own path on
    // the next line.
    if (!folder.isEmpty() && !folder.endsWith('/') && !folder.endsWith('\\')) folder += "/";
    const QString base = folder.isEmpty() ? Runtime::instance().path("") : folder;
    header_->setPixmap(QPixmap(base + sysmark::panelHeaderPicture().trimmed()));
    const QString logo = base + sysmark::panelLogoPicture().trimmed();
    if (QFile::exists(logo)) {
        logo_->setPixmap(QPixmap(logo).scaledToHeight(48, Qt::SmoothTransformation));
        logo_->show();
    }
}

// Finds the window by its pair; a pair that is not in the table does nothing.
void MainPanel::openHotSpot(int pad, int bar) {
    const auto it =
        std::find_if(hotSpots().begin(), hotSpots().end(), [&](const HotSpot& h) { return h.pad == pad && h.bar == bar; });
    if (it == hotSpots().end()) return;
    // Any value other than "0" turns the check on, a blank one included. A user with no rights
    // entry for the pair is let through; otherwise the entry must begin with 1. So "10" opens the
    // window, "01" brings the message, and an empty entry opens it.
    if (sysmark::loginRequired() != "0") {
        const QString cell = env().right(pad, bar);
        if (!cell.isEmpty() && !cell.startsWith('1')) {
            msgbox(QStringLiteral("S 使用權限不足,不可使用此功能"));
            return;
        }
    }
    fw::openWindow(it->window, {pad, bar});
}

void MainPanel::shortcut(Shortcut s) {
    // Opens the window if the add-on's switch, one character at the given position of string 5, is
    // "1"; any other value, blank included, shows the message instead.
    auto addOn = [](const QString& pos, const QString& off, const std::function<void()>& open) {
        if (getNmark("5", pos.toInt(), 1) == "1") open();
        else msgbox(off);
    };
    switch (s) {
    case Exit: exitProgram(); break;
    case About: fw::openWindow("versview", {11, 13}); break;
    case Counter: fw::openWindow("counter", {}); break;
    case Todo: addOn("95", QStringLiteral("S 請選購或啟動待辦精靈"), [] { fw::openWindow("wkregistry", {}); }); break;
    case Mail:
        addOn("93", QStringLiteral("S 請選購或啟動郵件精靈"), [] {
            // Cleared before the window opens, so that nothing left in the environment from an
            // earlier letter is there when it starts.
            for (const char* n : {"cTtype", "cTno", "cTname", "cEmail"}) env().set(n, QString());
            fw::openWindow("addmail", {});
        });
        break;
    case Sms: addOn("51", QStringLiteral("S 請選購或啟動簡訊精靈"), [] { fw::openWindow("addmsg2", {QString()}); }); break;
    case Calls: {
        // This one has no on/off switch: the kind of caller device decides, and 1, 2 and 3 are the
        // values that open the window.
        const QString kind = sysmark::callerIdKind();
        if (kind == "1" || kind == "2" || kind == "3") fw::openWindow("registry", {});
        else msgbox(QStringLiteral("S 請選購或啟動來電精靈"));
        break;
    }
    case Backup: fw::openWindow("backup7", {}); break;
    }
}

void MainPanel::runCustom(int n) {
    // Button 3 takes its command from the form's property pcmd3 and runs it under the name
    // mainscrudf3. An empty command is not run, and it ends in the same message as a run that
    // reports failure.
    const QString command = form1()->property(QString("pcmd%1").arg(n).toLatin1().constData()).toString().trimmed();
    ScriptHost host;
    if (command.isEmpty() || !host.run(command, QString("mainscrudf%1").arg(n)).ok)
        msgbox(QStringLiteral("W程式檔") + command + QStringLiteral("未建立,請先建立!"));
}

void MainPanel::adjust() { fw::editAdjustProgram(*this, this); }

void MainPanel::bannerClicked() {
    // The number is read from a property of the banner, not from its text. Without a number the
    // click does nothing.
    const QString number = banner_->property("number").toString().trimmed();
    if (number.isEmpty()) return;
    const Caller c = findCaller(number);
    // A known customer or supplier opens on its own record, with the same pair as that window's
    // hot spot: 7, 2 for ctm and 7, 4 for sup. Any other result hands the bare number to tunknow.
    if (c.type == QStringLiteral("客戶")) fw::openWindow("ctm", {7, 2, c.code});
    else if (c.type == QStringLiteral("廠商")) fw::openWindow("sup", {7, 4, c.code});
    else fw::openWindow("tunknow", {number});
}

// Receives the events of the host and the banner, on both of which the constructor installed it.
// It acts on them without consuming them: the result comes from StdForm, so they go on to their
// widgets as usual.
bool MainPanel::eventFilter(QObject* o, QEvent* e) {
    // Without a host this test is never true, since the watched object is not null.
    if (o == host_ && e->type() == QEvent::Resize) {
        setGeometry(host_->rect());
        lower();
    }
    // The release of any mouse button counts as a click. The work runs through fw::guarded, like
    // the clicks of the buttons.
    if (o == banner_ && e->type() == QEvent::MouseButtonRelease)
        fw::guarded(banner_, fw::actionCaption(banner_), [this] { bannerClicked(); });
    return StdForm::eventFilter(o, e);
}

}  // namespace zv::app

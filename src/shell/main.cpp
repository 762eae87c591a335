/*
 * Builds the main bar and wires its settings popup, menu label, menu-id box and six shortcut
 * buttons to handlers that open forms through zx::openForm, most of them run inside zx::guard. The
 * constructor lays out the widgets and registers the strip of open windows with zx::setTaskStrip.
 * connectMain then (re)opens the named connection "CN_main", and init reads the caption and the
 * active menu rows from it. connectMain must therefore run before init, or init skips both. The
 * destructor closes that connection and unregisters the strip only while it is still this one.
 */
#include "shell/main.h"

#include "platform/data/Format.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/SchemaLoader.h"
#include "platform/widgets/CommandGuard.h"
#include "platform/widgets/Messages.h"
#include "platform/widgets/TaskButton.h"
#include "shell/FormFactory.h"
#include "shell/changeps.h"
#include "shell/menu.h"
#include "ui_main.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QSqlQuery>
#include <QStyle>
#include <QToolBar>

// A QPointer reads as null once the window is deleted, which WA_DeleteOnClose makes happen on
// close, so callers elsewhere must test it before use.
QPointer<Tmainform> mainform;

namespace {
// The bar's fixed height. The strip takes its bottom 29 pixels, so it starts at y = 58 − 29 = 29.
constexpr int ClientHeight = 58;
constexpr int MenuLeft = 2;
// Where the menu window is placed on every showing, by init and by a double-click on LB_menu.
constexpr int MenuTop = 86;
} // namespace

Tmainform::Tmainform(QWidget* parent) : QWidget(parent), ui(new Ui::Tmainform)
{
    ui->setupUi(this);
    BT_start = ui->BT_start;
    LB_menu = ui->LB_menu;
    main_runmenu = ui->main_runmenu;
    Button1 = ui->Button1;
    Button2 = ui->Button2;
    Button3 = ui->Button3;
    Button4 = ui->Button4;
    Button5 = ui->Button5;
    Button6 = ui->Button6;
    // A bar with a close box and a minimise box; nothing can maximise or resize it, so a
    // double-click on its title bar changes nothing.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // Closing the bar, by N4 or the close box, deletes it, and the destructor then closes CN_main.
    setAttribute(Qt::WA_DeleteOnClose);
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);

    Toolbar_formlist = new QToolBar(this);
    Toolbar_formlist->setObjectName(QStringLiteral("Toolbar_formlist"));
    Toolbar_formlist->setMovable(false);
    Toolbar_formlist->setFloatable(false);
    Toolbar_formlist->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Toolbar_formlist->setIconSize(QSize(0, 0));
    Toolbar_formlist->setContentsMargins(0, 0, 0, 0);
    // width() is not yet final here; the geometry is set again once the screen width is known.
    Toolbar_formlist->setGeometry(0, ClientHeight - 29, width(), 29);
    zx::setTaskStrip(Toolbar_formlist);

    ME_main = new QMenu(this);
    ME_main->setObjectName(QStringLiteral("ME_main"));
    N3 = ME_main->addAction(QStringLiteral("修改密码"));
    N3->setObjectName(QStringLiteral("N3"));
    N4 = ME_main->addAction(QStringLiteral("退出"));
    N4->setObjectName(QStringLiteral("N4"));
    // The password change runs guarded; "退出" only closes the bar, so it is connected directly.
    connect(N3, &QAction::triggered, this, [this] { zx::guard(this, [this] { N3Click(); }); });
    connect(N4, &QAction::triggered, this, [this] { N4Click(); });

    // A right-click on BT_start opens the same popup at the click point, while a left click opens
    // it under the button.
    BT_start->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(BT_start, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ME_main->popup(BT_start->mapToGlobal(at)); });
    connect(BT_start, &QPushButton::clicked, this, &Tmainform::BT_startClick);
    LB_menu->installEventFilter(this);
    main_runmenu->installEventFilter(this);

    const std::pair<QPushButton*, void (Tmainform::*)()> buttons[] = {
        {Button1, &Tmainform::Button1Click}, {Button2, &Tmainform::Button2Click},
        {Button3, &Tmainform::Button3Click}, {Button4, &Tmainform::Button4Click},
        {Button5, &Tmainform::Button5Click}, {Button6, &Tmainform::Button6Click}};
    // Each handler is copied into its lambda by an init-capture, so every connection keeps its own
    // member pointer after the loop ends.
    for (const auto& [button, handler] : buttons)
        connect(button, &QPushButton::clicked, this, [this, handler = handler] {
            zx::guard(this, [this, handler] { (this->*handler)(); });
        });

    // Across the top of the screen's work area, as wide as it is.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the bar falls back to a width of 1024.
    const int w = screen ? screen->availableGeometry().width() : 1024;
    setFixedSize(w, ClientHeight);
    Toolbar_formlist->setGeometry(0, ClientHeight - 29, w, 29);
    buildIcons();
}

Tmainform::~Tmainform()
{
    // The strip is cleared only if it is still this toolbar, so a strip registered later is left
    // in place.
    if (zx::taskStrip() == Toolbar_formlist)
        zx::setTaskStrip(nullptr);
    // The member is nulled first, so it never points at the connection being closed.
    CN_main = nullptr;
    zx::Connection::close(QStringLiteral("CN_main"));
    delete ui;
}

void Tmainform::connectMain(const QString& connectionString)
{
    // Any earlier connection under the same name is dropped before the reopen. An error from open
    // below is not caught and reaches the caller.
    CN_main = nullptr;
    zx::Connection::close(QStringLiteral("CN_main"));
    // A database built before an index its views and reports read by gets it now, once.
    try {
        zx::addMissingIndexes(connectionString);
    } catch (const zx::DbError&) {
        // Not openable here: the connection below says why.
    }
    CN_main = zx::Connection::open(QStringLiteral("CN_main"), connectionString);
}

void Tmainform::init()
{
    // Dates are always shown and typed "yyyy-mm-dd", two-digit years placed in the
    // window around this year: the platform's formatting holds that rule.
    FooterColor = zx::fmt::bgrColor(0xC8D0D4);
    KeyInputColor = zx::fmt::bgrColor(0xF0FFFF);
    ReadOnlyColor = zx::fmt::bgrColor(0xE7E7E7);

    if (CN_main) {
        QSqlQuery q = CN_main->query(QStringLiteral("select * from _sysinfo"));
        QStringList names;
        while (q.next())
            names << q.value(QStringLiteral("sysname")).toString();
        // The title and caption are taken only when _sysinfo has exactly one row. With zero or two
        // rows the title stays as it is and the boxes get an empty caption.
        if (names.size() == 1)
            setWindowTitle(names.first());
        // The boxes follow this database's name; without one, the program's own.
        zx::setMessageCaption(names.size() == 1 ? names.first() : QString());
    }
    move(0, 0);
    if (CN_main)
        data_mainmenu = zx::readMenuRows(
            *CN_main, QStringLiteral("select menuid,menuname,formid,formtype,parentmenu,rowid,treecontrol\n"
                                     "from _sysmenu where actived=1"));
    // Runs even when CN_main is null.
    loadUserData();
    if (MENUFORM) {
        MENUFORM->move(MenuLeft, MenuTop);
        MENUFORM->show();
    }
}

void Tmainform::BT_startClick()
{
    // The y offset ignores the bar's own y because init moves the bar to 0,0; the popup drops 20
    // pixels below the button's height.
    ME_main->popup(QPoint(x() + BT_start->x(), BT_start->height() + 20));
}

void Tmainform::LB_menuDblClick()
{
    if (!MENUFORM)
        return;
    MENUFORM->move(MenuLeft, MenuTop);
    MENUFORM->show();
    // show() leaves a minimised window minimised, so it is restored explicitly before being
    // raised.
    if (MENUFORM->isMinimized())
        MENUFORM->showNormal();
    MENUFORM->raise();
    MENUFORM->activateWindow();
}

void Tmainform::N3Click()
{
    if (!changePass)
        return;
    // The two entry boxes are emptied, so text typed on an earlier showing is not offered again.
    changePass->Edit2->clear();
    changePass->Edit3->clear();
    changePass->show();
    changePass->raise();
    changePass->activateWindow();
}

void Tmainform::N4Click()
{
    close();
}

void Tmainform::openList(int formId)
{
    zx::openForm(
        1,
        [formId](zx::FormTemplate& w) {
            w.FormId = formId;
            w.FormType = 1;
            // A list opened from the bar has no caller to return into, so its return button is
            // hidden.
            w.setReturnVisible(false);
        },
        false);
}

void Tmainform::openDocumentList(int formId)
{
    zx::openForm(
        9,
        [formId](zx::FormTemplate& w) {
            w.FormId = formId;
            // Document lists set ListType rather than FormType.
            w.ListType = 9;
        },
        false);
}

// Buttons 1, 2, 3 and 6 open plain lists; 4 and 5 open document lists.
void Tmainform::Button1Click() { openList(1001); }
void Tmainform::Button2Click() { openList(1002); }
void Tmainform::Button3Click() { openList(1006); }
void Tmainform::Button4Click() { openDocumentList(2001); }
void Tmainform::Button5Click() { openDocumentList(2003); }
void Tmainform::Button6Click() { openList(3001); }

void Tmainform::main_runmenuKeyDown()
{
    // The text is compared untrimmed, so " 9810" misses the special case and is looked up among
    // the menu rows instead.
    const QString typed = main_runmenu->text();
    // 9810 always opens as a tree list, whatever menu entry carries that id.
    if (typed == QLatin1String("9810")) {
        zx::openForm(
            2,
            [](zx::FormTemplate& w) {
                w.FormId = 9810;
                w.FormType = 2;
                w.setReturnVisible(false);
            },
            true);
        return;
    }
    const zx::MenuRow* row = nullptr;
    for (const zx::MenuRow& r : data_mainmenu)
        if (r.menuid.compare(typed, Qt::CaseInsensitive) == 0) {
            row = &r;
            break;
        }
    // An id with no active row does nothing, without any message.
    if (!row)
        return;

    zx::openFromMenu(zx::MenuIdBox, row->formIdValue(), row->formTypeValue());
}

bool Tmainform::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == main_runmenu && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The key still reaches the line edit afterwards, because the base filter returns false.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            zx::guard(this, [this] { main_runmenuKeyDown(); });
    } else if (watched == LB_menu && event->type() == QEvent::MouseButtonDblClick) {
        zx::guard(this, [this] { LB_menuDblClick(); });
        // The double-click is consumed, so LB_menu never sees it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Tmainform::buildIcons()
{
    // Indexes the templates' tool bars use: 3 退出, 4 删单, 5 取消, 6 清单/查询, 9 链接,
    // 10 新单, 14 打印, 15 确认/执行, 16 保存.
    const QStyle::StandardPixmap images[17] = {
        QStyle::SP_FileDialogStart,      QStyle::SP_ArrowUp,
        QStyle::SP_ArrowDown,            QStyle::SP_DialogCloseButton,
        QStyle::SP_TrashIcon,            QStyle::SP_DialogCancelButton,
        QStyle::SP_FileDialogContentsView, QStyle::SP_ArrowLeft,
        QStyle::SP_ArrowRight,           QStyle::SP_CommandLink,
        QStyle::SP_FileIcon,             QStyle::SP_DirIcon,
        QStyle::SP_BrowserReload,        QStyle::SP_FileDialogDetailedView,
        QStyle::SP_ComputerIcon,         QStyle::SP_DialogApplyButton,
        QStyle::SP_DialogSaveButton};
    // Cleared first, so a repeated call still leaves exactly 17 icons at the fixed indexes.
    iconlist.clear();
    for (QStyle::StandardPixmap sp : images)
        iconlist.append(style()->standardIcon(sp));
}

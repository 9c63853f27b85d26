/*
 * Builds the program's fixed-size window and joins its controls to plain functions on the shared
 * MainState. The constructor places the controls from a layout in twips, builds the menus,
 * connects both, then loads the setup and centres the window. After that each click or menu choice
 * calls a function with state_, and changes in command availability come back through a listener
 * that greys or enables the menu entries. The window holds state_ by reference, so the state must
 * outlive it.
 */
#include "app/MainWindow.h"

#include "app/HelpCommands.h"
#include "app/MainState.h"
#include "app/Shell.h"
#include "app/Twips.h"
#include "listing/ListingCommands.h"
#include "platform/qt/CaptionButton.h"
#include "platform/qt/EdgeLine.h"
#include "platform/qt/ListBoxView.h"
#include "platform/qt/ListingTreeView.h"
#include "print/PrintCommands.h"
#include "selected/SelectedList.h"
#include "store/OpenListing.h"
#include "store/RemoveListing.h"
#include "store/SaveListing.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QMenuBar>
#include <QScreen>

namespace {
// The window's client area, below the menu bar, in twips.
constexpr int windowWidth = 6975;
constexpr int windowHeight = 3510;
// The pictures are 13 pixels square at 96 dots per inch.
constexpr int pictureSize = 195;

struct Place
{
    int left, top, width, height;
};

// Measured from the client area: the first frame ends at 120 + 3255 = 3375, and the second runs
// from 3600 to 6855, which leaves the same 120 at the right of the 6975 wide window. The list and
// button places below are measured from their frame instead.
constexpr Place framePlaces[] = {{120, 240, 3255, 3015}, {3600, 240, 3255, 3015}};
constexpr Place listPlace = {120, 240, 3015, 2055};
constexpr Place selectedPlace = {120, 240, 3015, 2010};
constexpr int buttonTop = 2400;
constexpr int buttonWidth = 855;
constexpr int buttonHeight = 495;
// With a width of 855 the buttons end at 1095, 2055 and 3015, so there are gaps of 105 between
// them and 240 is left at both sides of the 3255 wide frame.
constexpr int buttonLefts[] = {240, 1200, 2160};

// The position of a caption is the number listingButtonPressed receives, so reordering these
// without changing that function would make a button do another's work.
const QString listingCaptions[] = {
    QStringLiteral("    Add &Category"),
    QStringLiteral("    Add           &Item     "),
    QStringLiteral("Remove &Selection"),
};
// Indexed as the buttons are numbered; shown left to right as Add Misc, Remove All Items, Remove Selected.
const QString selectedCaptions[] = {
    QStringLiteral("Remove &All Items"),
    QStringLiteral("&Remove Selected"),
    QStringLiteral("    Add           &Misc    "),
};
constexpr int selectedLeftToRight[] = {2, 0, 1};
} // namespace

MainWindow::MainWindow(MainState &state, QWidget *parent)
    : QMainWindow(parent)
    , state_(state)
    , imgTree_(Twips::toPixels(pictureSize, screen()->logicalDotsPerInch()))
{
    setWindowTitle(QStringLiteral("Sorvix"));
    setWindowIcon(QIcon(QStringLiteral(":/images/sorvix.xpm")));
    // CustomizeWindowHint drops the default title bar set, so each part wanted is named. There is
    // no maximize button, in keeping with the fixed size set below.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    const double dpi = screen()->logicalDotsPerInch();
    // The order matters: connectCommands uses the buttons, views and actions made by the two calls
    // before it, and the size hint is right only once the client area and the menu bar are both
    // there.
    buildControls(dpi);
    buildMenus();
    connectCommands();
    setFixedSize(sizeHint());

    // By now the listener is in place, so a command state changed while the setup loads also
    // reaches the menus.
    loadSetup(state_, QCoreApplication::applicationDirPath());
    centreOnScreen(dpi);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildControls(double dpi)
{
    auto place = [dpi](QWidget *widget, const Place &at) {
        widget->setGeometry(Twips::toPixels(at.left, at.top, at.width, at.height, dpi));
    };

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(Twips::toPixels(windowWidth, dpi), Twips::toPixels(windowHeight, dpi));
    // Child widgets inherit this font, so the frames, lists and buttons get 8 points unless they
    // set their own. The menu bar is not a child of client and keeps its font.
    QFont font = client->font();
    font.setPointSize(8);
    client->setFont(font);
    setCentralWidget(client);

    // Two lines under the menu bar, dark over light, as a sunken edge.
    const QColor lineColours[] = {QColor(0x80, 0x80, 0x80), QColor(0xe0, 0xe0, 0xe0)};
    const int lineTops[] = {0, 22};
    for (int i = 0; i < 2; ++i) {
        line1_[i] = new EdgeLine(lineColours[i], client);
        line1_[i]->setObjectName(QStringLiteral("Line1_%1").arg(i));
        // The line is 7080 twips long, more than the client's 6975, so it reaches the right edge
        // and the rest is clipped.
        line1_[i]->setGeometry(0, Twips::toPixels(lineTops[i], dpi), Twips::toPixels(7080, dpi), 1);
    }

    const QString frameCaptions[] = {QStringLiteral("Category Listing"), QStringLiteral("Selected List")};
    for (int i = 0; i < 2; ++i) {
        frame1_[i] = new QGroupBox(frameCaptions[i], client);
        frame1_[i]->setObjectName(QStringLiteral("Frame1_%1").arg(i));
        frame1_[i]->setAccessibleName(frameCaptions[i]);
        place(frame1_[i], framePlaces[i]);
    }

    // The view is given the state's own collection, the one the commands work on, and not a second
    // listing to be kept in step.
    tvListing_ = new ListingTreeView(state_.tvListing, imgTree_, frame1_[0]);
    tvListing_->setObjectName(QStringLiteral("tvListing"));
    tvListing_->setAccessibleName(frameCaptions[0]);
    tvListing_->setIconSize(QSize(Twips::toPixels(pictureSize, dpi), Twips::toPixels(pictureSize, dpi)));
    place(tvListing_, listPlace);
    for (int i = 0; i < 3; ++i) {
        cmdListing_[i] = new CaptionButton(listingCaptions[i], frame1_[0]);
        cmdListing_[i]->setObjectName(QStringLiteral("cmdListing_%1").arg(i));
        place(cmdListing_[i], {buttonLefts[i], buttonTop, buttonWidth, buttonHeight});
    }

    lstSelected_ = new ListBoxView(state_.lstSelected, frame1_[1]);
    lstSelected_->setObjectName(QStringLiteral("lstSelected"));
    lstSelected_->setAccessibleName(frameCaptions[1]);
    place(lstSelected_, selectedPlace);
    for (int column = 0; column < 3; ++column) {
        // The column decides only where a button stands, while its array slot, caption and object
        // name follow its number i. Column 0 therefore holds button 2, Add Misc, and a click on it
        // still reports 2.
        const int i = selectedLeftToRight[column];
        cmdSelected_[i] = new CaptionButton(selectedCaptions[i], frame1_[1]);
        cmdSelected_[i]->setObjectName(QStringLiteral("cmdSelected_%1").arg(i));
        place(cmdSelected_[i], {buttonLefts[column], buttonTop, buttonWidth, buttonHeight});
    }
}

QAction *MainWindow::addCommand(QMenu *menu, const char *name, const QString &caption, const QKeySequence &shortcut)
{
    QAction *action = menu->addAction(caption);
    // Names such as mnuPrint, and cmdSelected_1 among the buttons, are also used by the benchmarks
    // to work the window, so a renamed control must be changed there too.
    action->setObjectName(QString::fromLatin1(name));
    // The desktop's usual shortcuts show beside the captions, which stay as they are.
    action->setShortcut(shortcut);
    return action;
}

void MainWindow::addSeparator(QMenu *menu, const char *name)
{
    menu->addSeparator()->setObjectName(QString::fromLatin1(name));
}

void MainWindow::buildMenus()
{
    auto key = [](const char *sequence) { return QKeySequence(QString::fromLatin1(sequence)); };
    // Returns a reference to the slot, so that the assignments below fill commandActions_ at the
    // index of the command.
    auto command = [this](Command c) -> QAction *& { return commandActions_[static_cast<std::size_t>(c)]; };

    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    mnuNewList_ = addCommand(file, "mnuNewList", QStringLiteral("&New Listing"), key("Ctrl+N"));
    mnuOpenList_ = addCommand(file, "mnuOpenList", QStringLiteral("&Open Listing..."), key("Ctrl+O"));
    addSeparator(file, "mnuSep1");
    command(Command::Save) = addCommand(file, "mnuSave", QStringLiteral("&Save"), key("Ctrl+S"));
    command(Command::SaveAs) = addCommand(file, "mnuSaveAs", QStringLiteral("Save &As..."), key("Ctrl+Shift+S"));
    addSeparator(file, "mnuSep2");
    command(Command::RemoveListing) = addCommand(file, "mnuRemoveList", QStringLiteral("&Remove Listing"));
    addSeparator(file, "mnuSep3");
    mnuPrintSetup_ = addCommand(file, "mnuPrintSetup", QStringLiteral("Print Set&up..."));
    command(Command::Print) = addCommand(file, "mnuPrint", QStringLiteral("&Print..."), key("Ctrl+P"));
    addSeparator(file, "mnuSep4");
    QAction *exit = addCommand(file, "mnuExit", QStringLiteral("E&xit"), key("Ctrl+Q"));
    // Exit closes the window and does not quit directly, so it passes through closeEvent like the
    // close button in the title bar.
    connect(exit, &QAction::triggered, this, &QWidget::close);

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    mnuOnlineHelp_ = addCommand(help, "mnuOnlineHelp", QStringLiteral("&OnLine Help..."), key("F1"));
    addSeparator(help, "mnuSep5");
    mnuHelpAbout_ = addCommand(help, "mnuHelpAbout", QStringLiteral("&About..."));

    // This must follow the four assignments above: setListener calls the listener at once for each
    // command, and an unfilled slot would be dereferenced there. That first round also gives the
    // new entries their starting states.
    state_.commands.setListener(
        [this](Command c, bool enabled) { commandActions_[static_cast<std::size_t>(c)]->setEnabled(enabled); });
}

void MainWindow::connectCommands()
{
    for (int i = 0; i < 3; ++i) {
        // The number is captured by value because the loop variable is gone by the time of a
        // click.
        connect(cmdListing_[i], &QPushButton::clicked, this, [this, i] { listingButtonPressed(state_, i); });
        connect(cmdSelected_[i], &QPushButton::clicked, this, [this, i] { selectedButtonPressed(state_, i); });
    }
    connect(tvListing_, &ListingTreeView::treeDoubleClicked, this, [this] { treeDoubleClicked(state_); });
    // Label edits are reported by the view's model and not by the view, so this connection goes to
    // treeModel().
    connect(&tvListing_->treeModel(), &TreeModel::labelEdited, this, [this] { nodeTextEdited(state_); });
    connect(mnuNewList_, &QAction::triggered, this, [this] { newListing(state_); });
    connect(mnuOpenList_, &QAction::triggered, this, [this] { openListing(state_); });
    connect(commandActions_[static_cast<std::size_t>(Command::Save)], &QAction::triggered, this,
            [this] { saveListing(state_); });
    connect(commandActions_[static_cast<std::size_t>(Command::SaveAs)], &QAction::triggered, this,
            [this] { saveListingAs(state_); });
    connect(commandActions_[static_cast<std::size_t>(Command::RemoveListing)], &QAction::triggered, this,
            [this] { removeListing(state_); });
    connect(mnuPrintSetup_, &QAction::triggered, this, [this] { printSetup(state_); });
    connect(mnuOnlineHelp_, &QAction::triggered, this, [this] { onlineHelp(state_); });
    connect(mnuHelpAbout_, &QAction::triggered, this, [this] { helpAbout(state_); });
    connect(commandActions_[static_cast<std::size_t>(Command::Print)], &QAction::triggered, this,
            [this] { printSelectedList(state_); });
}

void MainWindow::centreOnScreen(double dpi)
{
    // The available area leaves out desktop panels and need not start at 0, for example on a
    // second screen. The offsets are worked out in twips within that area, so its left and top are
    // added back in pixels at the end.
    const QRect screenArea = screen()->availableGeometry();
    const QSize windowSize = sizeHint();
    const int left =
        Twips::centredStart(Twips::fromPixels(screenArea.width(), dpi), Twips::fromPixels(windowSize.width(), dpi));
    const int top =
        Twips::centredStart(Twips::fromPixels(screenArea.height(), dpi), Twips::fromPixels(windowSize.height(), dpi));
    move(screenArea.left() + Twips::toPixels(left, dpi), screenArea.top() + Twips::toPixels(top, dpi));
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // exitPath runs while the window is still open, and its outcome cannot stop the close, since
    // the event is accepted whatever happened. closed() comes last, so its receivers find that
    // work done.
    exitPath(state_);
    event->accept();
    Q_EMIT closed();
}

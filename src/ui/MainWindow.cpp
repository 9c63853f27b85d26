#include "ui/MainWindow.h"

#include "app/HelpCommands.h"
#include "app/MainState.h"
#include "app/Shell.h"
#include "app/Twips.h"
#include "listing/ListingCommands.h"
#include "listing/ListingTree.h"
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
#include <QShortcut>
#include <QStyleFactory>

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

constexpr Place listPlace = {120, 240, 3015, 2055};
constexpr Place selectedPlace = {120, 240, 3015, 2010};
constexpr int buttonTop = 2400;
constexpr int buttonWidth = 855;
constexpr int buttonHeight = 495;
// The three button places in each frame, left to right.
constexpr int buttonLefts[] = {240, 1200, 2160};

QKeySequence key(const char *sequence)
{
    return QKeySequence(QString::fromLatin1(sequence));
}
} // namespace

MainWindow::MainWindow(MainState &state, QWidget *parent)
    : QMainWindow(parent)
    , state_(state)
    , dpi_(screen()->logicalDotsPerInch())
    , imgTree_(Twips::toPixels(pictureSize, dpi_))
    // Frames drawn with plain lines, as the tree's are: the default style paints a frame from a
    // scaled picture, which starts a pool of drawing threads before the window first shows.
    , frameStyle_(QStyleFactory::create(QStringLiteral("Windows")))
{
    setWindowTitle(QStringLiteral("Sorvix"));
    setWindowIcon(NodeImages::programIcon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    buildControls(dpi_);
    buildMenus();
    setFixedSize(sizeHint());

    loadSetup(state_, QCoreApplication::applicationDirPath());
    centreOnScreen(dpi_);
}

MainWindow::~MainWindow() = default;

void MainWindow::run(const CommandFunction &command)
{
    tvListing_->commitEdit();
    command(state_);
    Q_EMIT changed();
}

CaptionButton *MainWindow::addButton(QGroupBox *frame, const char *name, const QString &caption, int left,
                                     CommandFunction command)
{
    auto *button = new CaptionButton(caption, frame);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(Twips::toPixels(left, buttonTop, buttonWidth, buttonHeight, dpi_));
    connect(button, &QPushButton::clicked, this, [this, command] { run(command); });
    return button;
}

void MainWindow::buildControls(double dpi)
{
    auto place = [dpi](QWidget *widget, const Place &at) {
        widget->setGeometry(Twips::toPixels(at.left, at.top, at.width, at.height, dpi));
    };

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(Twips::toPixels(windowWidth, dpi), Twips::toPixels(windowHeight, dpi));
    QFont font = client->font();
    font.setPointSize(8);
    client->setFont(font);
    setCentralWidget(client);

    // Two lines under the menu bar, dark over light, as a sunken edge.
    const QColor lineColours[] = {QColor(0x80, 0x80, 0x80), QColor(0xe0, 0xe0, 0xe0)};
    const int lineTops[] = {0, 22};
    for (int i = 0; i < 2; ++i) {
        auto *line = new EdgeLine(lineColours[i], client);
        line->setObjectName(QStringLiteral("Line1_%1").arg(i));
        line->setGeometry(0, Twips::toPixels(lineTops[i], dpi), Twips::toPixels(7080, dpi), 1);
    }

    auto addFrame = [&](const char *name, const QString &caption, const Place &at) {
        auto *frame = new QGroupBox(caption, client);
        frame->setObjectName(QString::fromLatin1(name));
        frame->setAccessibleName(caption);
        place(frame, at);
        if (frameStyle_)
            frame->setStyle(frameStyle_.get());
        return frame;
    };

    const QString listingCaption = QStringLiteral("Category Listing");
    QGroupBox *listingFrame = addFrame("Frame1_0", listingCaption, {120, 240, 3255, 3015});

    tvListing_ = new ListingTreeView(state_.tvListing, imgTree_, listingFrame);
    tvListing_->setObjectName(QStringLiteral("tvListing"));
    tvListing_->setAccessibleName(listingCaption);
    tvListing_->setIconSize(QSize(Twips::toPixels(pictureSize, dpi), Twips::toPixels(pictureSize, dpi)));
    tvListing_->treeModel().setLeafImage(Listing::imageLeaf);
    place(tvListing_, listPlace);
    connect(tvListing_, &ListingTreeView::nodeDoubleClicked, this, [this] { run(&addPickedItem); });
    connect(&tvListing_->treeModel(), &TreeModel::labelEdited, this, [this] {
        nodeTextEdited(state_);
        Q_EMIT changed();
    });
    connect(new QShortcut(QKeySequence::Delete, tvListing_, nullptr, nullptr, Qt::WidgetShortcut),
            &QShortcut::activated, this, [this] { run(&removeSelection); });

    // The buttons keep the numbers of the original's button arrays in their names.
    addButton(listingFrame, "cmdListing_0", QStringLiteral("    Add &Category"), buttonLefts[0], &addCategory);
    addButton(listingFrame, "cmdListing_1", QStringLiteral("    Add           &Item     "), buttonLefts[1], &addItem);
    addButton(listingFrame, "cmdListing_2", QStringLiteral("Remove &Selection"), buttonLefts[2], &removeSelection);

    const QString selectedCaption = QStringLiteral("Selected List");
    QGroupBox *selectedFrame = addFrame("Frame1_1", selectedCaption, {3600, 240, 3255, 3015});

    lstSelected_ = new ListBoxView(state_.lstSelected, selectedFrame);
    lstSelected_->setObjectName(QStringLiteral("lstSelected"));
    lstSelected_->setAccessibleName(selectedCaption);
    place(lstSelected_, selectedPlace);
    connect(new QShortcut(QKeySequence::Delete, lstSelected_, nullptr, nullptr, Qt::WidgetShortcut),
            &QShortcut::activated, this, [this] { run(&removeSelected); });

    addButton(selectedFrame, "cmdSelected_2", QStringLiteral("    Add           &Misc    "), buttonLefts[0], &addMisc);
    addButton(selectedFrame, "cmdSelected_0", QStringLiteral("Remove &All Items"), buttonLefts[1], &removeAllItems);
    addButton(selectedFrame, "cmdSelected_1", QStringLiteral("&Remove Selected"), buttonLefts[2], &removeSelected);
}

QAction *MainWindow::addCommand(QMenu *menu, const char *name, const QString &caption, const QKeySequence &shortcut,
                                CommandFunction command)
{
    QAction *action = menu->addAction(caption, this, [this, command] { run(command); });
    action->setObjectName(QString::fromLatin1(name));
    // The desktop's usual shortcuts show beside the captions, which stay as they are.
    action->setShortcut(shortcut);
    return action;
}

void MainWindow::buildMenus()
{
    auto separator = [](QMenu *menu, const char *name) {
        menu->addSeparator()->setObjectName(QString::fromLatin1(name));
    };

    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    addCommand(file, "mnuNewList", QStringLiteral("&New Listing"), key("Ctrl+N"), &newListing);
    addCommand(file, "mnuOpenList", QStringLiteral("&Open Listing..."), key("Ctrl+O"), &openListing);
    separator(file, "mnuSep1");
    mnuSave_ = addCommand(file, "mnuSave", QStringLiteral("&Save"), key("Ctrl+S"), &saveListing);
    mnuSaveAs_ = addCommand(file, "mnuSaveAs", QStringLiteral("Save &As..."), key("Ctrl+Shift+S"), &saveListingAs);
    separator(file, "mnuSep2");
    mnuRemoveList_ = addCommand(file, "mnuRemoveList", QStringLiteral("&Remove Listing"), {}, &removeListing);
    separator(file, "mnuSep3");
    addCommand(file, "mnuPrintSetup", QStringLiteral("Print Set&up..."), {}, &printSetup);
    mnuPrintPreview_ = addCommand(file, "mnuPrintPreview", QStringLiteral("Print Pre&view"), {}, &previewSelectedList);
    mnuPrint_ = addCommand(file, "mnuPrint", QStringLiteral("&Print..."), key("Ctrl+P"), &printSelectedList);
    separator(file, "mnuSep4");
    // Exit closes the window, so that it takes the same exit path as every other way of closing it.
    QAction *exit = file->addAction(QStringLiteral("E&xit"), this, &QWidget::close);
    exit->setObjectName(QStringLiteral("mnuExit"));
    exit->setShortcut(key("Ctrl+Q"));

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    addCommand(help, "mnuOnlineHelp", QStringLiteral("&OnLine Help..."), key("F1"), &onlineHelp);
    separator(help, "mnuSep5");
    addCommand(help, "mnuHelpAbout", QStringLiteral("&About..."), {}, &helpAbout);

    state_.commands.setListener([this](Command command, bool enabled) {
        switch (command) {
        case Command::Save:
            mnuSave_->setEnabled(enabled);
            break;
        case Command::SaveAs:
            mnuSaveAs_->setEnabled(enabled);
            break;
        case Command::Print:
            // The preview shows what Print would print: it is there exactly when Print is.
            mnuPrintPreview_->setEnabled(enabled);
            mnuPrint_->setEnabled(enabled);
            break;
        case Command::RemoveListing:
            mnuRemoveList_->setEnabled(enabled);
            break;
        }
    });
}

void MainWindow::centreOnScreen(double dpi)
{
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
    tvListing_->commitEdit();
    // The exit question may be answered Yes and the save then not happen: the window stays, and the listing with it.
    if (!exitPath(state_)) {
        event->ignore();
        Q_EMIT changed();
        return;
    }
    event->accept();
    Q_EMIT closed();
}

#include "ui/MainWindow.h"

#include "app/HelpCommands.h"
#include "app/Startup.h"
#include "desktop/qt/FindBar.h"
#include "document/MainState.h"
#include "listing/ListingCommands.h"
#include "listing/ListingTree.h"
#include "listing/MoveCommands.h"
#include "print/PrintCommands.h"
#include "selected/SelectedList.h"
#include "selected/SelectedListExport.h"
#include "selected/SelectedListText.h"
#include "selected/SendToPhone.h"
#include "store/KeptPicks.h"
#include "store/ListingWatch.h"
#include "store/NewListing.h"
#include "store/OpenListing.h"
#include "store/OpenRecent.h"
#include "store/RecentListings.h"
#include "store/RemoveListing.h"
#include "store/SaveListing.h"
#include "store/UnsavedQuestions.h"
#include "ui/CaptionButton.h"
#include "ui/EdgeLine.h"
#include "ui/GrowingLayout.h"
#include "ui/ListBoxView.h"
#include "ui/ListFrame.h"
#include "ui/ListingTreeView.h"
#include "ui/NoticeBar.h"
#include "ui/Program.h"
#include "ui/Twips.h"
#include "ui/WrappedToolTips.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QStyleFactory>
#include <QTimer>
#include <QUndoStack>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// The window's client area, below the menu bar, in twips.
constexpr int windowWidth = 6975;
constexpr int windowHeight = 3510;
// The pictures are 13 pixels square at 96 dots per inch.
constexpr int pictureSize = 195;
// Where the window's size, place and maximized state are kept from one start to the next.
const QString geometryKey = QStringLiteral("window/geometry");

QSettings windowSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("sorvix"), QStringLiteral("sorvix"));
}

struct Place
{
    int left, top, width, height;
};

constexpr Place listingFramePlace = {120, 240, 3255, 3015};
constexpr Place selectedFramePlace = {3600, 240, 3255, 3015};
constexpr Place listPlace = {120, 240, 3015, 2055};
constexpr Place selectedPlace = {120, 240, 3015, 2010};
constexpr int buttonTop = 2400;
constexpr int buttonWidth = 855;
constexpr int buttonHeight = 495;
// The three button places in each frame, left to right.
constexpr int buttonLefts[] = {240, 1200, 2160};

QRect pixelsOf(const Place &at, double dpi)
{
    return Twips::toPixels(at.left, at.top, at.width, at.height, dpi);
}

// The lists take all the extra room in their frames.
void placeList(QWidget *list, const QRect &at)
{
    GrowingLayout::of(list->parentWidget())->place(list, at, GrowingLayout::fill);
}

QKeySequence key(const char *sequence)
{
    return QKeySequence(QString::fromLatin1(sequence));
}

// A menu's separators are named, so that a test finds each group of entries by the separator before it.
void addSeparator(QMenu *menu, const char *name)
{
    menu->addSeparator()->setObjectName(QString::fromLatin1(name));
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
    setWindowIcon(NodeImages::programIcon());
    // Every tooltip the program shows, in this window or another, in lines a reader can follow.
    new WrappedToolTips(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);

    buildControls(dpi_);
    buildMenus();
    buildContextMenus();
    buildFindBar();
    buildChangedBar();
    buildPrintedBar();
    // The window opens at its designed size, which is also the least it takes; the person may enlarge it.
    designedSize_ = sizeHint();
    setMinimumSize(designedSize_);
    resize(designedSize_);

    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && now->window() == this && !qobject_cast<QMenuBar *>(now))
            lastFocus_ = now;
    });

    loadSetup(state_, QCoreApplication::applicationDirPath());
    centreOnScreen(dpi_);
    // The window comes back as it was last closed; Qt brings a place that no screen of this start shows onto one.
    // Qt would read a setting cut short as zeros to its end: one that is not as long as the window's own is none.
    const QByteArray savedGeometry = windowSettings().value(geometryKey).toByteArray();
    if (savedGeometry.size() == saveGeometry().size())
        restoreGeometry(savedGeometry);
    historyFrame_ = new QTimer(this);
    historyFrame_->setSingleShot(true);
    historyFrame_->setInterval(16);
    connect(historyFrame_, &QTimer::timeout, this, &MainWindow::takeSteps);
    QCoreApplication::instance()->installEventFilter(&keyRepeats_);
    // Undo and redo change whether the listing is saved.
    connect(&state_.history.stack(), &QUndoStack::indexChanged, this, &MainWindow::showListingName);
    showListingName();
    followListingFile();
}

MainWindow::~MainWindow() = default;

bool MainWindow::KeyRepeats::eventFilter(QObject *, QEvent *event)
{
    // A shortcut is tried on the key before the key itself is delivered, so its override tells first.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        repeating = static_cast<QKeyEvent *>(event)->isAutoRepeat();
    return false;
}

void MainWindow::stepThroughHistory(int steps)
{
    pendingSteps_ += steps;
    const bool repeated = std::exchange(keyRepeats_.repeating, false);
    if (!repeated || !historyFrame_->isActive())
        takeSteps();
}

void MainWindow::takeStep()
{
    const bool back = pendingSteps_ < 0;
    pendingSteps_ += back ? 1 : -1;
    perform([back](MainState &state) { back ? state.history.undo() : state.history.redo(); }, FocusAfter::Back);
}

void MainWindow::takeSteps()
{
    // A held key repeats faster than the tree is drawn again: the steps it asked for within a frame are taken
    // at the frame's end, as many as fit into one, and the rest let go, so that the window never falls behind.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(12);
    if (pendingSteps_ == 0)
        return;
    do
        takeStep();
    while (pendingSteps_ != 0 && std::chrono::steady_clock::now() < until);
    pendingSteps_ = 0;
    historyFrame_->start();
}

void MainWindow::run(const CommandFunction &command, FocusAfter focus)
{
    // Steps back and forth still waiting for their frame come first: they were asked for first.
    while (pendingSteps_ != 0)
        takeStep();
    perform(command, focus);
}

void MainWindow::perform(const CommandFunction &command, FocusAfter focus)
{
    // Taken before the command: a menu used from the keyboard holds the focus now, a dialog takes it meanwhile.
    const QPointer<QWidget> back = focus == FocusAfter::Tree ? tvListing_ : lastFocus_.data();
    // Every command starts from the listing as the person sees it: an open in-place edit is part of it.
    tvListing_->commitEdit();
    // The command's own writes are not another program's.
    watch_->pause();
    command(state_);
    showListingName();
    followListingFile();
    giveFocusBack(back);
    Q_EMIT changed();
}

void MainWindow::giveFocusBack(QWidget *control)
{
    // An editor the command closed, or a find bar it hid, hands the keyboard to the tree. A node just added
    // opens its editor a moment later and takes the keyboard from there.
    if (!control || !control->isVisible() || !control->isEnabled())
        control = tvListing_;
    control->setFocus(Qt::OtherFocusReason);
}

void MainWindow::buildChangedBar()
{
    // Above the frames, where it is seen without taking the keyboard from the tree.
    changedBar_ = new NoticeBar(centralWidget());
    changedBar_->setObjectName(QStringLiteral("changedBar"));
    static_cast<QVBoxLayout *>(centralWidget()->layout())->insertWidget(0, changedBar_);
    // Each runs once its button's click is over, for what it does takes the bar and its buttons away.
    reload_ = new QAction(QStringLiteral("&Reload"), this);
    connect(
        reload_, &QAction::triggered, this, [this] { run(&reloadListing); }, Qt::QueuedConnection);
    keepMine_ = new QAction(QStringLiteral("&Keep Mine"), this);
    connect(
        keepMine_, &QAction::triggered, this,
        [this] {
            watch_->keepFound();
            hideBar(changedBar_);
        },
        Qt::QueuedConnection);
    saveAsFromBar_ = new QAction(mnuSaveAs_->text(), this);
    connect(saveAsFromBar_, &QAction::triggered, mnuSaveAs_, &QAction::trigger, Qt::QueuedConnection);
    watch_ = std::make_unique<ListingWatch>([this](const std::optional<FileIdentity> &found) {
        const QString name = QFileInfo(state_.dbName).fileName();
        if (found)
            showBar(changedBar_, QStringLiteral("'%1' was changed by another program.").arg(name),
                    {reload_, keepMine_});
        else
            showBar(changedBar_, QStringLiteral("'%1' was removed by another program.").arg(name),
                    {saveAsFromBar_, keepMine_});
    });
}

void MainWindow::followListingFile()
{
    const bool followed = namesListingFile(state_.dbName) && state_.listingVersion;
    // Another file or version read or written by the window: what the bar said is over.
    if (!followed || watch_->follow(state_.dbName, *state_.listingVersion))
        hideBar(changedBar_);
    if (!followed)
        watch_->stop();
    watch_->resume();
}

void MainWindow::buildPrintedBar()
{
    printedBar_ = new NoticeBar(centralWidget());
    printedBar_->setObjectName(QStringLiteral("printedBar"));
    static_cast<QVBoxLayout *>(centralWidget()->layout())->insertWidget(0, printedBar_);
    openPrinted_ = new QAction(QStringLiteral("&Open"), this);
    connect(openPrinted_, &QAction::triggered, this,
            [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(printedFile_)); });
    closePrinted_ = new QAction(QStringLiteral("C&lose"), this);
    connect(
        closePrinted_, &QAction::triggered, this, [this] { hideBar(printedBar_); }, Qt::QueuedConnection);
}

void MainWindow::showPrintedFile(const QString &file)
{
    // A file the person may look for, said without a box that would stop the next key.
    if (file.isEmpty())
        return;
    printedFile_ = file;
    showBar(printedBar_, QStringLiteral("The Selected List was printed into the file '%1'.").arg(file),
            {openPrinted_, closePrinted_});
}

void MainWindow::showBar(NoticeBar *bar, const QString &text, const QList<QAction *> &actions)
{
    const bool hidden = bar->isHidden();
    bar->showNotice(text, actions);
    if (hidden && !isMaximized() && !isFullScreen())
        resize(width(), height() + bar->sizeHint().height());
}

void MainWindow::hideBar(NoticeBar *bar)
{
    if (bar->isHidden())
        return;
    const int extra = bar->sizeHint().height();
    bar->hideNotice();
    if (!isMaximized() && !isFullScreen())
        resize(width(), height() - extra);
}

void MainWindow::changeEvent(QEvent *event)
{
    // A file changed while the window was in the background is told when the person comes back.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        watch_->checkNow();
    QMainWindow::changeEvent(event);
}

void MainWindow::showListingName()
{
    // The file's name and the program's, as desktops show a document; a mark while it has unsaved changes.
    const QString &file = state_.dbName;
    const QString readOnly = state_.readOnly ? QStringLiteral(" (read-only)") : QString();
    setWindowTitle(namesListingFile(file) ? QFileInfo(file).fileName() + readOnly + QStringLiteral("[*] \u2014 Sorvix")
                                          : QStringLiteral("Sorvix[*]"));
    setWindowModified(!state_.bSaved);
}

CaptionButton *MainWindow::addButton(QGroupBox *frame, const char *name, const QString &caption, int left,
                                     const QString &toolTip, QAction *command)
{
    auto *button = new CaptionButton(caption, frame);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(toolTip);
    // The buttons keep their size and spacing, centred under their list.
    GrowingLayout::of(frame)->place(button, Twips::toPixels(left, buttonTop, buttonWidth, buttonHeight, dpi_),
                                    {0.5, 0.5, 1, 1});
    // A click leaves the keyboard where it was, so that the next key goes on with the list; Tab still reaches it.
    button->setFocusPolicy(Qt::TabFocus);
    connect(button, &QPushButton::clicked, command, &QAction::trigger);
    return button;
}

QAction *MainWindow::commandAction(const char *name, const QString &caption, CommandFunction command)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, [this, command] { run(command); });
    return action;
}

void MainWindow::buildControls(double dpi)
{
    auto pixels = [dpi](const Place &at) { return pixelsOf(at, dpi); };

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    auto *clientLayout =
        new GrowingLayout(client, QSize(Twips::toPixels(windowWidth, dpi), Twips::toPixels(windowHeight, dpi)));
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
        clientLayout->place(line, QRect(0, Twips::toPixels(lineTops[i], dpi), Twips::toPixels(7080, dpi), 1),
                            {0, 1, 0, 0});
    }

    // The two frames share any extra width equally and take all the extra height.
    auto addFrame = [&](const char *name, const QString &caption, const Place &at, double leftShare,
                        double rightShare) {
        auto *frame = new ListFrame(caption, client);
        frame->setObjectName(QString::fromLatin1(name));
        frame->setAccessibleName(caption);
        if (frameStyle_)
            frame->setStyle(frameStyle_.get());
        clientLayout->place(frame, pixels(at), {leftShare, rightShare, 0, 1});
        new GrowingLayout(frame, pixels(at).size());
        return frame;
    };

    const QString listingCaption = QStringLiteral("Category Listing");
    QGroupBox *listingFrame = addFrame("Frame1_0", listingCaption, listingFramePlace, 0, 0.5);

    buildListingFrame(listingFrame, listingCaption, dpi);

    const QString selectedCaption = QStringLiteral("Selected List");
    QGroupBox *selectedFrame = addFrame("Frame1_1", selectedCaption, selectedFramePlace, 0.5, 1);

    buildSelectedFrame(selectedFrame, selectedCaption, dpi);
}

void MainWindow::buildListingFrame(QGroupBox *frame, const QString &caption, double dpi)
{
    tvListing_ = new ListingTreeView(state_.tvListing, imgTree_, frame);
    tvListing_->setObjectName(QStringLiteral("tvListing"));
    tvListing_->setAccessibleName(caption);
    tvListing_->setToolTip(QStringLiteral(
        "The listing: categories and their items. Click the selected node again or press F2 to edit its text; "
        "double-click an item or press Return to put it on the Selected List; * expands everything under the "
        "selected node; Delete removes the selected node."));
    tvListing_->setIconSize(QSize(Twips::toPixels(pictureSize, dpi), Twips::toPixels(pictureSize, dpi)));
    tvListing_->treeModel().setLeafImage(Listing::imageLeaf);
    placeList(tvListing_, pixelsOf(listPlace, dpi));
    connect(tvListing_, &ListingTreeView::nodeDoubleClicked, this, [this] { run(&addPickedItem); });
    connect(&tvListing_->treeModel(), &TreeModel::nodesDropped, this,
            [this](const QMimeData *data, int parentNumber, int row) {
                run([data, parentNumber, row](MainState &state) { dropNodes(state, *data, parentNumber, row); });
            });
    connect(&tvListing_->treeModel(), &TreeModel::labelEdited, this, [this](int number, const QString &oldText) {
        nodeTextEdited(state_, number, oldText);
        Q_EMIT changed();
    });
    connect(new QShortcut(QKeySequence::Delete, tvListing_, nullptr, nullptr, Qt::WidgetShortcut),
            &QShortcut::activated, this, [this] { run(&removeSelection); });

    // Each button keeps a fixed name, its frame's and a number, that tests and scripts find it by.
    mnuAddCategory_ = commandAction("mnuAddCategory", QStringLiteral("Add &Category"), &addCategory);
    mnuAddItem_ = commandAction("mnuAddItem", QStringLiteral("Add &Item"), &addItem);
    mnuRemoveSelection_ = commandAction("mnuRemoveSelection", QStringLiteral("Remove &Selection"), &removeSelection);
    addButton(frame, "cmdListing_0", QStringLiteral("    Add &Category"), buttonLefts[0],
              QStringLiteral("Adds a category at the end of the listing (Alt+C)"), mnuAddCategory_);
    addButton(frame, "cmdListing_1", QStringLiteral("    Add           &Item     "), buttonLefts[1],
              QStringLiteral("Adds an item under the selected category, or beside the selected item (Alt+I)"),
              mnuAddItem_);
    addButton(frame, "cmdListing_2", QStringLiteral("Remove &Selection"), buttonLefts[2],
              QStringLiteral("Removes the selected category or item, with everything under it (Alt+S, or Delete "
                             "in the listing)"),
              mnuRemoveSelection_);
}

void MainWindow::buildSelectedFrame(QGroupBox *frame, const QString &caption, double dpi)
{
    lstSelected_ = new ListBoxView(state_.lstSelected, frame);
    lstSelected_->setObjectName(QStringLiteral("lstSelected"));
    lstSelected_->setAccessibleName(caption);
    lstSelected_->setToolTip(QStringLiteral("The items to print, grouped by category. Shift+click and Ctrl+click "
                                            "pick several entries; Delete removes the picked entries."));
    placeList(lstSelected_, pixelsOf(selectedPlace, dpi));
    connect(new QShortcut(QKeySequence::Delete, lstSelected_, nullptr, nullptr, Qt::WidgetShortcut),
            &QShortcut::activated, this, [this] { run(&removeSelected); });

    mnuRemoveAllItems_ = commandAction("mnuRemoveAllItems", QStringLiteral("Remove &All Items"), &removeAllItems);
    mnuRemoveSelected_ = commandAction("mnuRemoveSelected", QStringLiteral("&Remove Selected"), &removeSelected);
    addButton(frame, "cmdSelected_2", QStringLiteral("    Add           &Misc    "), buttonLefts[0],
              QStringLiteral("Adds an item you type to the Selected List (Alt+M)"),
              commandAction("mnuAddMisc", QStringLiteral("Add &Misc"), &addMisc));
    addButton(frame, "cmdSelected_0", QStringLiteral("Remove &All Items"), buttonLefts[1],
              QStringLiteral("Empties the Selected List (Alt+A)"), mnuRemoveAllItems_);
    addButton(frame, "cmdSelected_1", QStringLiteral("&Remove Selected"), buttonLefts[2],
              QStringLiteral("Removes the picked entries from the Selected List (Alt+R, or Delete in the list)"),
              mnuRemoveSelected_);
}

QAction *MainWindow::addCommand(QMenu *menu, const char *name, const QString &caption, const QKeySequence &shortcut,
                                CommandFunction command, FocusAfter focus)
{
    QAction *action = menu->addAction(caption, this, [this, command, focus] { run(command, focus); });
    action->setObjectName(QString::fromLatin1(name));
    // The desktop's usual shortcuts show beside the captions, which stay as they are.
    action->setShortcut(shortcut);
    return action;
}

void MainWindow::buildMenus()
{
    buildFileMenu();
    buildEditMenu();

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    addCommand(help, "mnuOnlineHelp", QStringLiteral("&OnLine Help..."), key("F1"), &onlineHelp);
    addSeparator(help, "mnuSep5");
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

void MainWindow::buildFileMenu()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    addCommand(file, "mnuNewList", QStringLiteral("&New Listing"), key("Ctrl+N"), &newListing, FocusAfter::Tree);
    addCommand(file, "mnuOpenList", QStringLiteral("&Open Listing..."), key("Ctrl+O"), &openListing, FocusAfter::Tree);
    QMenu *recent = file->addMenu(QStringLiteral("Open Re&cent"));
    recent->setObjectName(QStringLiteral("mnuOpenRecent"));
    // The list lives in the settings, which another Sorvix may have changed: it is read each time it shows.
    connect(recent, &QMenu::aboutToShow, this, [this, recent] { showRecentListings(recent); });
    addSeparator(file, "mnuSep1");
    mnuSave_ = addCommand(file, "mnuSave", QStringLiteral("&Save"), QKeySequence::Save, &saveListing);
    mnuSaveAs_ = addCommand(file, "mnuSaveAs", QStringLiteral("Save &As..."), key("Ctrl+Shift+S"), &saveListingAs);
    addSeparator(file, "mnuSep2");
    addCommand(file, "mnuExportSelected", QStringLiteral("&Export Selected List..."), {}, &exportSelectedList);
    addCommand(file, "mnuSendToPhone", QStringLiteral("Send to P&hone..."), {}, &sendToPhone);
    addSeparator(file, "mnuSepSharing");
    mnuRemoveList_ = addCommand(file, "mnuRemoveList", QStringLiteral("&Remove Listing"), {}, &removeListing);
    addSeparator(file, "mnuSep3");
    addCommand(file, "mnuPrintSetup", QStringLiteral("Print Set&up..."), {}, &printSetup);
    mnuPrintPreview_ = addCommand(file, "mnuPrintPreview", QStringLiteral("Print Pre&view"), {}, &previewSelectedList);
    mnuPrint_ =
        addCommand(file, "mnuPrint", QStringLiteral("&Print..."), QKeySequence::Print, [this](MainState &state) {
            // Writing the pages takes and frees the PDF engine's large buffers, page after page.
            const LargeBlocksFromHeap printing;
            showPrintedFile(printSelectedList(state));
        });
    addSeparator(file, "mnuSep4");
    // Exit closes the window, so that it takes the same exit path as every other way of closing it.
    QAction *exit = file->addAction(QStringLiteral("E&xit"), this, &QWidget::close);
    exit->setObjectName(QStringLiteral("mnuExit"));
    exit->setShortcut(key("Ctrl+Q"));
}

void MainWindow::buildEditMenu()
{
    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    QUndoStack &history = state_.history.stack();
    // Each caption names the change it takes back or makes again.
    auto followHistory = [&](QAction *action, const QString &caption, void (QUndoStack::*textChanged)(const QString &),
                             void (QUndoStack::*availableChanged)(bool), bool available) {
        action->setEnabled(available);
        connect(&history, textChanged, action, [action, caption](const QString &change) {
            // A node's name in the change is shown as typed, never as an access key.
            action->setText(change.isEmpty() ? caption
                                             : caption + QLatin1Char(' ') +
                                                   QString(change).replace(QLatin1Char('&'), QStringLiteral("&&")));
        });
        connect(&history, availableChanged, action, &QAction::setEnabled);
    };
    QAction *undo = edit->addAction(QStringLiteral("&Undo"), this, [this] { stepThroughHistory(-1); });
    undo->setObjectName(QStringLiteral("mnuUndo"));
    undo->setShortcut(key("Ctrl+Z"));
    followHistory(undo, QStringLiteral("&Undo"), &QUndoStack::undoTextChanged, &QUndoStack::canUndoChanged,
                  history.canUndo());
    QAction *redo = edit->addAction(QStringLiteral("&Redo"), this, [this] { stepThroughHistory(1); });
    redo->setObjectName(QStringLiteral("mnuRedo"));
    redo->setShortcuts({key("Ctrl+Shift+Z"), key("Ctrl+Y")});
    followHistory(redo, QStringLiteral("&Redo"), &QUndoStack::redoTextChanged, &QUndoStack::canRedoChanged,
                  history.canRedo());

    addSeparator(edit, "mnuSepClipboard");
    mnuCut_ = addCommand(edit, "mnuCut", QStringLiteral("Cu&t"), QKeySequence::Cut, &cutNode);
    mnuCopy_ = addCommand(edit, "mnuCopy", QStringLiteral("&Copy"), QKeySequence::Copy,
                          [this](MainState &state) { copyFromFocus(state); });
    mnuPaste_ = addCommand(edit, "mnuPaste", QStringLiteral("&Paste"), QKeySequence::Paste, &pasteNodes);
    addSeparator(edit, "mnuSep8");
    // M, as Undo has U already: two entries of one letter would make Alt+E, U only choose between them.
    mnuMoveUp_ = addCommand(edit, "mnuMoveUp", QStringLiteral("&Move Up"), key("Alt+Up"), &moveNodeUp);
    mnuMoveDown_ = addCommand(edit, "mnuMoveDown", QStringLiteral("Move &Down"), key("Alt+Down"), &moveNodeDown);
    mnuSortItems_ = addCommand(edit, "mnuSortItems", QStringLiteral("S&ort Items"), {}, &sortItems);
    addSeparator(edit, "mnuSep6");
    QAction *find = edit->addAction(QStringLiteral("&Find..."), this, &MainWindow::openFind);
    find->setObjectName(QStringLiteral("mnuFind"));
    find->setShortcut(key("Ctrl+F"));
    addCommand(edit, "mnuFindNext", QStringLiteral("Find &Next"), key("F3"),
               [this](MainState &) { findAgain(Find::Direction::Next); });
    addCommand(edit, "mnuFindPrevious", QStringLiteral("Find Pre&vious"), key("Shift+F3"),
               [this](MainState &) { findAgain(Find::Direction::Previous); });
}

void MainWindow::buildContextMenus()
{
    auto separator = [this] {
        auto *line = new QAction(this);
        line->setSeparator(true);
        return line;
    };
    mnuRename_ = new QAction(QStringLiteral("Re&name"), this);
    mnuRename_->setObjectName(QStringLiteral("mnuRename"));
    mnuRename_->setShortcut(key("F2"));
    // F2 renames in the tree alone; everywhere else the key is the widget's own.
    mnuRename_->setShortcutContext(Qt::WidgetShortcut);
    connect(mnuRename_, &QAction::triggered, this, [this] { tvListing_->edit(tvListing_->currentIndex()); });

    tvListing_->setContextMenuPolicy(Qt::ActionsContextMenu);
    tvListing_->addActions({mnuAddCategory_, mnuAddItem_, mnuRemoveSelection_, mnuRename_, separator(), mnuCut_,
                            mnuCopy_, mnuPaste_, separator(), mnuMoveUp_, mnuMoveDown_, mnuSortItems_});
    lstSelected_->setContextMenuPolicy(Qt::ActionsContextMenu);
    lstSelected_->addActions({mnuCopy_, mnuRemoveSelected_, mnuRemoveAllItems_});

    lastListFocused_ = tvListing_;
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now == tvListing_ || now == lstSelected_) {
            lastListFocused_ = now;
            showEditAvailability();
        }
    });
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &MainWindow::showEditAvailability);
    connect(tvListing_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MainWindow::showEditAvailability);
    connect(this, &MainWindow::changed, this, &MainWindow::showEditAvailability);
    // A node's neighbours change what Move Up, Move Down and Sort Items have to work on.
    const TreeModel &nodes = tvListing_->treeModel();
    connect(&nodes, &QAbstractItemModel::rowsInserted, this, &MainWindow::showEditAvailability);
    connect(&nodes, &QAbstractItemModel::rowsRemoved, this, &MainWindow::showEditAvailability);
    connect(&nodes, &QAbstractItemModel::rowsMoved, this, &MainWindow::showEditAvailability);
    connect(&nodes, &QAbstractItemModel::modelReset, this, &MainWindow::showEditAvailability);
    connect(&state_.history.stack(), &QUndoStack::indexChanged, this, &MainWindow::showEditAvailability);
    showEditAvailability();
}

bool MainWindow::selectedListFocused() const
{
    return lastListFocused_ == lstSelected_;
}

void MainWindow::showEditAvailability()
{
    const NodeCollection &tree = state_.tvListing;
    const bool inTree = !selectedListFocused();
    mnuCut_->setEnabled(inTree && canCutOrCopyNode(tree));
    mnuCopy_->setEnabled(inTree ? canCutOrCopyNode(tree) : state_.lstSelected.count() > 0);
    mnuPaste_->setEnabled(inTree && canPasteNodes(tree, QGuiApplication::clipboard()->mimeData()));
    mnuMoveUp_->setEnabled(canMoveNodeUp(tree));
    mnuMoveDown_->setEnabled(canMoveNodeDown(tree));
    mnuSortItems_->setEnabled(canSortItems(tree));
    mnuRename_->setEnabled(tree.selectedItem() != nullptr);
}

void MainWindow::buildFindBar()
{
    // Under the two frames, across the window, where the person keeps typing while the tree or the list shows
    // what was found. The frames keep their places above it.
    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(takeCentralWidget(), 1);
    findBar_ = new FindBar(central);
    findBar_->setObjectName(QStringLiteral("findBar"));
    findBar_->hide();
    column->addWidget(findBar_);
    recoveryBar_ = new NoticeBar(central);
    recoveryBar_->setObjectName(QStringLiteral("recoveryBar"));
    column->insertWidget(0, recoveryBar_);
    setCentralWidget(central);
    // A search changes only what is selected: it is no command that could leave an edit open or work unsaved.
    connect(findBar_, &FindBar::searchEdited, this, [this] { find(Find::Direction::Next, true); });
    connect(findBar_, &FindBar::nextRequested, this, [this] { find(Find::Direction::Next, false); });
    searchSlices_ = new QTimer(this);
    searchSlices_->setSingleShot(true);
    searchSlices_->setInterval(0);
    connect(searchSlices_, &QTimer::timeout, this, &MainWindow::searchOn);
    connect(findBar_, &FindBar::closed, this, [this] {
        searchSlices_->stop();
        search_.reset();
        showFindBar(false);
        (findInSelected_ ? static_cast<QWidget *>(lstSelected_) : tvListing_)->setFocus(Qt::OtherFocusReason);
    });
}

void MainWindow::showFindBar(bool shown)
{
    if (findBar_->isVisible() == shown)
        return;
    // The window grows by the bar rather than squeezing the frames below their designed size, and gives the
    // room back when it closes.
    const int extra = findBar_->sizeHint().height();
    const int height = this->height();
    findBar_->setVisible(shown);
    setMinimumSize(designedSize_ + QSize(0, shown ? extra : 0));
    if (!isMaximized() && !isFullScreen())
        resize(width(), height + (shown ? extra : -extra));
}

void MainWindow::showRecoveryProblem(const QString &problem)
{
    if (problem.isEmpty())
        hideBar(recoveryBar_);
    else
        showBar(recoveryBar_, problem, {mnuSaveAs_});
}

void MainWindow::openFind()
{
    // Find searches the list the person was in: the Selected List when it has the focus, otherwise the tree.
    if (!findBar_->isVisible())
        findInSelected_ = lstSelected_->hasFocus();
    showFindBar(true);
    findBar_->open();
}

void MainWindow::findAgain(Find::Direction direction)
{
    if (findBar_->text().isEmpty()) {
        openFind();
        return;
    }
    find(direction, false);
}

void MainWindow::find(Find::Direction direction, bool fromCurrent)
{
    search_.emplace(state_, findBar_->text(), direction, fromCurrent, findInSelected_);
    searchDirection_ = direction;
    searchOn();
}

void MainWindow::searchOn()
{
    // A slice short enough that keys and paints get through between slices of a long search.
    const std::optional<Find::Outcome> outcome = search_->resume(std::chrono::milliseconds(8));
    if (!outcome) {
        searchSlices_->start();
        return;
    }
    search_.reset();
    const Find::Direction direction = searchDirection_;
    switch (*outcome) {
    case Find::Outcome::Found:
        findBar_->setStatus({});
        break;
    case Find::Outcome::FoundAfterWrapping:
        findBar_->setStatus(direction == Find::Direction::Next ? QStringLiteral("Went round to the start")
                                                               : QStringLiteral("Went round to the end"));
        break;
    case Find::Outcome::NotFound:
        findBar_->setStatus(findBar_->text().isEmpty() ? QString() : QStringLiteral("Not found"));
        break;
    }
}

void MainWindow::showRecentListings(QMenu *recent)
{
    recent->clear();
    const QStringList paths = RecentListings::paths();
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString path = paths[i];
        QString caption = QDir::toNativeSeparators(path);
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *entry =
            recent->addAction(QStringLiteral("&%1 %2").arg(QString::number(i + 1), caption), this, [this, path] {
                run([path](MainState &state) { openRecentListing(state, path); }, FocusAfter::Tree);
            });
        entry->setObjectName(QStringLiteral("mnuRecent_%1").arg(i));
    }
    recent->addSeparator();
    QAction *clear = addCommand(recent, "mnuClearRecent", QStringLiteral("&Clear Recent"), {}, &clearRecentListings);
    clear->setEnabled(!paths.isEmpty());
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

void MainWindow::copyFromFocus(MainState &state)
{
    if (selectedListFocused())
        copySelectedList(state);
    else
        copyNode(state);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    tvListing_->commitEdit();
    watch_->pause();
    // The exit question may be answered Yes and the save then not happen: the window stays, and the listing with it.
    if (!exitQuestion(state_)) {
        followListingFile();
        event->ignore();
        giveFocusBack(lastFocus_);
        Q_EMIT changed();
        return;
    }
    KeptPicks::listingClosed(state_);
    event->accept();
    // The find bar's room is not kept: the window opens without it.
    showFindBar(false);
    windowSettings().setValue(geometryKey, saveGeometry());
    Q_EMIT closed();
}

#pragma once

#include "listing/Find.h"
#include "ui/NodeImages.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

struct MainState;
class CaptionButton;
class FindBar;
class ListBoxView;
class ListingTreeView;
class ListingWatch;
class NoticeBar;
class QAction;
class QGroupBox;
class QMenu;
class QStyle;
class QTimer;

// The one window of the program: shows a MainState and sends each menu item, button and key to its command.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // Runs the load set-up on the state and centres the window on its screen.
    explicit MainWindow(MainState &state, QWidget *parent = nullptr);
    ~MainWindow() override;

    // A command of the program; what it returns (Save As says whether it saved) is for other commands.
    using CommandFunction = std::function<void(MainState &)>;
    // Where the keyboard goes once a command is done: back to the control that had it, or to the tree, where
    // a listing just opened or started is worked on.
    enum class FocusAfter
    {
        Back,
        Tree
    };
    // Runs a command as the window's own menus and buttons do, for work that starts elsewhere (a listing
    // named on the command line), and shows what it did.
    void run(const CommandFunction &command, FocusAfter focus = FocusAfter::Back);
    // Says across the window why unsaved work is not being kept safe, with Save As as the way out; an empty
    // text takes the bar away.
    void showRecoveryProblem(const QString &problem);

Q_SIGNALS:
    // The exit path has run and the window has closed; the program ends.
    void closed();
    // A command ran, a label was edited or closing was refused: the state may have changed.
    void changed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildControls(double dpi);
    void buildListingFrame(QGroupBox *frame, const QString &caption, double dpi);
    void buildSelectedFrame(QGroupBox *frame, const QString &caption, double dpi);
    void buildMenus();
    void buildFileMenu();
    void buildEditMenu();
    void centreOnScreen(double dpi);
    // Fills File > Open Recent from the list as it stands.
    void showRecentListings(QMenu *recent);
    QAction *addCommand(QMenu *menu, const char *name, const QString &caption, const QKeySequence &shortcut,
                        CommandFunction command, FocusAfter focus = FocusAfter::Back);
    void giveFocusBack(QWidget *control);
    CaptionButton *addButton(QGroupBox *frame, const char *name, const QString &caption, int left,
                             const QString &toolTip, QAction *command);
    // A command that the window's menus, buttons and context menus share.
    QAction *commandAction(const char *name, const QString &caption, CommandFunction command);
    void buildContextMenus();
    bool selectedListFocused() const;
    // Cut, Copy, Paste, Move Up, Move Down, Sort Items and Rename are there when they have something to work on.
    void showEditAvailability();
    void showListingName();
    // Copy takes the tree's node or the Selected List, whichever of the two had the keyboard focus last: a menu
    // opened from the keyboard holds the focus itself meanwhile.
    void copyFromFocus(MainState &state);
    // Watches the file of the listing as it now stands, and builds the bar that says when another program changed it.
    void followListingFile();
    void buildChangedBar();
    // Says where a print into a file went, with a button that opens it.
    void buildPrintedBar();
    void showPrintedFile(const QString &file);
    // As the find bar does, the window grows by a bar rather than squeezing the frames, and gives the room back.
    void showBar(NoticeBar *bar, const QString &text, const QList<QAction *> &actions);
    void hideBar(NoticeBar *bar);
    void buildFindBar();
    void showFindBar(bool shown);
    void openFind();
    void findAgain(Find::Direction direction);
    void find(Find::Direction direction, bool fromCurrent);
    // Runs a command without first taking the steps through the history still waiting.
    void perform(const CommandFunction &command, FocusAfter focus);
    // Undo (a negative number of steps) and Redo: at once, or, for a key held down, at the end of the frame.
    void stepThroughHistory(int steps);
    void takeStep();
    void takeSteps();
    // Runs a slice of the search under way, and says how it ended once it has.
    void searchOn();

    MainState &state_;
    double dpi_;
    NodeImages imgTree_;
    std::unique_ptr<QStyle> frameStyle_;
    ListingTreeView *tvListing_ = nullptr;
    ListBoxView *lstSelected_ = nullptr;
    FindBar *findBar_ = nullptr;
    // The control of this window that last had the keyboard, the menu bar aside.
    QPointer<QWidget> lastFocus_;
    NoticeBar *recoveryBar_ = nullptr;
    NoticeBar *changedBar_ = nullptr;
    QAction *reload_ = nullptr;
    QAction *keepMine_ = nullptr;
    QAction *saveAsFromBar_ = nullptr;
    NoticeBar *printedBar_ = nullptr;
    QString printedFile_;
    QAction *openPrinted_ = nullptr;
    QAction *closePrinted_ = nullptr;
    std::unique_ptr<ListingWatch> watch_;
    QSize designedSize_;
    bool findInSelected_ = false;
    std::optional<Find::Search> search_;
    Find::Direction searchDirection_ = Find::Direction::Next;
    QTimer *searchSlices_ = nullptr;
    // Whether the key being handled is one the keyboard repeats as it is held down.
    struct KeyRepeats : QObject
    {
        bool eventFilter(QObject *watched, QEvent *event) override;
        bool repeating = false;
    } keyRepeats_;
    int pendingSteps_ = 0;
    QTimer *historyFrame_ = nullptr;
    QAction *mnuSave_ = nullptr;
    QAction *mnuSaveAs_ = nullptr;
    QAction *mnuRemoveList_ = nullptr;
    QAction *mnuPrintPreview_ = nullptr;
    QAction *mnuPrint_ = nullptr;
    QAction *mnuAddCategory_ = nullptr;
    QAction *mnuAddItem_ = nullptr;
    QAction *mnuRemoveSelection_ = nullptr;
    QAction *mnuRemoveAllItems_ = nullptr;
    QAction *mnuRemoveSelected_ = nullptr;
    QAction *mnuRename_ = nullptr;
    QAction *mnuCut_ = nullptr;
    QAction *mnuCopy_ = nullptr;
    QAction *mnuPaste_ = nullptr;
    QAction *mnuMoveUp_ = nullptr;
    QAction *mnuMoveDown_ = nullptr;
    QAction *mnuSortItems_ = nullptr;
    // Which of the two lists had the keyboard focus last: the menu bar takes it while a menu is open.
    QWidget *lastListFocused_ = nullptr;
};

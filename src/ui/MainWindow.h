#pragma once

#include "platform/qt/NodeImages.h"

#include <QMainWindow>

#include <functional>
#include <memory>

struct MainState;
class CaptionButton;
class ListBoxView;
class ListingTreeView;
class QAction;
class QGroupBox;
class QStyle;

// The one window of the program: shows a MainState and sends each menu item, button and key to its command.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // Runs the load set-up on the state and centres the window on its screen.
    explicit MainWindow(MainState &state, QWidget *parent = nullptr);
    ~MainWindow() override;

Q_SIGNALS:
    // The exit path has run and the window has closed; the program ends.
    void closed();
    // A command ran, a label was edited or closing was refused: the state may have changed.
    void changed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // A command of the program; what it returns (Save As says whether it saved) is for other commands.
    using CommandFunction = std::function<void(MainState &)>;

    void buildControls(double dpi);
    void buildMenus();
    void centreOnScreen(double dpi);
    QAction *addCommand(QMenu *menu, const char *name, const QString &caption, const QKeySequence &shortcut,
                        CommandFunction command);
    CaptionButton *addButton(QGroupBox *frame, const char *name, const QString &caption, int left,
                             CommandFunction command);
    // Every command starts from the listing as the person sees it: an open in-place edit is part of it.
    void run(const CommandFunction &command);

    MainState &state_;
    double dpi_;
    NodeImages imgTree_;
    std::unique_ptr<QStyle> frameStyle_;
    ListingTreeView *tvListing_ = nullptr;
    ListBoxView *lstSelected_ = nullptr;
    QAction *mnuSave_ = nullptr;
    QAction *mnuSaveAs_ = nullptr;
    QAction *mnuRemoveList_ = nullptr;
    QAction *mnuPrintPreview_ = nullptr;
    QAction *mnuPrint_ = nullptr;
};

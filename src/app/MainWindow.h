#pragma once

#include "app/CommandAvailability.h"
#include "platform/qt/NodeImages.h"

#include <QMainWindow>

#include <array>

struct MainState;
class CaptionButton;
class EdgeLine;
class ListBoxView;
class ListingTreeView;
class QAction;
class QGroupBox;

// The one window of the program: shows a MainState and sends each menu item and button to its command.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // Runs the load set-up on the state and centres the window on its screen.
    explicit MainWindow(MainState &state, QWidget *parent = nullptr);
    ~MainWindow() override;

Q_SIGNALS:
    // The exit path has run; the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls(double dpi);
    void buildMenus();
    void centreOnScreen(double dpi);
    void connectCommands();
    QAction *addCommand(QMenu *menu, const char *name, const QString &caption, const QKeySequence &shortcut = {});
    void addSeparator(QMenu *menu, const char *name);

    MainState &state_;
    NodeImages imgTree_;
    std::array<EdgeLine *, 2> line1_{};
    std::array<QGroupBox *, 2> frame1_{};
    ListingTreeView *tvListing_ = nullptr;
    ListBoxView *lstSelected_ = nullptr;
    std::array<CaptionButton *, 3> cmdListing_{};
    std::array<CaptionButton *, 3> cmdSelected_{};
    std::array<QAction *, 4> commandActions_{};
    QAction *mnuNewList_ = nullptr;
    QAction *mnuOpenList_ = nullptr;
    QAction *mnuPrintSetup_ = nullptr;
    QAction *mnuOnlineHelp_ = nullptr;
    QAction *mnuHelpAbout_ = nullptr;
};

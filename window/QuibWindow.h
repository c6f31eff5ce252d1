// The main window Quib as the user sees it: the controls laid out to the twip,
// the menus, and the events, each forwarded to the core Quib, which holds the
// state and the behaviour. What is the window's own is how things look: the
// emotion bar is drawn into a background image that the window repaints from,
// so the bar survives being covered or minimised.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include "app/Quib.h"
#include "settings/SettingsFile.h"
#include "window/SettingsProblemsBox.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace quib::window {
class About1;
class Help1;
}  // namespace quib::window

namespace quib::window {

class EmotionBarShape;
class FormSurface;
class LogView;
class WatchedSettings;

class QuibWindow final : public QMainWindow, public BarCanvas, private ClearBox {
    Q_OBJECT
public:
    // The client area below the menu bar at its fixed place, in pixels on the screen.
    static QRect clientGeometry();
    // Where the client area opens: at its fixed place, or, where the window
    // does not fit there on the screen's available area, kept on that area
    // with the bar and its word in view. Known before the window exists: a
    // title bar and thin borders are allowed for around it.
    static QRect openingClientGeometry();
    // The window's frame around openingClientGeometry(), its menu bar, title bar and borders included.
    static QRect openingFrameGeometry();
    // The mood bar and the widest of the words under it, in pixels on the
    // screen where the window opens: what another window must leave in sight.
    static QRect moodGeometry();
    // The menu bar's height above the client area, before the window exists.
    static int menuBarHeight();

    // Creates the window, hidden and with every control in place, and the core
    // it forwards to. Closing it destroys it, and with it the core, which stops
    // answering messages.
    QuibWindow(MessengerFactory& messenger, WindowMessages& windows, QWidget* parent = nullptr);
    ~QuibWindow() override;

    // The user's settings, read from there now (before load(), so that they
    // apply to the first message) and whenever the file changes.
    void useSettings(const SettingsPlace& place);
    // Reads the settings file again at the user's asking; false when there is none to read.
    bool readSettingsAgain();

    // The load event: the start-up sequence, run once before the window is shown.
    Outcome load();

    quib::Quib& core() { return core_; }

    // BarCanvas: the bar is drawn in twips; pixels are whole twips divided by 15,
    // rounded down (the pixel a twip lies in), and a rectangle covers both of its
    // corner pixels. Fills are kept within the EmotionBar rectangle.
    Result<BarRect> emotionBarRect() override;
    Outcome setPersistentDrawing(bool on) override;
    Outcome fillRect(TwipPoint corner, TwipPoint opposite, Rgb colour) override;
    Outcome setStatLevelCaption(const std::u16string& caption) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Shown is drawn: where the window system does not activate a window that
    // is shown (Wayland hands out the focus as it likes), the bar and its word
    // would otherwise stay blank until the user clicks into the window.
    void showEvent(QShowEvent* event) override;

private:
    void setUnchecked() override;

    void createControls();
    void createMenus();
    // The form and the texts on it in the desktop's colours, now and whenever
    // the desktop's palette changes.
    void applyDesktopColours();

    void Form_Activate();
    void Check1_Click();
    void Minimise_Click();
    void About_Click();
    void Help_Click();
    void Exit_Click();
    void RON_Click();
    // The context menu of a line of List1: whether Quib answers the contact it is about.
    void List1_ContextMenu(int row, QPoint at);
    // A step that the window does not catch: report it, then end the program.
    void fail(const Outcome& failed);

    quib::Quib core_;
    WatchedSettings* settings_ = nullptr;
    SettingsProblemsBox problemsBox_;

    FormSurface* surface_ = nullptr;
    QCheckBox* check1_ = nullptr;
    QLineEdit* text1_ = nullptr;
    QLineEdit* text3_ = nullptr;
    LogView* list1_ = nullptr;
    QLabel* statLevel_ = nullptr;
    QLabel* names_ = nullptr;
    EmotionBarShape* emotionBar_ = nullptr;

    bool persistentDrawing_ = false;

    QPointer<About1> about_;
    QPointer<Help1> help_;
    // The last of Quib's own windows that became active: coming back to this
    // window from About or Help is an activation, coming back from another
    // program (or the messenger's window) is not.
    QPointer<QWidget> lastActive_;
};

}  // namespace quib::window

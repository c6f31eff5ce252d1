// The main window Quib as the user sees it: the controls laid out to the twip,
// the menus, and the events, each forwarded to the core Quib, which holds the
// state and the behaviour. What is the window's own is how things look: the
// emotion bar is drawn into a background image that the window repaints from,
// so the bar survives being covered or minimised.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QPointer>
#include <optional>

#include "app/Quib.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace quib::window {
class About1;
class Help1;
}  // namespace quib::window

namespace quib::window {

class LogView;

// The window's own surface: it shows its persistent background image and
// nothing else; the controls lie on top of it. A redraw of the bar is several
// fills between begin and end: one painter for them all, and one repaint of
// what they covered.
class FormSurface final : public QWidget {
    Q_OBJECT
public:
    FormSurface(QSize size, QColor background, QWidget* parent);
    void beginDrawing();
    // Only between beginDrawing and endDrawing.
    void fill(const QRect& pixels, QColor colour);
    void endDrawing();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
    std::optional<QPainter> painter_;
    QRect dirty_;
};

// The background colour of the main window: the scroll-bar colour of the
// classic desktop scheme the window was designed on.
inline const QColor kFormBackground{212, 208, 200};

class QuibWindow final : public QMainWindow, public BarCanvas, private ClearBox {
    Q_OBJECT
public:
    // The client area below the menu bar, in pixels on the screen.
    static QRect clientGeometry();
    // The title bar's text, which Quib's message boxes carry too.
    static QString caption() { return QStringLiteral("Quib - MSN Messenger Assistant"); }

    // Creates the window, hidden and with every control in place, and the core
    // it forwards to. Closing it destroys it, and with it the core, which stops
    // answering messages.
    QuibWindow(MessengerFactory& messenger, WindowMessages& windows, QWidget* parent = nullptr);
    ~QuibWindow() override;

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

private:
    void setUnchecked() override;

    void createControls();
    void createMenus();

    void Form_Activate();
    void Check1_Click();
    void Minimise_Click();
    void About_Click();
    void Help_Click();
    void Exit_Click();
    void RON_Click();
    // A step that the window does not catch: report it, then end the program.
    void fail(const Outcome& failed);

    quib::Quib core_;

    FormSurface* surface_ = nullptr;
    QCheckBox* check1_ = nullptr;
    QLineEdit* text1_ = nullptr;
    QLineEdit* text3_ = nullptr;
    LogView* list1_ = nullptr;
    QLabel* statLevel_ = nullptr;
    QWidget* emotionBar_ = nullptr;

    bool persistentDrawing_ = false;

    QPointer<About1> about_;
    QPointer<Help1> help_;
    // The last of Quib's own windows that became active: coming back to this
    // window from About or Help is an activation, coming back from another
    // program (or the messenger's window) is not.
    QPointer<QWidget> lastActive_;
};

}  // namespace quib::window

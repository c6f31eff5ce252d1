#include "window/QuibWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "app/Beside.h"
#include "app/ProgramExit.h"
#include "common/BuildSettings.h"
#include "common/Utf.h"
#include "emotion/Emotion.h"
#include "window/About1.h"
#include "window/Colours.h"
#include "window/Controls.h"
#include "window/EmotionBarShape.h"
#include "window/FailureBox.h"
#include "window/FormSurface.h"
#include "window/Help1.h"
#include "window/LogView.h"
#include "window/LogLineMenu.h"
#include "window/LogViewAccessible.h"
#include "window/Twips.h"
#include "window/WatchedSettings.h"

namespace quib::window {


namespace {

// The pixel that a twip lies in.
int pixelOf(float twips) {
    return static_cast<int>(std::floor(twips / static_cast<float>(kTwipsPerPixel)));
}

template <class Window>
void showSingle(QPointer<Window>& window) {
    if (!window) {
        // No owner: either window may lie in front of or behind the main one,
        // and outlives it.
        window = new Window();
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace

QRect QuibWindow::clientGeometry() { return twipRect(1950, 1950, 8595, 5985); }

namespace {

// What a window manager's frame adds around the window, and the menu bar above the client area.
QMargins frameAround() {
    const int titleBar = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    return {4, titleBar + QuibWindow::menuBarHeight(), 4, 4};
}

PixelRect pixels(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

const QRect kStatLevel = twipRect(1440, 4920, 6975, 255);

// The EmotionBar shape's rectangle on the form, in pixels.
QRect barGeometry() {
    return twipRect(static_cast<int>(kEmotionBarShape.left), static_cast<int>(kEmotionBarShape.top),
                    static_cast<int>(kEmotionBarShape.width), static_cast<int>(kEmotionBarShape.height));
}

}  // namespace

namespace {

// The mood bar and the widest of its words, in the client area.
QRect moodInClient() {
    const QRect bar = barGeometry();
    // The caption is right-aligned: its widest word reaches this far left.
    static const int widest = [] {
        const QFontMetrics metrics(defaultFont());
        int most = 0;
        for (std::string_view word : DescEmotWords())
            most = std::max(most, metrics.horizontalAdvance(QStringLiteral("Quib's is ") + fromSetting(word)));
        return std::min(most, kStatLevel.width());
    }();
    const QRect word(kStatLevel.right() + 1 - widest, kStatLevel.top(), widest, kStatLevel.height());
    return bar | word;
}

}  // namespace

QRect QuibWindow::moodGeometry() { return moodInClient().translated(openingClientGeometry().topLeft()); }

QRect QuibWindow::openingClientGeometry() {
    const QRect fixed = clientGeometry();
    // A Wayland compositor places every window itself.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return fixed;
    const QScreen* screen = QGuiApplication::screenAt(fixed.center());
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return fixed;
    const QRect frame = fixed.marginsAdded(frameAround());
    const QRect mood = moodInClient().translated(fixed.topLeft());
    const PixelRect kept = keptOnArea(pixels(frame), pixels(mood), pixels(screen->availableGeometry()));
    return fixed.translated(kept.left - frame.left(), kept.top - frame.top());
}

QRect QuibWindow::openingFrameGeometry() { return openingClientGeometry().marginsAdded(frameAround()); }

int QuibWindow::menuBarHeight() {
    // A menu bar's items are the menu font's height with the style's margins around them.
    const QFontMetrics metrics(defaultFont());
    return metrics.height() + 8;
}

QuibWindow::QuibWindow(MessengerFactory& messenger, WindowMessages& windows, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint),
      core_(replyTable(), fromUtf8(build::kSiteAddress), messenger, windows, *this) {
    setObjectName(QStringLiteral("Quib"));
    setWindowTitle(quibCaption());
    setWindowIcon(quibIcon());
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(defaultFont());

    createControls();
    createMenus();

    // A fixed single border: the client area keeps its size and the menu bar adds its own height.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    layout()->activate();
    QRect frame = geometry();
    frame.moveTopLeft(openingClientGeometry().topLeft() - surface_->pos());
    setGeometry(frame);

    qApp->installEventFilter(this);
}

QuibWindow::~QuibWindow() {
    qApp->removeEventFilter(this);
    // The view reads the log, which goes with the core: let the view go first.
    delete list1_;
}

void QuibWindow::createControls() {
    surface_ = new FormSurface(clientGeometry().size(), barGeometry(), formBackground(palette()), this);
    setCentralWidget(surface_);

    check1_ = new QCheckBox(QStringLiteral("Clear"), surface_);
    check1_->setObjectName(QStringLiteral("Check1"));
    check1_->setGeometry(twipRect(0, 4920, 1095, 255));
    check1_->setFont(arialBold(9.75));
    check1_->setAutoFillBackground(true);
    check1_->setBackgroundRole(QPalette::Window);
    // toggled, not clicked: unchecking it from here must raise Clear again, nested.
    connect(check1_, &QCheckBox::toggled, this, &QuibWindow::Check1_Click);

    // Two string fields that are never shown; they lie below the client area.
    text1_ = new QLineEdit(surface_);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setGeometry(twipRect(0, 6120, 1815, 375));
    text1_->hide();
    text3_ = new QLineEdit(surface_);
    text3_->setObjectName(QStringLiteral("Text3"));
    text3_->setGeometry(twipRect(0, 6840, 1815, 375));
    text3_->hide();

    LogViewAccessible::install();
    list1_ = new LogView(core_.List1(), surface_);
    list1_->setObjectName(QStringLiteral("List1"));
    list1_->setGeometry(twipRect(0, 720, 7695, 4155));
    connect(list1_, &LogView::lineMenuAsked, this, &QuibWindow::List1_ContextMenu);

    addLabel(surface_, {.name = "QuibTitle",
                            .rect = twipRect(0, -120, 8655, 855),
                            .text = QStringLiteral("Quib"),
                            .font = arialBold(27.75),
                            .alignment = Qt::AlignHCenter});
    statLevel_ = addLabel(surface_, {.name = "StatLevel",
                                         .rect = kStatLevel,
                                         .text = QString(),
                                         .alignment = Qt::AlignRight});
    names_ = addLabel(surface_, {.name = "Names",
                                     .rect = twipRect(0, 5280, 8415, 615),
                                     .text = fromSetting(build::kMakersNames),
                                     .font = arialBold(18),
                                     .alignment = Qt::AlignHCenter});

    // A shape that draws nothing: it only lends its rectangle to the bar.
    emotionBar_ = new EmotionBarShape(surface_);
    emotionBar_->setGeometry(barGeometry());

    applyDesktopColours();

    // Controls with windows of their own lie above the labels, which are
    // painted on the form: the title's bottom row does not hide the list's frame.
    check1_->raise();
    list1_->raise();

    setTabOrder(list1_, check1_);
    list1_->setFocus();
}

void QuibWindow::applyDesktopColours() {
    const QColor background = formBackground(palette());
    surface_->setBackground(background);
    // The controls on the form inherit these; List1 keeps the desktop's list colours.
    QPalette form = surface_->palette();
    form.setColor(QPalette::Window, background);
    form.setColor(QPalette::WindowText, formText(palette()));
    surface_->setPalette(form);
    // The credit line is black, unless black would not read on a dark desktop.
    QPalette names = names_->palette();
    names.setColor(QPalette::WindowText, readableOn(QColor(0, 0, 0), background));
    names_->setPalette(names);
}

void QuibWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && surface_ != nullptr) applyDesktopColours();
}

void QuibWindow::createMenus() {
    const auto addCommand = [this](QMenu* menu, const char* name, const QString& caption, Qt::Key key,
                                   void (QuibWindow::*command)()) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(QKeySequence(key));
        action->setMenuRole(QAction::NoRole);
        connect(action, &QAction::triggered, this, command);
    };
    QMenuBar* bar = menuBar();

    QMenu* file = bar->addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("File"));
    file->setAttribute(Qt::WA_WindowPropagation);
    // Pop-ups are windows of their own: they take the window's face only when told.
    file->setFont(font());
    addCommand(file, "Minimise", QStringLiteral("Minimise"), Qt::Key_F1, &QuibWindow::Minimise_Click);
    addCommand(file, "About", QStringLiteral("About"), Qt::Key_F2, &QuibWindow::About_Click);
    addCommand(file, "Help", QStringLiteral("Help"), Qt::Key_F3, &QuibWindow::Help_Click);
    addCommand(file, "Exit", QStringLiteral("Exit"), Qt::Key_F4, &QuibWindow::Exit_Click);

    QMenu* options = bar->addMenu(QStringLiteral("Options"));
    options->setObjectName(QStringLiteral("Options"));
    options->setAttribute(Qt::WA_WindowPropagation);
    options->setFont(font());
    addCommand(options, "RON", QStringLiteral("Restore Original Nickname"), Qt::Key_F5, &QuibWindow::RON_Click);

    // A top-level entry that is itself a command.
    QAction* help2 = bar->addAction(QStringLiteral("Help"));
    help2->setObjectName(QStringLiteral("Help2"));
    help2->setMenuRole(QAction::NoRole);
    connect(help2, &QAction::triggered, this, &QuibWindow::Help_Click);
}

void QuibWindow::useSettings(const SettingsPlace& place) {
    delete settings_;
    settings_ = new WatchedSettings(place, core_.gate(), this);
    // Shown once the window is up: problems found at start come before it is.
    connect(settings_, &WatchedSettings::problemsFound, this,
            [this](const QStringList& problems) { problemsBox_.show(this, problems); }, Qt::QueuedConnection);
    settings_->read();
}

bool QuibWindow::readSettingsAgain() {
    if (settings_ == nullptr || !settings_->settings().present()) return false;
    settings_->read();
    return true;
}

void QuibWindow::List1_ContextMenu(int row, QPoint at) {
    if (row < 0) return;
    // As in any list box, the line a menu is asked on is the selected one, so the menu is plainly its own.
    list1_->selectRow(row);
    const auto sender = core_.senderOfLine(static_cast<std::size_t>(row));
    if (!sender || sender->name.empty()) return;
    logLineMenu(*sender, settings_ != nullptr ? &settings_->settings() : nullptr, core_.List1(), this)->popup(at);
}

Outcome QuibWindow::load() {
    Outcome loaded = core_.Form_Load();
    text1_->setText(fromCore(core_.Text1()));
    text3_->setText(fromCore(core_.Text3()));
    // The program ends once the failure is reported; the box's own event loop
    // must not go on answering messages behind it.
    if (!loaded) core_.stopAnswering();
    return loaded;
}

bool QuibWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::WindowActivate && watched->isWidgetType()) {
        auto* window = static_cast<QWidget*>(watched);
        if (window == this) {
            const bool fromOwnWindow = lastActive_ != this;
            lastActive_ = this;
            if (fromOwnWindow) Form_Activate();
        } else if (window == about_ || window == help_) {
            lastActive_ = window;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void QuibWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    Form_Activate();
}

void QuibWindow::Form_Activate() {
    if (auto drawn = core_.Form_Activate(); !drawn) fail(drawn);
}

void QuibWindow::setUnchecked() { check1_->setChecked(false); }

void QuibWindow::Check1_Click() { core_.Check1_Click(*this); }

void QuibWindow::Minimise_Click() { showMinimized(); }

void QuibWindow::About_Click() { showSingle(about_); }

void QuibWindow::Help_Click() { showSingle(help_); }

void QuibWindow::Exit_Click() { close(); }

void QuibWindow::RON_Click() {
    if (auto restored = core_.RON_Click(); !restored) fail(restored);
}

void QuibWindow::fail(const Outcome& failed) {
    core_.stopAnswering();
    reportFailure(this, failed);
    QCoreApplication::exit(kExitFailure);
}

Result<BarRect> QuibWindow::emotionBarRect() {
    const QRect shape = emotionBar_->geometry();
    constexpr int k = kTwipsPerPixel;
    return Result<BarRect>::of(BarRect{static_cast<float>(shape.x() * k), static_cast<float>(shape.y() * k),
                                       static_cast<float>(shape.width() * k),
                                       static_cast<float>(shape.height() * k)});
}

Outcome QuibWindow::setPersistentDrawing(bool on) {
    persistentDrawing_ = on;
    if (on) {
        surface_->beginDrawing();
    } else {
        surface_->endDrawing();
    }
    return Outcome::success();
}

Outcome QuibWindow::fillRect(TwipPoint corner, TwipPoint opposite, Rgb colour) {
    // Drawn only while persistent drawing is on: what is drawn straight onto
    // the screen would vanish at the next repaint, and nothing here asks for that.
    if (!persistentDrawing_) return Outcome::failure("the window draws only into its background image");
    const QRect pixels(QPoint(std::min(pixelOf(corner.x), pixelOf(opposite.x)),
                              std::min(pixelOf(corner.y), pixelOf(opposite.y))),
                       QPoint(std::max(pixelOf(corner.x), pixelOf(opposite.x)),
                              std::max(pixelOf(corner.y), pixelOf(opposite.y))));
    // A level beyond the bar's scale would leave marks outside it that no
    // later redraw wipes out; the bar shows full or empty instead.
    const QRect kept = pixels & emotionBar_->geometry();
    if (!kept.isEmpty()) surface_->fill(kept, QColor(colour.red, colour.green, colour.blue));
    return Outcome::success();
}

Outcome QuibWindow::setStatLevelCaption(const std::u16string& caption) {
    statLevel_->setText(fromCore(caption));
    emotionBar_->setMood(core_.emotionLevel(), statLevel_->text());
    return Outcome::success();
}

}  // namespace quib::window

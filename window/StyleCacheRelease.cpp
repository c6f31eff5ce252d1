#include "window/StyleCacheRelease.h"

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QPixmapCache>
#include <QSet>

namespace quib::window {

namespace {

// Lives until every window it waits for has painted (or gone), then empties
// the cache once the event loop turns, after the paints are all done.
class FirstPaintWatcher final : public QObject {
public:
    explicit FirstPaintWatcher(const QList<QWidget*>& windows) : QObject(qApp) {
        for (QWidget* window : windows) {
            if (window == nullptr) continue;
            waiting_.insert(window);
            connect(window, &QObject::destroyed, this, [this, window] { done(window); });
        }
        // Any widget's paint counts for its window: one whose children cover
        // it whole gets none of its own.
        qApp->installEventFilter(this);
        if (waiting_.isEmpty()) finish();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            done(static_cast<QWidget*>(watched)->window());
        return false;
    }

private:
    void done(QObject* window) {
        if (!waiting_.remove(window)) return;
        if (waiting_.isEmpty()) finish();
    }
    void finish() {
        qApp->removeEventFilter(this);
        QMetaObject::invokeMethod(
            this,
            [this] {
                QPixmapCache::clear();
                deleteLater();
            },
            Qt::QueuedConnection);
    }

    QSet<QObject*> waiting_;
};

}  // namespace

void releaseStyleCacheAfterFirstPaint(const QList<QWidget*>& windows) { new FirstPaintWatcher(windows); }

}  // namespace quib::window

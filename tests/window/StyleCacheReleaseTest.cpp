/*
 * Checks that a cached pixmap stays in QPixmapCache until the windows handed to
 * releaseStyleCacheAfterFirstPaint have painted, and that later pixmaps are then left alone. Each
 * test plants a pixmap under a fixed key, registers its windows, drives showing and painting
 * through the event loop with settle, and looks the key up again. The cache belongs to the whole
 * process, so both tests put their own pixmap in before they register anything.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>
#include <QPixmapCache>
#include <QTest>
#include <QWidget>

#include "window/StyleCacheRelease.h"
#include "tests/window/WindowTestSupport.h"

namespace quib::window {
namespace {

using testing::settle;

bool cached(const QString& key) {
    QPixmap found;
    return QPixmapCache::find(key, &found);
}

TEST(StyleCacheRelease, TheCacheIsEmptiedOnceEveryWindowHasPainted) {
    const QString key = QStringLiteral("quib-test-face");
    QPixmap face(8, 8);
    face.fill(Qt::red);
    ASSERT_TRUE(QPixmapCache::insert(key, face));

    QWidget first;
    QWidget second;
    first.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    settle();
    releaseStyleCacheAfterFirstPaint({&first, &second});
    first.repaint();
    settle();
    EXPECT_TRUE(cached(key)) << "the second window has not painted yet";

    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    settle();
    EXPECT_FALSE(cached(key));

    // Later pixmaps are kept as the toolkit keeps them.
    ASSERT_TRUE(QPixmapCache::insert(key, face));
    first.repaint();
    second.repaint();
    settle();
    EXPECT_TRUE(cached(key));
    QPixmapCache::remove(key);
}

TEST(StyleCacheRelease, AWindowThatGoesBeforePaintingIsNotWaitedFor) {
    const QString key = QStringLiteral("quib-test-face");
    QPixmap face(8, 8);
    face.fill(Qt::blue);
    ASSERT_TRUE(QPixmapCache::insert(key, face));
    QWidget shown;
    auto* gone = new QWidget;
    releaseStyleCacheAfterFirstPaint({&shown, gone});
    // Deleted before it was ever shown, so it cannot paint; the other window's paint alone has to
    // bring the release about.
    delete gone;
    shown.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
    settle();
    EXPECT_FALSE(cached(key));
}

}  // namespace
}  // namespace quib::window

#pragma once

// A user's clicks and keys on the browser's lists, as the window system
// delivers them: a click on a tile and the wait for a second click that does
// not come, a double click, Tab to a control, and the keys that move through
// a scrolling list.

#include "browser/TileGridView.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QKeySequence>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace quillmere::test {

inline void clickTile(TileGridView& tiles, const QPoint& point)
{
    QTest::mouseClick(&tiles, Qt::LeftButton, {}, point);
    EXPECT_TRUE(waitUntil([&tiles] { return !tiles.pendingClick(); }));
}

// A click, then a second press that is a double click.
inline void doubleClickTile(TileGridView& tiles, const QPoint& point)
{
    QTest::mouseClick(&tiles, Qt::LeftButton, {}, point);
    QTest::mouseDClick(&tiles, Qt::LeftButton, {}, point);
}

// Presses Tab where the keyboard focus is until `target` has it; false when
// it never comes to `target` within `limit` presses.
inline bool tabTo(QWidget* target, int limit = 60)
{
    for (int press = 0; press < limit && QApplication::focusWidget() != target; ++press) {
        QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : target->window();
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    return QApplication::focusWidget() == target;
}

// End, Home, Page Down and Page Up pressed where the keyboard focus is move `bar` to the end, the
// top, a page down and back.
inline void expectListKeysMove(QScrollBar& bar)
{
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    struct Case {
        Qt::Key key;
        int value;
    };
    const Case cases[] = {
        { Qt::Key_End, bar.maximum() },
        { Qt::Key_Home, 0 },
        { Qt::Key_PageDown, bar.pageStep() },
        { Qt::Key_PageUp, 0 },
    };
    for (const Case& c : cases) {
        QTest::keyClick(QApplication::focusWidget(), c.key);
        EXPECT_EQ(bar.value(), c.value) << QKeySequence(c.key).toString().toStdString();
    }
}

} // namespace quillmere::test

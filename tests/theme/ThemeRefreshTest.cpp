/*
 * Checks that repaintAllWindows makes a shown child view paint again, using a widget that only
 * counts its paint events.
 */
#include "theme/ThemeRefresh.h"

#include "support/TestSupport.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

class PaintCounter : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST(ThemeRefreshTest, RepaintsTheViewsOfEveryOpenWindow)
{
    QWidget window;
    window.resize(200, 120);
    auto* view = new PaintCounter(&window);
    view->setGeometry(10, 10, 80, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Waiting for the first paint gives a settled count to compare against.
    ASSERT_TRUE(test::waitUntil([&] { return view->paints > 0; }));
    const int before = view->paints;

    repaintAllWindows();
    // The repaint arrives through the event loop, so the test polls until it happens.
    EXPECT_TRUE(test::waitUntil([&] { return view->paints > before; }));
}

} // namespace
} // namespace quillmere

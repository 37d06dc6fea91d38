// The player slider's edits: a press, the moves and the release come out as
// one editing span; a step without a press is an edit of its own; following
// the model never looks like an edit. The thumb is a round light knob.

#include "PlayerTestSupport.h"

#include "player/PlayerSlider.h"

#include <QStyleOptionSlider>
#include <QTest>

#include <functional>

namespace quillmere::test {
namespace {

// Fixture for the slider tests: a shown 400×22 slider whose two editing signals are written into
// `events` as strings, so each test can compare the whole announced sequence at once.
class PlayerSliderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With a width of 400, at() maps fractions straight to pixels, e.g. at(0.7) is x=280,
        // y=11.
        slider.resize(400, 22);
        slider.show();
        settle();
    }

    // Takes the fraction of the widget's full width, not of the groove, so values read back from
    // the slider are compared within 0.02 rather than exactly.
    QPoint at(double fraction) const { return QPoint(int(slider.width() * fraction), slider.height() / 2); }

    PlayerSlider slider { Qt::Horizontal, 1000 };
    // What was announced, in order: "begin", "end" and the edited fractions rounded to tenths.
    QStringList events;
    // Member initialisers run in declaration order, so `slider` and `events` exist before these
    // connections are made and before the lambdas can fire.
    QMetaObject::Connection a = QObject::connect(&slider, &PlayerSlider::editingChanged,
        [this](bool editing) { events.append(editing ? QStringLiteral("begin") : QStringLiteral("end")); });
    // Rounds to tenths before formatting, e.g. 0.68 becomes round(6.8)/10 = 0.7 and is recorded as
    // "0.7".
    QMetaObject::Connection b = QObject::connect(&slider, &PlayerSlider::edited,
        [this](double fraction) { events.append(QString::number(std::round(fraction * 10) / 10)); });
};

TEST_F(PlayerSliderTest, DragIsOneEditingSpanEndingWhereItWasLetGo)
{
    // Setting the fraction by following the model announces nothing, so `events` is still empty
    // when the press starts.
    slider.setFraction(0.2);
    const QStyleOptionSlider option = sliderOption(slider);
    // The press lands on the handle's own rectangle, which makes this a drag of the thumb rather
    // than a click that jumps to a point.
    const QRect handle = slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider);
    QTest::mousePress(&slider, Qt::LeftButton, {}, handle.center());
    // The first move is 60 px from the handle, and the second goes to the absolute point at 0.7.
    QTest::mouseMove(&slider, handle.center() + QPoint(60, 0));
    QTest::mouseMove(&slider, at(0.7));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, at(0.7));
    // At least one "begin", one edited fraction and one "end".
    ASSERT_GE(events.size(), 3);
    EXPECT_EQ(events.first(), QStringLiteral("begin"));
    EXPECT_EQ(events.last(), QStringLiteral("end"));
    EXPECT_EQ(events.count(QStringLiteral("begin")), 1);
    // Whatever fractions the earlier move produced, the last one before "end" is where the thumb
    // was let go.
    EXPECT_EQ(events.at(events.size() - 2), QStringLiteral("0.7"));
    EXPECT_NEAR(slider.fraction(), 0.7, 0.02);
}

TEST_F(PlayerSliderTest, ClickJumpsToThePointWithinOneSpan)
{
    // A click away from the handle, at x=360, must give exactly one edit inside a single span.
    QTest::mouseClick(&slider, Qt::LeftButton, {}, at(0.9));
    EXPECT_EQ(events, (QStringList { QStringLiteral("begin"), QStringLiteral("0.9"), QStringLiteral("end") }));
}

TEST_F(PlayerSliderTest, FollowingTheModelIsNoEditAndWaitsForTheUsersHand)
{
    slider.setFraction(0.5);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_DOUBLE_EQ(slider.fraction(), 0.5);

    // The press at 0.3 takes the thumb, so the model tick on the next line is ignored while it is
    // held.
    QTest::mousePress(&slider, Qt::LeftButton, {}, at(0.3));
    slider.setFraction(0.8); // a tick while the thumb is held
    EXPECT_NEAR(slider.fraction(), 0.3, 0.02);
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, at(0.3));
    slider.setFraction(0.8);
    EXPECT_DOUBLE_EQ(slider.fraction(), 0.8);

    events.clear();
    // One step up from 0.8 still rounds to "0.8", so the step is smaller than half a tenth of the
    // range.
    slider.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(events, (QStringList { QStringLiteral("begin"), QStringLiteral("0.8"), QStringLiteral("end") }))
        << "a step without a press is an edit of its own";
}

// Each way of ending a drag must close the span exactly once, leave the thumb at the last dragged
// point and stop later moves from dragging.
TEST_F(PlayerSliderTest, DragEndsHoweverItEndsAndTheHeldButtonMovesNothingAfter)
{
    QWidget other;
    other.resize(100, 100);
    struct Way {
        const char* name;
        std::function<void()> end;
        // Only "release" lets the button go; the other ways leave it down, so the loop releases it
        // afterwards and the next round starts with no press pending.
        bool buttonStaysDown = true;
    };
    // Another window taking the focus comes first, while the slider's window still has it.
    slider.activateWindow();
    // The deactivation case only deactivates something if the slider's window is active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&slider));
    const Way ways[] = {
        { "window deactivated",
            [&] {
                other.show();
                other.activateWindow();
                // An ASSERT inside a lambda returns only from the lambda, so a failure here is
                // recorded but the loop body goes on.
                ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
            } },
        { "release", [&] { QTest::mouseRelease(&slider, Qt::LeftButton, {}, at(0.6)); }, false },
        { "Escape", [&] { QTest::keyClick(&slider, Qt::Key_Escape); } },
        { "hidden", [&] { slider.hide(); } },
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // The "hidden" case hides the slider, so every round shows it again and resets the thumb
        // to 0.1 without an event.
        slider.show();
        slider.setFraction(0.1);
        events.clear();
        QTest::mousePress(&slider, Qt::LeftButton, {}, at(0.3));
        QTest::mouseMove(&slider, at(0.6));
        way.end();
        // value(0) yields an empty string when nothing was announced, rather than reading from an
        // empty list.
        EXPECT_EQ(events.value(0), QStringLiteral("begin"));
        EXPECT_EQ(events.count(QStringLiteral("begin")), 1);
        EXPECT_EQ(events.last(), QStringLiteral("end"));
        EXPECT_FALSE(slider.isEditing());
        EXPECT_NEAR(slider.fraction(), 0.6, 0.02) << "let go where it was";

        // The button may still be down: moving it changes nothing, and the model is followed again.
        slider.show();
        events.clear();
        // Editing is over, so this move with the button still held must announce nothing.
        QTest::mouseMove(&slider, at(0.9));
        EXPECT_TRUE(events.isEmpty());
        slider.setFraction(0.2);
        EXPECT_DOUBLE_EQ(slider.fraction(), 0.2);
        if (way.buttonStaysDown)
            QTest::mouseRelease(&slider, Qt::LeftButton, {}, at(0.9));
        // Hides `other` again after the deactivation case, so it is not left over as the active
        // window.
        other.hide();
    }
}

TEST(PlayerSliderLookTest, ThumbIsARoundLightKnob)
{
    // The dark style makes the background behind the knob dark, so the light knob can be told
    // apart with the luminance thresholds 200 and 120.
    applyDarkStyle();
    struct Case {
        const char* name;
        Qt::Orientation orientation;
        QSize size;
        bool mini;
    };
    const Case cases[] = {
        { "horizontal", Qt::Horizontal, QSize(200, 22), false },
        { "mini", Qt::Horizontal, QSize(200, 22), true },
        { "vertical fader", Qt::Vertical, QSize(30, 110), false },
    };
    for (const Case& c : cases) {
        PlayerSlider slider(c.orientation, 100);
        // The mini case asks the style for its small control variant, to check that the knob stays
        // round at that size too.
        slider.setAttribute(Qt::WA_MacMiniSize, c.mini);
        slider.resize(c.size);
        slider.setFraction(0.5);
        slider.show();
        settle();
        // The option is filled by hand with orientation, maximum and value, so subControlRect
        // places the handle where the slider painted it.
        QStyleOptionSlider option;
        option.initFrom(&slider);
        option.orientation = c.orientation;
        option.maximum = slider.maximum();
        option.sliderPosition = option.sliderValue = slider.value();
        const QRect handle
            = slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider);
        const QImage image = slider.grab().toImage();
        keepPlayerImage(image, QStringLiteral("slider-") + QString::fromLatin1(c.name).replace(' ', '-'));
        const QPoint centre = handle.center();
        EXPECT_GT(luminance(pixelAt(image, centre.x(), centre.y())), 200) << c.name;
        // Round: the handle's corners show what lies behind it, not the knob.
        EXPECT_LT(luminance(pixelAt(image, handle.left(), handle.top())), 120) << c.name;
        // Checks opposite corners of the handle rectangle, so a square knob would fail at either
        // one.
        EXPECT_LT(luminance(pixelAt(image, handle.right(), handle.bottom())), 120) << c.name;
    }
}

} // namespace
} // namespace quillmere::test

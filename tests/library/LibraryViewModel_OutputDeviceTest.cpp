/*
 * Checks how LibraryViewModel applies, remembers and follows audio output devices, using the
 * fixture's fake device list, fake engine and defaults store. Every switch the engine is asked for
 * is recorded in engine().calls as "device <id>". deviceCalls filters those calls so a test can
 * compare the exact sequence, where id 0 asks the engine to follow the system default. The tests
 * check several rules: nothing is switched until a device is chosen; the choice is stored by name
 * and applied again at relaunch or when a device of that name shows up in a list report; and a
 * device that is absent or fails to switch keeps the stored choice.
 */
#include "PlaybackFixture.h"

namespace quillmere::test {
namespace {

class LibraryViewModelOutputDeviceTest : public PlaybackFixture {
protected:
    // The devices' switches the engine was asked for, in order.
    QStringList deviceCalls() const
    {
        QStringList switches;
        // const_cast because engine() is not const while this helper is. Only the calls list is
        // read.
        for (const QString& call : const_cast<LibraryViewModelOutputDeviceTest*>(this)->engine().calls) {
            if (call.startsWith(QLatin1String("device ")))
                switches << call;
        }
        return switches;
    }
    // Builds the same text as the engine's recorded switch call, so the lists compare exactly.
    static QString to(quint32 id) { return QStringLiteral("device %1").arg(id); }
};

TEST_F(LibraryViewModelOutputDeviceTest, AChosenDeviceIsAppliedRememberedAndAppliedAgainAtTheNextLaunch)
{
    const auto speakers = devices().addDevice(QStringLiteral("Speakers"));
    const auto usb = devices().addDevice(QStringLiteral("USB DAC"));
    LibraryViewModel& vm = launch();
    EXPECT_EQ(vm.outputDeviceName(), QStringLiteral("Speakers"));
    EXPECT_EQ(vm.availableOutputDevices(), (QList { speakers, usb }));
    // With no choice made, the engine is never told to switch and the label shows the current
    // default.
    EXPECT_TRUE(deviceCalls().isEmpty()) << "nothing chosen: the engine is left alone";

    vm.selectOutputDevice(usb);
    EXPECT_EQ(deviceCalls(), QStringList { to(usb.id) });
    EXPECT_EQ(vm.outputDeviceName(), QStringLiteral("USB DAC"));
    // The choice is stored by device name, not by id, which is what lets a relaunch or a
    // re-plugged device find it again.
    EXPECT_EQ(defaults().value(DefaultsKeys::outputDeviceName).toText(), QStringLiteral("USB DAC"));

    // The relaunch reads the stored name, so exactly one switch to that device is recorded and the
    // engine ends on its id.
    LibraryViewModel& again = relaunch();
    EXPECT_EQ(again.selectedOutputDeviceName(), QStringLiteral("USB DAC"));
    EXPECT_EQ(deviceCalls(), QStringList { to(usb.id) });
    EXPECT_EQ(engine().outputDeviceId(), usb.id);
    EXPECT_EQ(again.outputDeviceName(), QStringLiteral("USB DAC"));
}

TEST_F(LibraryViewModelOutputDeviceTest, AStoredDeviceThatIsAbsentKeepsTheDefaultAndStaysStored)
{
    devices().addDevice(QStringLiteral("Speakers"));
    // The stored name matches no present device, so nothing is switched and the stored value is
    // left alone.
    defaults().set(DefaultsKeys::outputDeviceName, DefaultsValue::text(QStringLiteral("Headset")));
    LibraryViewModel& vm = relaunch();
    EXPECT_TRUE(deviceCalls().isEmpty());
    EXPECT_EQ(vm.outputDeviceName(), QStringLiteral("Speakers"));
    EXPECT_EQ(defaults().value(DefaultsKeys::outputDeviceName).toText(), QStringLiteral("Headset"));

    // Plugged in later: the list report applies it.
    const auto headset = devices().addDevice(QStringLiteral("Headset"));
    // Only a list report makes the view model look again. A device with the stored name then gets
    // exactly one switch.
    devices().announceListChange();
    EXPECT_EQ(deviceCalls(), QStringList { to(headset.id) });
    EXPECT_EQ(vm.outputDeviceName(), QStringLiteral("Headset"));
}

// Unplugged while playing: playback moves to the system default and the label
// follows; the choice stays, and plugging the device back in (the server gives
// it a new id) moves playback back to it. Also when both happen before the
// list is reported.
TEST_F(LibraryViewModelOutputDeviceTest, TheChosenDeviceIsLeftWhileGoneAndFoundAgainByName)
{
    devices().addDevice(QStringLiteral("Speakers"));
    const auto usb = devices().addDevice(QStringLiteral("USB DAC"));
    LibraryViewModel& vm = launchPlaying({ QStringLiteral("a.flac") });
    vm.selectOutputDevice(usb);

    devices().removeDevice(usb.id);
    devices().announceListChange();
    // The chosen device vanished, so the engine is switched to 0: it follows the default instead
    // of being tied to whatever device is the default now.
    EXPECT_EQ(deviceCalls(), (QStringList { to(usb.id), to(0) })) << "the default followed, not tied to";
    EXPECT_EQ(vm.outputDeviceName(), QStringLiteral("Speakers"));
    EXPECT_EQ(vm.selectedOutputDeviceName(), QStringLiteral("USB DAC"));
    // While it is gone, the engine follows each new default by itself, and the label with it.
    const auto hdmi = devices().addDevice(QStringLiteral("HDMI"));
    devices().announceListChange();
    // While the choice is absent, default changes cause no switch calls; only the label follows.
    devices().setDefaultDevice(hdmi.id);
    devices().announceDefaultChange();
    EXPECT_EQ(deviceCalls(), (QStringList { to(usb.id), to(0) }));
    EXPECT_EQ(vm.outputDeviceName(), QStringLiteral("HDMI"));

    // The re-plugged device has a new id and is matched by name. The last switch targets that new
    // id.
    const auto back = devices().addDevice(QStringLiteral("USB DAC"));
    devices().announceListChange();
    EXPECT_EQ(deviceCalls().last(), to(back.id));
    EXPECT_EQ(vm.outputDeviceName(), QStringLiteral("USB DAC"));

    // Removal and re-addition both happen before one list report; the single report must still
    // land on the newest id.
    devices().removeDevice(back.id);
    const auto again = devices().addDevice(QStringLiteral("USB DAC"));
    devices().announceListChange();
    EXPECT_EQ(deviceCalls().last(), to(again.id));
    EXPECT_EQ(engine().outputDeviceId(), again.id);
    EXPECT_TRUE(vm.isPlaying());
}

TEST_F(LibraryViewModelOutputDeviceTest, TheDefaultIsFollowedOnlyWithoutAChoiceAndSwitchedOnlyAfterOne)
{
    const auto speakers = devices().addDevice(QStringLiteral("Speakers"));
    const auto hdmi = devices().addDevice(QStringLiteral("HDMI"));
    const auto usb = devices().addDevice(QStringLiteral("USB DAC"));
    LibraryViewModel& vm = launch();

    // Without a choice, a new default updates the label only.
    devices().setDefaultDevice(hdmi.id);
    devices().announceDefaultChange();
    EXPECT_EQ(vm.outputDeviceName(), QStringLiteral("HDMI"));
    EXPECT_TRUE(deviceCalls().isEmpty()) << "never switched: left to the server";

    // After a choice, a default change neither switches nor changes the label.
    vm.selectOutputDevice(usb);
    devices().setDefaultDevice(speakers.id);
    devices().announceDefaultChange();
    EXPECT_EQ(deviceCalls(), QStringList { to(usb.id) }) << "a chosen device stays";
    EXPECT_EQ(vm.outputDeviceName(), QStringLiteral("USB DAC"));

    // Clearing the choice removes the stored key. Because a switch was made earlier, the engine is
    // set back to follow the default (id 0).
    vm.selectOutputDevice(std::nullopt);
    EXPECT_FALSE(defaults().contains(DefaultsKeys::outputDeviceName));
    EXPECT_EQ(deviceCalls(), (QStringList { to(usb.id), to(0) }))
        << "once switched, the engine is set to follow the default, not tied to the one of the moment";
    EXPECT_EQ(vm.outputDeviceName(), QStringLiteral("Speakers"));
    devices().setDefaultDevice(hdmi.id);
    devices().announceDefaultChange();
    EXPECT_EQ(deviceCalls(), (QStringList { to(usb.id), to(0) })) << "the engine follows by itself";
    EXPECT_EQ(vm.outputDeviceName(), QStringLiteral("HDMI"));
}

TEST_F(LibraryViewModelOutputDeviceTest, TwoDevicesOfOneNameUseTheFirstAndNoDefaultShowsBuiltInOutput)
{
    const auto first = devices().addDevice(QStringLiteral("Dock"));
    // Two devices share a name; the stored name resolves to the first one added.
    devices().addDevice(QStringLiteral("Dock"));
    // With no default device, the label falls back to the built-in output text.
    devices().setDefaultDevice(0);
    defaults().set(DefaultsKeys::outputDeviceName, DefaultsValue::text(QStringLiteral("Dock")));
    // The language is set so the fallback label is checked in simplified Chinese.
    defaults().set(DefaultsKeys::language, DefaultsValue::text(QStringLiteral("simplifiedChinese")));
    LibraryViewModel& vm = relaunch();
    EXPECT_EQ(deviceCalls(), QStringList { to(first.id) });

    vm.selectOutputDevice(std::nullopt);
    EXPECT_EQ(vm.outputDeviceName(), L10n::text(L10nKey::builtInOutput, ResolvedLanguage::simplifiedChinese));
    // Clearing the choice adds no switch to 0 here, because there is no default device to follow.
    EXPECT_EQ(deviceCalls(), QStringList { to(first.id) }) << "no default device: nothing to switch to";
}

TEST_F(LibraryViewModelOutputDeviceTest, AFailedSwitchKeepsTheChoiceShowsWhyAndFollowsTheEnginesPlayState)
{
    devices().addDevice(QStringLiteral("Speakers"));
    const auto usb = devices().addDevice(QStringLiteral("USB DAC"));
    // Every switch to the USB device fails with this message until it is cleared below.
    devices().failSwitchesTo(usb.id, QStringLiteral("device busy"));

    LibraryViewModel& vm = launchPlaying({ QStringLiteral("a.flac") });
    vm.togglePlayback(); // paused
    vm.selectOutputDevice(usb);
    // A failed switch shows a localized error, keeps the stored choice, and keeps the earlier
    // device in the label.
    EXPECT_EQ(vm.lastImportMessage(), L10n::text(L10nKey::deviceSwitchFailed, ResolvedLanguage::english));
    EXPECT_TRUE(vm.statusIsError());
    EXPECT_FALSE(vm.isPlaying());
    EXPECT_EQ(vm.outputDeviceName(), QStringLiteral("Speakers"));
    EXPECT_EQ(vm.selectedOutputDeviceName(), QStringLiteral("USB DAC"));

    // While playing, the failed switch plays on where it was, with the position ticking.
    vm.togglePlayback();
    ASSERT_TRUE(vm.isPlaying());
    // The engine is at 30 s. After the failed switch it keeps playing, and the next tick reads 31
    // s, shown as 0:31.
    engine().setElapsed(30);
    vm.selectOutputDevice(usb);
    EXPECT_TRUE(vm.isPlaying());
    EXPECT_TRUE(engine().isPlaying());
    engine().setElapsed(31);
    scheduler().advance(PlaybackController::kProgressInterval);
    EXPECT_EQ(vm.elapsedTime(), QStringLiteral("0:31"));

    // The next list report tries again, and succeeds.
    devices().failSwitchesTo(usb.id, {});
    devices().announceListChange();
    EXPECT_EQ(engine().outputDeviceId(), usb.id);
    EXPECT_EQ(vm.outputDeviceName(), QStringLiteral("USB DAC"));
}

} // namespace
} // namespace quillmere::test

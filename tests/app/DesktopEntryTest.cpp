// The desktop entry that lets a file manager open audio files with
// Quillmere: it names every accepted audio type the system knows, passes the
// files as paths, passes Debian's validator, and is installed for the user
// with the built program, with the MIME cache written beside it.

#include "model/TrackMetadataLoader.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QMimeDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

QHash<QString, QString> readEntry(const QString& path)
{
    QHash<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    EXPECT_EQ(lines.value(0), QStringLiteral("[Desktop Entry]"));
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1));
    }
    return values;
}

TEST(DesktopEntryTest, ItOpensEveryAcceptedAudioTypeTheSystemKnows)
{
    const QHash<QString, QString> entry
        = readEntry(test::sourcePath(QStringLiteral("src/app/org.quillmere.Quillmere.desktop")));
    EXPECT_EQ(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_EQ(entry.value(QStringLiteral("Name")), QStringLiteral("Quillmere"));
    EXPECT_EQ(entry.value(QStringLiteral("Exec")), QStringLiteral("quillmere %F"));
    const QStringList types = entry.value(QStringLiteral("MimeType")).split(u';', Qt::SkipEmptyParts);
    for (const QString& type : types)
        EXPECT_TRUE(type.startsWith(QLatin1String("audio/"))) << type.toStdString();

    const QMimeDatabase mimes;
    const char* extensions[] = { "mp3", "m4a", "m4b", "aac", "wav", "aif", "aiff", "aifc", "flac", "alac", "caf" };
    for (const char* extension : extensions) {
        const QString name = QStringLiteral("song.") + QLatin1String(extension);
        ASSERT_TRUE(TrackMetadataLoader::isPlayable(QUrl::fromLocalFile(QStringLiteral("/m/") + name)));
        const QMimeType type = mimes.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
        if (type.isDefault())
            continue; // the system has no type for it (alac, caf on Debian 12)
        EXPECT_TRUE(types.contains(type.name())) << extension << " is " << type.name().toStdString();
    }
}

// desktop-file-validate's verdict on the entry; empty when it passes.
QString validatorComplaints(const QString& path)
{
    const test::ProcessResult result = test::runProcess(QStringLiteral("desktop-file-validate"), { path });
    if (result.exitCode == 0 && result.output.trimmed().isEmpty())
        return {};
    return QString::fromUtf8(result.output) + QStringLiteral(" (exit code %1)").arg(result.exitCode);
}

TEST(DesktopEntryTest, PassesTheValidatorDebianShips)
{
    const QString entry = test::sourcePath(QStringLiteral("src/app/org.quillmere.Quillmere.desktop"));
    EXPECT_EQ(validatorComplaints(entry), QString());
}

// scripts/run installs the packages that provide the tool the installer runs to write the MIME cache.
TEST(DesktopEntryTest, TheRunInstallsWhatWritesTheMimeCache)
{
    const test::ProcessResult result = test::runProcess(QStringLiteral("bash"),
        { QStringLiteral("-c"),
            QStringLiteral("source \"$1\" && for p in \"${QUILLMERE_RUN_PACKAGES[@]}\"; do dpkg-query -L \"$p\"; done"),
            QStringLiteral("packages"), test::sourcePath(QStringLiteral("scripts/lib/packages.sh")) });
    ASSERT_EQ(result.exitCode, 0) << result.output.toStdString();
    EXPECT_TRUE(
        QString::fromUtf8(result.output).split(u'\n').contains(QStringLiteral("/usr/bin/update-desktop-database")))
        << result.output.toStdString();
}

TEST(DesktopEntryTest, IsInstalledForTheUserWithTheBuiltProgram)
{
    QTemporaryDir data;
    const QString program = QStringLiteral("/opt/my music apps/quillmere");
    const test::ProcessResult result = test::runProcess(QStringLiteral("bash"),
        { QStringLiteral("-c"), QStringLiteral("source \"$1\" && XDG_DATA_HOME=\"$2\" install_desktop_entry \"$3\""),
            QStringLiteral("install"), test::sourcePath(QStringLiteral("scripts/lib/desktop.sh")), data.path(),
            program });
    ASSERT_EQ(result.exitCode, 0) << result.output.toStdString();
    const QHash<QString, QString> installed
        = readEntry(data.filePath(QStringLiteral("applications/org.quillmere.Quillmere.desktop")));
    EXPECT_EQ(installed.value(QStringLiteral("Exec")), QStringLiteral("\"/opt/my music apps/quillmere\" %F"));
    EXPECT_EQ(installed.value(QStringLiteral("TryExec")), program);
    EXPECT_FALSE(installed.value(QStringLiteral("MimeType")).isEmpty());
    EXPECT_EQ(
        validatorComplaints(data.filePath(QStringLiteral("applications/org.quillmere.Quillmere.desktop"))), QString());

    // update-desktop-database ran: file managers find Quillmere for audio files.
    QFile cache(data.filePath(QStringLiteral("applications/mimeinfo.cache")));
    ASSERT_TRUE(cache.open(QIODevice::ReadOnly | QIODevice::Text)) << "no MIME cache was written";
    EXPECT_TRUE(
        QString::fromUtf8(cache.readAll()).contains(QStringLiteral("audio/flac=org.quillmere.Quillmere.desktop;")));
}

} // namespace
} // namespace quillmere

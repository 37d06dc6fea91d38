/*
 * Returns the installed provider's list, or the system locale's interface languages when no
 * provider is installed; a function-local mutex guards the provider slot.
 */
#include "platform/PreferredLanguages.h"

#include <QLocale>

#include <mutex>

namespace quillmere::PreferredLanguages {
namespace {

std::mutex& providerMutex()
{
    static std::mutex mutex;
    return mutex;
}

Provider& installedProvider()
{
    static Provider provider;
    return provider;
}

} // namespace

QStringList current()
{
    Provider provider;
    {
        std::lock_guard lock(providerMutex());
        // The provider is copied under the lock and called outside it, so a provider that itself
        // calls setProvider does not deadlock on the mutex.
        provider = installedProvider();
    }
    if (provider)
        return provider();
    return QLocale::system().uiLanguages();
}

void setProvider(Provider provider)
{
    std::lock_guard lock(providerMutex());
    installedProvider() = std::move(provider);
}

} // namespace quillmere::PreferredLanguages

#pragma once

// A file chooser that shows nothing: it keeps what it was asked to show and
// lets the test confirm a choice or cancel, as a user would.
//
// Thread: main thread.

#include "library/OpenPanel.h"

#include <QList>
#include <QUrl>

#include <optional>

namespace quillmere::test {

class FakeOpenPanel final : public OpenPanel {
public:
    // The request of the chooser open now; none when it is closed.
    std::optional<Request> shown;
    int openCount = 0;

    void open(const Request& request, std::function<void(const QList<QUrl>&)> chosen) override
    {
        shown = request;
        ++openCount;
        m_chosen = std::move(chosen);
    }

    void confirm(const QList<QUrl>& urls)
    {
        shown.reset();
        if (auto chosen = std::exchange(m_chosen, {}))
            chosen(urls);
    }

    void cancel()
    {
        shown.reset();
        m_chosen = {};
    }

private:
    std::function<void(const QList<QUrl>&)> m_chosen;
};

} // namespace quillmere::test

#pragma once

// One card of the tidy-up sheet: a tinted symbol tile, the title with a count
// badge, a one-sentence hint that wraps as it needs, and one action button in
// the tint, which a small busy indicator joins (and which is disabled) while
// work the action started is still running.
//
// Thread: main thread.

#include "theme/SubtlePanel.h"
#include "theme/ThemeColor.h"

#include <functional>

class QProgressBar;

namespace quillmere {

class BorderedButton;
class FittedLabel;

class MaintenanceSection : public SubtlePanel {
    Q_OBJECT

public:
    struct Content {
        QString icon;
        ThemeColor tint;
        QString title;
        qint64 count = 0;
        QString hint;
        QString actionTitle;
        bool isBusy = false;
    };

    MaintenanceSection(const Content& content, std::function<void()> action, QWidget* parent = nullptr);

    const Content& content() const { return m_content; }
    BorderedButton* actionButton() const { return m_button; }
    bool isShowingBusy() const;

private:
    Content m_content;
    QProgressBar* m_busy = nullptr;
    BorderedButton* m_button = nullptr;
};

} // namespace quillmere

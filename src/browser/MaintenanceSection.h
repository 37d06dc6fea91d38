#pragma once

// One card of the tidy-up sheet: a tinted symbol tile, the title with a count
// badge, a one-sentence hint that wraps as it needs, and one action button in
// the tint, which a small busy indicator joins (and which is disabled) while
// work the action started is still running. Its texts, count and busy state
// change in place; the symbol and the tint stay those it was made with.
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
    // What the card says; it changes in place.
    struct Content {
        QString title;
        qint64 count = 0;
        QString hint;
        QString actionTitle;
        bool isBusy = false;
    };

    // A card with the symbol and tint it keeps, and what its button does.
    MaintenanceSection(const QString& icon, ThemeColor tint, std::function<void()> action, QWidget* parent = nullptr);

    QString icon() const { return m_icon; }
    ThemeColor tint() const { return m_tint; }
    const Content& content() const { return m_content; }
    void setContent(const Content& content);
    BorderedButton* actionButton() const { return m_button; }
    FittedLabel* hintLabel() const { return m_hint; }
    bool isShowingBusy() const;

private:
    QString m_icon;
    ThemeColor m_tint;
    Content m_content;
    FittedLabel* m_title = nullptr;
    QWidget* m_badge = nullptr;
    FittedLabel* m_hint = nullptr;
    QProgressBar* m_busy = nullptr;
    BorderedButton* m_button = nullptr;
};

} // namespace quillmere

#pragma once

// The player bar's output-device menu: a borderless button showing a speaker
// symbol (accent while a device is chosen by name, tertiary while the system
// default is followed) and the name of the device in use, at most 150 px
// wide. Offered less, the name shrinks to 82 % of its size and is then cut at
// its end, its whole text in the tool tip under the help text; the
// button's least width is the same whatever the device is called. A click opens the menu of "System Default" and the listed devices,
// the chosen ones checked. Choosing an entry asks the view model to switch.
//
// The menu is built anew each time it opens, from the view model as it is then.
//
// Thread: main thread.

#include "theme/TextFit.h"

#include <QAbstractButton>
#include <QMenu>
#include <QPointer>

namespace quillmere {

class LibraryViewModel;

class OutputMenuButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit OutputMenuButton(LibraryViewModel& library, QWidget* parent = nullptr);

    static constexpr int kMaximumWidth = 150;
    // What the name keeps at the least, cut or not.
    static constexpr int kLeastNameWidth = 80;

    // The menu as it would open now, owned by this button (for tests and for opening it).
    QMenu* buildMenu();
    // The menu shown now, if any.
    QMenu* openMenu() const { return m_menu; }

    // Whether the device's name shown now leaves something out.
    bool isNameTruncated() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showMenu();
    void refresh();
    void updateToolTip();
    TextFit::Fitted fittedName() const;

    LibraryViewModel& m_library;
    QPointer<QMenu> m_menu;
};

} // namespace quillmere

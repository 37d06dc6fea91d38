#pragma once

// The thin live spectrum drawn along the player surfaces and in the settings
// preview. Main thread.

#include <QWidget>

namespace quillmere {

class SpectrumStrip : public QWidget {
    Q_OBJECT

public:
    explicit SpectrumStrip(QWidget* parent = nullptr);
};

} // namespace quillmere

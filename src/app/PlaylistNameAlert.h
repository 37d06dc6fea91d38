#pragma once

// The small alert in which a playlist is named: a title, one name field with
// a placeholder, and Cancel and Done. Done is the default button (Return);
// Esc and Cancel cancel. It sits over its window, which it blocks while it is
// open, and reports every edit of the field, so its owner keeps the text.
//
// Thread: main thread.

#include <QDialog>

class QLineEdit;
class QPushButton;
class QLabel;

namespace quillmere {

class PlaylistNameAlert : public QDialog {
    Q_OBJECT

public:
    PlaylistNameAlert(const QString& title, const QString& placeholder, const QString& name, const QString& done,
        const QString& cancel, QWidget* parent);

    QString title() const;
    QLineEdit* field() const { return m_field; }
    QPushButton* doneButton() const { return m_done; }
    QPushButton* cancelButton() const { return m_cancel; }

    // Shows the alert centred over its window, the field focused.
    void present();

Q_SIGNALS:
    void nameEdited(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_title;
    QLineEdit* m_field;
    QPushButton* m_done;
    QPushButton* m_cancel;
};

} // namespace quillmere

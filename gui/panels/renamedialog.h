#ifndef TAVELIN_RENAMEDIALOG_H
#define TAVELIN_RENAMEDIALOG_H

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;

// Asks for a picture's new name: the whole file name to edit, its stem selected, and
// whether the extension is kept (on by default: a name typed without it gets it).
class renameDialog : public QDialog {
    Q_OBJECT

public:
    explicit renameDialog(const QString& fileName, QWidget* parent = nullptr);

    QString name() const;
    bool keepExtension() const;
    QLineEdit* nameEdit() const { return m_pName; }

private:
    QLineEdit* m_pName = nullptr;
    QCheckBox* m_pKeep = nullptr;
};

#endif
